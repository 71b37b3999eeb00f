#pragma once
// What makes one statistics window: its modes with their captions, layouts
// and rights, its statistic types with the field each one groups by, the
// filter rows in the order their pieces join the where clause, the report
// flag and sort, the cell colours and the grid builder. The window base
// (stat_window.h) builds the filter pages, the trees, the grid and the
// query from it; a window adds only what is its own.
#include "platform/grid/grid_types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace stats {

// A text that may differ by mode: one entry holds for every mode.
struct ByMode {
    QStringList texts;
    ByMode() = default;
    ByMode(const QString &all) : texts{all} {}
    ByMode(const char *all) : texts{QString::fromUtf8(all)} {}
    ByMode(std::initializer_list<QString> perMode) : texts(perMode) {}
    QString at(int mode) const;
};

enum class FilterPage { Dates, Fields, More };   // "条件1", "条件2", "条件3"

enum class FilterKind {
    DateRange,  // two pickers: convert(nvarchar,col,23)>='from' and ...<='to'
    Text,       // like '%text%' on one column, or on several joined by or
    Amount,     // col=number; the edit holds "0" after a bad or negative text
    Lookup,     // col=id of the picked row (0: nothing); several columns: or
    Combo,      // fixed list, item 0 "全部"; item i gives col=values[i-1]
    CheckCombo, // ticked items give (col=v or col=v ...)
};

enum class LookupFrame { Code, Entity };   // TFrm_AA_OneQuery, TFrm_AA_TwoQuery

struct LookupSpec {
    LookupFrame frame = LookupFrame::Code;
    QString source;        // "aa_chargecurrency", "v_aa_stafflist"
    QString key;           // "chargecurrencyid"
    QString fields = QStringLiteral("*");
    QString order;         // the key when empty
    ByMode extra;          // extra condition ("ywy_flag=1"), by mode
    QString linkedFilter;  // id of a lookup row that a picked staff member's department fills
};

struct FilterRow {
    QString id;            // stable name of the row ("signdate", "amount" ...)
    FilterPage page = FilterPage::Fields;
    FilterKind kind = FilterKind::Text;
    ByMode caption;        // "签订日期："
    QString checkName;     // "CheckBox18"
    QString editorName;    // "Edit5", "Box_Chargecurrency", "DateTimePicker1"
    QString editorName2;   // the second picker of a date range
    QString labelName;     // "Label21" where the window names its label
    QStringList columns;   // "a.signdate"; several: or-joined
    bool checked = false;  // at design
    bool enabled = true;   // a disabled box keeps its state (归档标志)
    QStringList items;     // Combo: the items after "全部"; CheckCombo: all items
    QStringList values;    // Combo: the value of items 1, 2 ...; CheckCombo: the tag of each item
    std::vector<int> defaultIndex;   // Combo: the item selected at show, by mode (empty: 0)
    std::vector<int> ticked;         // CheckCombo: items ticked at show
    LookupSpec lookup;
    QString hint;          // text hint of the editor
    int maxLength = 50;
};

// What one filter row holds when the clause is built (read on the main thread).
struct FilterValue {
    bool checked = false;
    QString from, to;      // "yyyy-MM-dd"
    QString text;
    int id = 0;
    int index = 0;
    std::vector<bool> ticked;
};

struct StatMode {
    QString caption;       // window caption, also the document's
    QString layoutName;    // "合同明细统计1"
    QString exportRight;   // "0102406"
    QString exportModule;  // "合同明细统计": the denial's menu path ends with it
};

struct StatType {
    ByMode text;           // "合同编号统计"
    QString groupField;    // "tablecode"
};

enum class BuilderVariant { Banded, Plain, Pivot, NoSummaries };

// The colours of one cell: field of its column, value as the grid compares
// it, the window's mode. nullopt keeps the grid's look.
using CellPainter = std::function<std::optional<CellStyle>(const QString &field, const QString &value, int mode)>;

struct StatDescriptor {
    QString className;                 // "TFrm_AA_PactTJ1"
    std::vector<StatMode> modes;       // at least one
    std::vector<StatType> types;       // "统计类型", in order
    std::vector<FilterRow> filters;    // in clause order
    int reportFlag = 0;
    QString sort;
    QString baseCondition = QStringLiteral(" 1=1");
    bool categoryTrees = true;         // "类别" and "项目" with their pieces
    QString sideColumn;                // " and <col>=" mode after the trees; empty: none
    bool contractScope = true;         // the operator's contract scope, last
    BuilderVariant builder = BuilderVariant::Banded;
    CellPainter painter;
    int initialType = 0;               // the statistic type selected at show
    QString labelLayout;               // the filter captions' layout; empty: the mode's layout
};

// Index of the row with this id, or -1.
int filterIndex(const StatDescriptor &d, const QString &id);

} // namespace stats
