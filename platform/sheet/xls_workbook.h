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

    // The compound file's bytes (only needed during the call). Empty on
    // success, else one of SheetErrors' texts.
    QString open(const char *data, size_t size);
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

    QByteArray m_stream; // the workbook stream
    bool m_biff8 = true;
    QStringList m_names;
    std::unique_ptr<Globals> m_g;
};
