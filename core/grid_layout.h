#pragma once
// Grid and label layouts of the operator (server table "aa_stafflvcfg") with
// the local defaults ("s_gridcfg" in cltgridcfg.mdb), the label renaming of
// editors, and the small window functions the list windows share.
//
// Each load returns its own rows: windows that load at the same time never
// see each other's layout. Loads run on worker threads; the window functions
// on the main thread.
#include "platform/grid/grid_layout_row.h"

#include <QMetaType>
#include <QString>
#include <vector>

class HttpClient;
class MemTable;
class QMenu;
class QPainter;
class QStyleOptionViewItem;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

inline const QString GridCfgCustomText = QStringLiteral("自定义配置");
inline const QString GridCfgDefaultText = QStringLiteral("默认配置");

struct GridCfgResult {
    std::vector<GridLayoutRow> rows;
    QString source;     // GridCfgCustomText or GridCfgDefaultText
};

// The operator's rows of a layout (shown rows only, in column order; or all
// rows, shown first), else the local default rows. Uses the given client.
GridCfgResult LoadGridCfg(const QString &gridName, bool shownOnly, HttpClient &client);
// The same with the data module's layout client settings.
GridCfgResult LoadGridCfg(const QString &gridName, bool shownOnly);
// The local default rows: shown rows in column order, or all rows with the
// hidden ones first. Empty when the local database cannot be read.
std::vector<GridLayoutRow> LoadLocalGridCfg(const QString &gridName, bool shownOnly);

// The operator's shown rows of a label layout, else all its local rows.
std::vector<GridLayoutRow> LoadLabelCfg(const QString &gridName, HttpClient &client);
std::vector<GridLayoutRow> LoadLabelCfg(const QString &gridName);
std::vector<GridLayoutRow> LoadLocalLabelCfg(const QString &gridName);
// The operator's caption for a label caption ("名称：" for the row whose
// system caption is "名称"), or the empty text when no row matches.
QString LabelCaption(const std::vector<GridLayoutRow> &rows, const QString &caption);
// Renames the plain labels inside the container (any depth) and sizes their
// font by the caption's length. A label without a matching row keeps the
// caption it has.
void ApplyLabelCfg(QWidget *container, const std::vector<GridLayoutRow> &rows);
// The point size of a label by its new caption's length (colon counted).
double LabelPointSize(qsizetype captionLength);

// The operator's caption of a layout row.
QString GridCfgCaption(const GridLayoutRow &row);

// Activates (mode 1) or closes (mode 0) the main window's document window of
// that caption.
void MainTabPage(int mode, const QString &caption);
// At least 835 wide and 500 high.
void EnsureMinFormSize(QWidget *form);
// Three quarters of the main window's client size.
void SizeFormToMain(QWidget *form);
// Pops the menu up at the control's lower left corner.
void PopupUnder(QWidget *control, QMenu *menu);
// Paints one cell of the rights matrix; false when the cell keeps the
// default painting (a selected cell of column 1).
bool StringGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option, int column, int row, const QString &text);
// Sets every enabled plain check box inside the panel.
void CheckAllBoxes(QWidget *panel, bool state);

// What every node of a category tree carries (item data, Qt::UserRole).
struct NODEDATA {
    qint32 id = 0;
    qint32 parentid = 0;
    QString name;
    QString levelcode;
    QString tablecode;
};
NODEDATA NodeData(const QTreeWidgetItem *item);
// The level code of the tree's selected node; empty for none or the root
// (the first top-level node).
QString SelectedLevelCode(const QTreeWidget *tree);
// Rebuilds the tree from the rows ("parentid", "name", "levelcode",
// "tablecode" and the key column): children under their parents, with an
// optional root "全部" for the top rows (parentid -1).
void FillTreeFromDataSet(MemTable &data, bool withRoot, QTreeWidget *tree, const QString &keyColumn);

Q_DECLARE_METATYPE(NODEDATA)
