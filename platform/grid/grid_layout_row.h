#pragma once
// One column of a stored grid or label layout, and the builder that turns a
// list of them into a GridDefinition (bands, columns, editors, summaries,
// grouping). The loaders of the layouts live in the client core; this file
// only knows the row's shape.
#include "grid_types.h"

#include <QString>
#include <functional>
#include <vector>

class MemTable;

struct GridLayoutRow {
    int stafflvcfgid = 0;       // key of an operator's row (server)
    int recid = 0;              // key of a local default row
    int staffid = 0;
    QString gridname;
    QString s_truecolname;
    QString s_bycolname;
    QString d_colcaption;
    QString m_colcaption;
    int m_colwidth = 80;
    int m_colno = 0;
    bool m_showflag = true;
    bool m_colfixleft = false;
    bool m_colfixright = false;
    int d_colproperties = 0;
    bool d_readonly = false;
    int d_decimalplaces = 2;
    QString d_coldisplayformat;
    int d_popupcontrolflag = 0;
    bool d_footer = false;
    int d_totalfooterkind = 4;
    int d_totalfooterposition = 0;
    bool d_groupfooter = false;
    int d_groupfooterkind = 4;
    int d_groupfooterposition = 0;
    QString b_colcaption;
    QString e_colcaption;
};

// Reads every row of a layout table (columns matched by name, missing ones
// keep their defaults; flags accept booleans, numbers and "true"/"1" texts).
std::vector<GridLayoutRow> readGridLayoutRows(const MemTable &table);

// Editor kind of a layout code; nullopt for a code outside 0 to 10.
std::optional<GridEditorKind> gridEditorKindOf(int code);
// Summary kind of a layout code 0 to 5 (0 average, 1 count, 2 max, 3 min,
// 4 none, 5 sum); any other code gives None.
GridSummaryKind gridSummaryKindOf(int code);
// Summary position of a layout code (0 footer, 1 group); any other code gives Footer.
GridSummaryPosition gridSummaryPositionOf(int code);

struct GridBuildOptions {
    enum class Bands {
        None,           // table mode: fixed flags give fixed-left / fixed-right columns
        ThreeBands,     // fixed left, scrolling middle, fixed right (empty fixed bands hidden)
        OneFixedBand,   // every column in one fixed-left band captioned `fixedBandCaption`
    };
    Bands bands = Bands::None;
    QString fixedBandCaption;
    std::optional<CellStyle> bandStyles[3];     // header styles of the three bands
    std::optional<CellStyle> fixedColumnHeaderStyle;
    bool grouping = false;          // group summaries (and the group column) apply
    QString groupField;             // the column whose field equals it is grouped (only with grouping)
    bool tableFixedColumns = false; // table mode: the fixed flags of the rows make fixed columns
    bool firstColumnLabels = true;  // first row without a summary gets the count labels
    QString footerLabel = QStringLiteral("合计");
    QString groupLabel = QStringLiteral("小计");
    bool skipEmptyFields = false;   // rows with an empty "s_truecolname" add no column
    bool summaryOfByColumn = false; // a footer summary sums "s_bycolname" when it is set
    // The display format of a row (the account's number settings applied).
    std::function<QString(const GridLayoutRow &)> displayFormat;
    // Items of an image-combo column by field; empty: no items.
    std::function<std::vector<ImageComboItem>(const QString &field)> imageItems;
    // Last word on a column (popup handlers, captions ...).
    std::function<void(const GridLayoutRow &, GridColumn &)> adjustColumn;
};

// Builds the columns, bands, summaries and grouping of the rows, in row order.
GridDefinition buildGridDefinition(const std::vector<GridLayoutRow> &rows, const GridBuildOptions &options);
