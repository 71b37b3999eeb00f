#pragma once
// The two workbook formats behind SpreadsheetReader.
#include "platform/sheet/sheet_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;

class SpreadsheetBook {
public:
    virtual ~SpreadsheetBook() = default;
    // Opening fills sheetNames or returns an error text.
    virtual QString open() = 0;
    virtual QStringList sheetNames() const = 0;
    // Empty on success, else the error text.
    virtual QString readSheet(int index, SheetData &out) = 0;
    // Only a book with objects tied to a thread (a reader process) needs these.
    virtual void moveToThread(QThread *) {}
    virtual void setCancelCheck(std::function<bool()>) {}
};

// .xlsx from a file or from memory
std::unique_ptr<SpreadsheetBook> MakeXlsxBook(const QString &path);
std::unique_ptr<SpreadsheetBook> MakeXlsxBookFromData(const QByteArray &data);
// .xls (FreeXL reads from a file only; data in memory goes through a
// temporary file)
std::unique_ptr<SpreadsheetBook> MakeXlsBook(const QString &path);
std::unique_ptr<SpreadsheetBook> MakeXlsBookFromData(const QByteArray &data);
// .xls read by the reader program (see SpreadsheetReader::setXlsReaderProgram)
std::unique_ptr<SpreadsheetBook> MakeIsolatedXlsBook(const QString &program, const QString &path);
std::unique_ptr<SpreadsheetBook> MakeIsolatedXlsBookFromData(const QString &program, const QByteArray &data);

// Error texts shared by both formats.
namespace SheetErrors {
inline const QString NotFound = QStringLiteral("文件不存在或无法读取");
inline const QString NotWorkbook = QStringLiteral("文件不是Excel工作簿");
inline const QString Password = QStringLiteral("工作簿设有密码保护，无法读取");
inline const QString Damaged = QStringLiteral("工作簿内容已损坏");
inline const QString NoSheet = QStringLiteral("工作表不存在");
inline const QString TooLarge = QStringLiteral("工作表超出可读取的大小");
}
