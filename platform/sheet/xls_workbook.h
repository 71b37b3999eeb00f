#pragma once
// An .xls workbook (BIFF8, and BIFF5 with its code page) read from the
// file's bytes: the sheet list at open, one sheet's cells on request, each
// cell as the text the workbook shows (formula cells by their stored result).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

class QFile;

class XlsCellSink {
public:
    virtual ~XlsCellSink() = default;
    // Cells arrive in the sheet's order (rows top to bottom); false stops
    // the read as too large.
    virtual bool cell(quint32 row, quint32 column, QStringView text) = 0;
};

class XlsWorkbook {
public:
    XlsWorkbook();
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    // The compound file's bytes, kept: the workbook stream is read where it
    // lies, so raw data over a file mapping must stay mapped as long as this
    // object. Empty on success, else one of SheetErrors' texts.
    QString open(const QByteArray &file);
    // The worksheets in workbook order (chart and macro sheets left out).
    QStringList sheetNames() const { return m_names; }
    // Hands every non-empty cell of worksheet `index` to `sink`. Empty on
    // success, else the error text.
    QString readSheet(int index, XlsCellSink &sink) const;

private:
    struct Globals;
    QString parseGlobals();
    QString sheetError(quint32 row, quint32 column) const;
    QString readCells(int index, XlsCellSink &sink) const;
    bool rowsInOrder(int index) const;

    QByteArray m_file;
    QByteArray m_stream; // the workbook stream, often a view into m_file
    bool m_biff8 = true;
    QStringList m_names;
    std::unique_ptr<Globals> m_g;
};

// Opens `path` into `book` through `file`, which keeps it mapped: `file`
// must live as long as `book` is read.
QString OpenXlsFile(const QString &path, QFile &file, XlsWorkbook &book);
