/*
 * Picks a workbook parser by the first bytes of the input and hands later calls to the book it
 * opened. open() and openData() drop the previous book first and then go through openBook(), which
 * keeps the new one only when its own open() reports no error. Sheet names, reads and thread moves
 * therefore meet either a book that opened well or none. m_error holds the outcome of the last
 * open or read, and empty means success.
 */
#include "platform/sheet/spreadsheet_reader.h"

#include "platform/sheet/spreadsheet_book.h"

#include <QFile>

namespace {
const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

bool SpreadsheetReader::open(const QString &path)
{
    close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = SheetErrors::NotFound;
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    if (head.startsWith(kZipMagic))
        return openBook(MakeXlsxBook(path), head);
    if (head.startsWith(kCompoundMagic)) {
        // Taken once into a local copy, so the test and the call below see the same program even
        // if another thread sets a new one.
        const QString program = xlsReaderProgram();
        return openBook(program.isEmpty() ? MakeXlsBook(path) : MakeIsolatedXlsBook(program, path), head);
    }
    m_error = SheetErrors::NotWorkbook;
    return false;
}

bool SpreadsheetReader::openData(const QByteArray &data)
{
    close();
    if (data.startsWith(kZipMagic))
        return openBook(MakeXlsxBookFromData(data), data.left(8));
    if (data.startsWith(kCompoundMagic)) {
        const QString program = xlsReaderProgram();
        return openBook(program.isEmpty() ? MakeXlsBookFromData(data) : MakeIsolatedXlsBookFromData(program, data),
                        data.left(8));
    }
    m_error = SheetErrors::NotWorkbook;
    return false;
}

bool SpreadsheetReader::openBook(std::unique_ptr<SpreadsheetBook> book, const QByteArray &)
{
    // Handed over before open(), because opening through a reader process can already wait and
    // asks this check.
    book->setCancelCheck(m_cancelled);
    m_error = book->open();
    if (!m_error.isEmpty())
        return false;
    m_book = std::move(book);
    return true;
}

void SpreadsheetReader::moveToThread(QThread *thread)
{
    if (m_book)
        m_book->moveToThread(thread);
}

void SpreadsheetReader::setCancelCheck(std::function<bool()> cancelled)
{
    m_cancelled = std::move(cancelled);
    if (m_book)
        m_book->setCancelCheck(m_cancelled);
}

void SpreadsheetReader::close()
{
    m_book.reset();
    m_error.clear();
}

QStringList SpreadsheetReader::sheetNames() const
{
    return m_book ? m_book->sheetNames() : QStringList();
}

bool SpreadsheetReader::readSheet(int index, SheetData &out)
{
    if (!m_book) {
        out.clear();
        m_error = SheetErrors::NoSheet;
        return false;
    }
    m_error = m_book->readSheet(index, out);
    return m_error.isEmpty();
}

bool SpreadsheetReader::readSheet(const QString &name, SheetData &out)
{
    // A name that is not listed gives index -1, which the book has to answer with an error text.
    return readSheet(int(sheetNames().indexOf(name)), out);
}
