#pragma once
// Workbooks made on the spot for the reader's tests and the import tests.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class SheetData;

// A zip of the given entries; `password` encrypts every entry.
QByteArray MakeZip(const QMap<QString, QByteArray> &entries, const char *password = nullptr);

// A minimal .xlsx: one worksheet part per sheet XML given (sheetData
// content only), the shared strings and the cell formats (numFmtId of each
// cellXfs entry; custom formats as id -> code).
struct XlsxSpec {
    QStringList sheetNames;
    QList<QByteArray> sheetData;   // the inside of <sheetData>
    QStringList sharedStrings;     // plain <si><t> items
    QByteArray sharedStringsXml;   // overrides sharedStrings when set
    QList<int> cellXfs {0};
    QMap<int, QString> numFmts;
    bool date1904 = false;
};
QByteArray MakeXlsx(const XlsxSpec &spec);

// A plain table as .xlsx (inline strings) or .xls, first row the header.
QByteArray MakeTableXlsx(const QString &sheetName, const QList<QStringList> &rows);
QByteArray MakeTableXls(const QString &sheetName, const QList<QStringList> &rows);

// A read sheet as a table: the column names, then every record padded to them.
QList<QStringList> SheetTable(const SheetData &sheet);

// Sets the .xls reader program for one case.
struct ReaderProgramGuard {
    explicit ReaderProgramGuard(const QString &program);
    ~ReaderProgramGuard();
};
