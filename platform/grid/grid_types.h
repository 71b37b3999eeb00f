#pragma once
// Plain descriptors of a DataGrid: columns, bands, summaries, styles and the
// options a window sets. Nothing here knows the table behind the grid.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class DataGrid;
class QWidget;

// The eleven editor kinds a layout row can ask for (codes 0 to 10).
enum class GridEditorKind : quint8 {
    Text = 0,
    Image = 1,
    CheckBox = 2,
    ImageCombo = 3,
    Currency = 4,
    Popup = 5,
    Date = 6,
    Calc = 7,
    Combo = 8,
    Progress = 9,
    Memo = 10,
};

enum class GridSummaryKind : quint8 { Average, Count, Max, Min, None, Sum };

// Where a group summary stands: in the group's footer row, or in the group
// row itself (aligned with its column). Footer summaries of the whole grid
// always stand in the grid's footer.
enum class GridSummaryPosition : quint8 { Footer, Group };

enum class GridFixedKind : quint8 { None, Left, Right };

// What a painting hook may change in one cell; unset members keep the
// grid's style.
struct CellStyle {
    std::optional<QColor> foreground;
    std::optional<QColor> background;
    std::optional<bool> bold;

    bool isEmpty() const { return !foreground && !background && !bold; }
    // Members set in `over` replace ours.
    void merge(const CellStyle &over)
    {
        if (over.foreground)
            foreground = over.foreground;
        if (over.background)
            background = over.background;
        if (over.bold)
            bold = over.bold;
    }
};

// One item of an image-combo column: the stored value, its picture and its
// description.
struct ImageComboItem {
    QVariant value;
    int imageIndex = -1;
    QString text;
    QIcon icon;
};

// Called when the drop-down of a popup column opens: the grid, the table row
// being edited and the editor widget (anchor for the popup panel).
using GridPopupHandler = std::function<void(DataGrid *grid, int tableRow, QWidget *editor)>;

struct GridColumn {
    QString field;              // table column shown; may be absent from the table (empty cells)
    QString caption;
    int width = 80;
    bool visible = true;
    int band = -1;              // index into the grid's bands; -1: no band (table mode)
    GridFixedKind fixed = GridFixedKind::None;   // table mode only; in banded mode the band decides
    GridEditorKind editor = GridEditorKind::Text;
    bool readOnly = false;
    int decimals = -1;          // currency and calculator columns; -1 = as stored
    QString displayFormat;      // number picture such as "#,##0.00"; empty = plain value
    std::vector<ImageComboItem> imageItems;
    bool showDescription = true;    // image combo: text beside the picture
    QStringList comboItems;         // combo column: the offered texts
    int popupFlag = 0;              // which popup panel a popup column opens (caller's meaning)
    GridPopupHandler popupHandler;
    std::optional<CellStyle> headerStyle;
    Qt::Alignment headerAlignment = Qt::AlignCenter;
    std::optional<Qt::Alignment> alignment;      // unset: numbers right, the rest left
    bool wrap = false;          // text wraps and grows the row when the grid has auto row height (memo columns always)
};

struct GridBand {
    QString caption;
    int parent = -1;            // index of the parent band; -1 = top level
    GridFixedKind fixed = GridFixedKind::None;  // top-level bands only; children follow their parent
    std::optional<CellStyle> headerStyle;
    bool visible = true;
    int emptyWidth = 0;         // width the band keeps when it holds no column
};

struct GridSummaryItem {
    int column = -1;            // grid column the result stands under
    QString field;              // table column summed; empty = the column's own field
    GridSummaryKind kind = GridSummaryKind::Sum;
    GridSummaryPosition position = GridSummaryPosition::Footer;  // group summaries only
    // Number picture of the result. A format without a digit placeholder
    // ("合计") is shown as it stands; an empty one shows the column's format.
    QString format;
};

// Everything a window's layout decides; replaced as a whole on each rebuild.
struct GridDefinition {
    bool banded = false;
    std::vector<GridColumn> columns;
    std::vector<GridBand> bands;
    std::vector<GridSummaryItem> footerSummaries;
    std::vector<GridSummaryItem> groupSummaries;
    std::vector<int> groupColumns;  // grid column indices, outermost first
};

struct GridTextStyle {
    QColor foreground;          // invalid = palette
    QColor background;          // invalid = palette
    QFont font;
    bool hasFont = false;
};

// The shared look of the grids (content, alternating rows, header, footer,
// groups, selection, background, band headers and fixed-column headers).
struct GridStyles {
    GridTextStyle content;
    GridTextStyle contentEven;
    GridTextStyle contentOdd;
    GridTextStyle header;
    GridTextStyle selection;
    GridTextStyle footer;
    GridTextStyle group;
    GridTextStyle groupSummary;
    GridTextStyle background;
    GridTextStyle bandHeader;
    QColor gridLine = QColor(0xd0, 0xd7, 0xe5);
    QColor fixedSeparator = QColor(0, 255, 255);     // aqua
    int fixedSeparatorWidth = 4;
};

enum class GroupFooterMode : quint8 { Hidden, WhenExpanded, Always };

struct GridOptions {
    bool indicator = true;
    int indicatorWidth = 35;
    bool checkBoxes = false;        // check boxes in the indicator, select-all in its header
    bool multiSelect = true;        // without check boxes: extended row selection
    bool footer = true;
    GroupFooterMode groupFooters = GroupFooterMode::WhenExpanded;
    bool showBandHeaders = true;
    bool editable = false;          // in-cell editing of columns that are not read-only
    bool sorting = true;            // header clicks sort
    bool columnSizing = true;
    bool autoRowHeight = false;     // rows grow to their wrapped text
    int maxAutoLines = 8;
    bool enterMovesToNextCell = false;   // Enter and Tab walk the cells, wrapping to the next row
    bool groupsExpandedByDefault = true;
    bool syncTableCursor = true;    // the table's cursor follows the focused row
};
