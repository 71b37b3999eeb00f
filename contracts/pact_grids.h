#pragma once
// The twelve grids of the contract list built from the operator's layouts:
// the banded master grid and the eleven detail tabs, the column lists their
// queries fetch, and the query of each tab. Pure functions over layout rows.
#include "platform/grid/grid_layout_row.h"

#include <QString>
#include <QStringList>
#include <vector>

// One grid: builder index 0 is the master, 1 to 11 the detail grids.
struct PactGridSpec {
    int builderIndex = 0;
    QString gridName;       // "cxGrid_D1"
    QString layoutName;     // "合同目录收款单明细"
    QString keyField;       // "pactchargeid"
    QString firstFields;    // what the field list starts with
};
// The twelve grids in builder order.
const std::vector<PactGridSpec> &PactGridSpecs();

// One detail tab of the list, by page index 0 to 10.
struct PactDetailTab {
    int page = 0;
    QString caption;        // "收款单"
    int builderIndex = 1;   // grid that shows it
    QString tablename;      // "v_aa_pactchargelist a"
    QString conditionHead;  // "billtype=0 and pactid=" (the id follows)
    QString sort;
    bool footer = true;
    bool doubleClickEdits = true;
    bool writable = false;  // fields made writable after the load (money records)
};
const std::vector<PactDetailTab> &PactDetailTabs();
// The tab shown by a builder index (1 to 11); nullptr for the master.
const PactDetailTab *PactDetailTabOfBuilder(int builderIndex);

struct PactDetailQuery {
    QString tablename;
    QString condition;
    QString sort;
};
// The query of a tab for one contract.
PactDetailQuery PactDetailQueryFor(int page, int pactId);

// The columns a contract list always needs whatever the layout shows: the
// key, the kind and archive flags and the approval state.
const QStringList &PactAlwaysFetched();

// The names of a field list, split at commas and trimmed.
QStringList FieldTokens(const QString &fieldList);

struct PactGridBuild {
    GridDefinition definition;
    QString fields;             // the "fldname" of the grid's query
    QStringList skippedColumns; // layout rows left out for an unsafe column name
};

struct PactGridContext {
    bool groupByLink = false;   // the account groups the list by the linked main contract
    // Account number pictures of a row; empty: the row's own text.
    std::function<QString(const GridLayoutRow &)> displayFormat;
    // Band header styles and the fixed-column header style (data module).
    std::optional<CellStyle> bandStyles[3];
    std::optional<CellStyle> fixedColumnHeaderStyle;
    // Image lists for the image-combo columns; may be empty.
    QList<QIcon> billSourceImages;
    QList<QIcon> pactStatusImages;
};

// The master grid: three bands, image combos, currency pictures, grouping
// on "by_referbillcode", "合计"/"小计", read-only columns, and hidden columns
// for the always-fetched ones the layout lacks.
PactGridBuild BuildMasterColumns(const std::vector<GridLayoutRow> &rows, const PactGridContext &context);
// A detail grid (builder index 1 to 11): a plain table view.
PactGridBuild BuildDetailColumns(const std::vector<GridLayoutRow> &rows, int builderIndex,
                                 const PactGridContext &context);

// The image-combo items of a column (plain name or its "by_" copy);
// `contractStates` adds the state, kind, side and approval lists.
std::vector<ImageComboItem> PactImageItems(const QString &field, bool contractStates, const PactGridContext &context);
