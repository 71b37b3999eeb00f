#pragma once
// The grid flattened for a file: header lines with merged band captions,
// then data, group, group-footer and footer rows with typed cells. All the
// writers read this, so every format shows the same rows.
#include "grid_summary.h"

#include <QDateTime>
#include <QString>
#include <vector>

class DataGrid;
class GridModel;
class MemTable;

struct ExportHeaderCell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    QString text;
    bool band = false;
};

struct ExportColumn {
    int column = -1;            // grid column
    QString caption;
    int width = 80;             // pixels
    bool rightAligned = false;
    QString numberFormat;       // spreadsheet format of its numbers, empty = general
};

struct ExportCell {
    enum class Type { Empty, Text, Number, Date, DateTime, Bool };
    Type type = Type::Empty;
    QString text;               // Text; also the shown text of the others
    double number = 0;
    QDate date;                 // Date / DateTime
    int msecs = 0;              // DateTime: time of day
    bool boolean = false;
    // Spreadsheet format of a Number ("#,##0.00"); data cells leave it to
    // their column (ExportColumn::numberFormat), summaries carry their own.
    QString numberFormat;
    bool ownFormat = false;
};

class GridExportSheet {
public:
    enum class RowKind { Data, Group, GroupFooter, Footer };

    // allRows: every row even in a grid with check boxes (none was ticked).
    explicit GridExportSheet(const DataGrid &grid, bool allRows = false);

    bool hasData() const { return m_dataRows > 0; }
    int headerRowCount() const { return m_headerRows; }
    const std::vector<ExportHeaderCell> &headerCells() const { return m_headerCells; }
    int columnCount() const { return int(m_columns.size()); }
    const ExportColumn &column(int c) const { return m_columns[size_t(c)]; }
    int fixedLeftColumns() const { return m_fixedLeft; }

    int rowCount() const { return int(m_rows.size()); }
    RowKind rowKind(int r) const { return m_rows[size_t(r)].kind; }
    int rowLevel(int r) const { return m_rows[size_t(r)].level; }
    // Typed cell (spreadsheets; withText also fills the shown text of
    // numbers, dates and booleans) and the shown text alone (text, html).
    ExportCell cell(int r, int c, bool withText = false) const;
    QString text(int r, int c) const;
    // The spreadsheet format a number cell is shown with.
    const QString &numberFormatOf(int c, const ExportCell &e) const
    {
        return e.ownFormat ? e.numberFormat : m_columns[size_t(c)].numberFormat;
    }

private:
    struct Row {
        RowKind kind;
        int ref;                // table row, or exported group index
        int level;
    };
    struct Group {
        int modelGroup;
        int begin;              // range in m_rows of exported table rows
        int end;
        std::vector<SummaryCell> summaries;
    };

    ExportCell dataCell(int tableRow, int c, bool withText) const;
    ExportCell summaryCell(const std::vector<GridSummaryItem> &items, const SummaryComputer &comp,
                           const std::vector<SummaryCell> &values, int gridColumn, bool groupRow, bool groupFooter) const;
    static QString spreadsheetFormatOf(const QString &picture, int decimals);

    const GridModel *m_model;
    const MemTable *m_table;
    std::vector<ExportColumn> m_columns;
    std::vector<int> m_tableCols;
    std::vector<ExportHeaderCell> m_headerCells;
    int m_headerRows = 1;
    int m_fixedLeft = 0;
    std::vector<Row> m_rows;
    std::vector<int> m_exportedRows;    // table rows, in order
    std::vector<Group> m_groups;
    std::vector<SummaryCell> m_footer;
    int m_dataRows = 0;
};
