#pragma once
// Reads the sheets of a workbook without any SQL: .xlsx (zip of XML parts)
// and .xls (BIFF in a compound file), told apart by their first bytes. A
// sheet comes back as a SheetData: the first row as column names, every
// further row as a record, each cell as text (numbers in their plain form,
// dates "yyyy-mm-dd", times "hh:mm:ss").
#include "platform/sheet/sheet_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;
class QThread;
class SpreadsheetBook;

class SpreadsheetReader {
public:
    SpreadsheetReader();
    ~SpreadsheetReader();
    SpreadsheetReader(const SpreadsheetReader &) = delete;
    SpreadsheetReader &operator=(const SpreadsheetReader &) = delete;

    // Opens a workbook file; false with errorText() when it is missing,
    // not a workbook, protected by a password or damaged.
    bool open(const QString &path);
    // The same for a workbook held in memory (either format).
    bool openData(const QByteArray &data);
    void close();
    bool isOpen() const { return bool(m_book); }

    // The worksheets in workbook order (chart sheets are not listed).
    QStringList sheetNames() const;
    // Reads one sheet whole; false with errorText() on a damaged sheet.
    bool readSheet(int index, SheetData &out);
    bool readSheet(const QString &name, SheetData &out);

    QString errorText() const { return m_error; }

    // One thread at a time uses a reader. Hands it, with its reader process,
    // to another thread: call on the thread that has it now; with nullptr it
    // is let go, and the thread that calls this next takes it.
    void moveToThread(QThread *thread);
    // Asked while an .xls is opened or read by the reader program; once it
    // answers true, the process is stopped and the open or read fails.
    void setCancelCheck(std::function<bool()> cancelled);

    // .xls files are read by this program (a separate process) when set, so
    // a workbook that crashes the parser ends that process, not the caller.
    // Unset, they are read in this process.
    static void setXlsReaderProgram(const QString &program);
    static QString xlsReaderProgram();

private:
    bool openBook(std::unique_ptr<SpreadsheetBook> book, const QByteArray &head);
    std::unique_ptr<SpreadsheetBook> m_book;
    QString m_error;
    std::function<bool()> m_cancelled;
};

// The reader program's work: args are <file>; sheet numbers are read from
// `in` one per line, the answers go to `out`. Returns the exit code.
int RunXlsReaderProgram(const QStringList &args, QIODevice &in, QIODevice &out);
