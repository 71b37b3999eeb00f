#pragma once
// A small writer of Excel 97-2003 workbooks (.xls): BIFF8 records inside a
// compound document. Enough for exported grids: worksheets of numbers,
// texts (shared string table, UTF-16), booleans and dates, number formats,
// bold fonts, fills, alignment, merged cells and column widths.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

class Biff8Writer {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    enum class Align : quint8 { General = 0, Left = 1, Center = 2, Right = 3 };
    struct XfSpec {
        bool bold = false;
        QString numberFormat;   // empty = general
        Align align = Align::General;
        int fill = -1;          // palette index 8..63, -1 none
        bool border = false;
        bool wrap = false;
        bool operator==(const XfSpec &o) const
        {
            return bold == o.bold && numberFormat == o.numberFormat && align == o.align && fill == o.fill
                && border == o.border && wrap == o.wrap;
        }
    };

    Biff8Writer();

    // Cell formats are shared; the same spec gives the same index.
    int xf(const XfSpec &spec);

    void addSheet(const QString &name);     // later cells go here
    void setColumnWidth(int col, int pixels);
    void number(int row, int col, double value, int xf);
    void text(int row, int col, const QString &value, int xf);
    void boolean(int row, int col, bool value, int xf);
    void blank(int row, int col, int xf);
    void merge(int firstRow, int lastRow, int firstCol, int lastCol);

    // The whole file; false with a reason when it cannot be written.
    bool save(const QString &fileName, QString *error) const;
    QByteArray workbookStream() const;

private:
    struct Sheet {
        QString name;
        QByteArray cells;
        std::vector<std::pair<int, int>> widths;   // col, width in 1/256 char
        std::vector<std::array<quint16, 4>> merges;
        int maxRow = -1;
        int maxCol = -1;
    };
    void touch(int row, int col);
    quint32 sharedString(const QString &s);

    std::vector<Sheet> m_sheets;
    std::vector<XfSpec> m_xfs;
    std::vector<QString> m_formats;          // custom formats from index 164
    std::vector<QString> m_strings;
    QHash<QString, quint32> m_stringIndex;
    quint32 m_stringRefs = 0;
};

// Wraps a stream into a compound document holding one stream named `name`.
QByteArray compoundDocument(const QString &streamName, const QByteArray &stream);
