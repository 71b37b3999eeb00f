#pragma once
// The list window base: a tool bar (新增/修改/删除 … 退出), a grid of the
// records of one server view (check boxes, row numbers), optionally a text
// page of the focused record below and a paging bar, the context menu
// (刷新 F5, 导出数据, 表格列配置), loading on a worker, the rights with their
// denial texts, the author test, the delete walk that lists its failures,
// and the hand-back of an editor's saved row into this window's table.
//
// A window declares a ListSpec and opens its editor:
//
//   TFrm_X_List::TFrm_X_List(QWidget *owner) : ListWindow(listSpec(), owner) {}
//   void TFrm_X_List::openEditor(int isModify) {
//       TFrm_X_Edit ed(this);
//       prepareEditor(ed, isModify);   // key, mode and the hand-back
//       ed.exec();
//   }
//
// It runs modally (exec) or as a document window (forms::OpenDocumentWindow).
#include "forms/form_window.h"
#include "forms/paging.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_types.h"
#include "platform/net/http_client.h"

#include <QStringList>
#include <functional>
#include <vector>

class DataGrid;
class LinkTextView;
class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
struct GridBuildOptions;
struct GridLayoutRow;

namespace forms {

class RecordEditor;
struct SavedRecord;

struct ListSpec {
    QString caption;          // window caption
    QString table;            // deletes go here: "oa_callboard"
    QString view;             // loads come from here: "v_oa_callboard"
    QString keyField;         // "callboardid"
    QString fields = QStringLiteral("*");   // "fldname" of the load
    QString sort;             // empty: key descending
    // Columns: fixed here, or from the operator's layout of this name (then
    // the menu offers "表格列配置").
    std::vector<GridColumn> columns;
    QString layoutName;
    // Rights (empty: no test) and the menu path of their denial texts.
    QString menuPath;
    QString addRight, editRight, deleteRight, exportRight;
    // Author test: rows whose `ownerField` is not the operator's id can be
    // neither modified nor deleted. Empty: no test.
    QString ownerField;
    QString notOwnEditText;   // "该公告信息不是由您所新增，不能修改！"
    QString notOwnDeleteText;
    // Appended to the server's text in a delete failure line ("" or "！").
    QString failureSuffix;
    // The text page below the grid: its caption and the field it shows.
    QString contentPage;
    QString contentField = QStringLiteral("content");
    // The columns that name a record in the delete question (number, name);
    // a list lacking them names its rows by the first shown column.
    QStringList nameFields = {QStringLiteral("tablecode"), QStringLiteral("name")};
    // With nothing ticked, 删除 takes the focused row (the notices' lists);
    // otherwise it deletes only ticked rows.
    bool deleteFocusedWhenNoneTicked = false;
    bool gridHint = false;    // "单击右键更多操作......"
    bool paged = false;       // the server pages; the paging bar shows
    bool fitColumns = true;   // columns fill the width (fixed columns only)
};

// "序号" + n + "：" + text + suffix: one line of a walk over selected rows.
QString rowFailureLine(int number, const QString &text, const QString &suffix = QString());

// The texts of `fields` in a row, blank-joined; when they are all missing or
// empty, the text of the grid's first shown column.
QString recordName(const MemTable &table, int row, const QStringList &fields, const DataGrid *grid);

// The delete question naming what goes: one record by its name, several by
// their count and the first few names.
QString deleteQuestion(const QString &question, const QStringList &names);

class ListWindow : public FormWindow {
    Q_OBJECT
public:
    ListWindow(const ListSpec &spec, QWidget *owner);
    ~ListWindow() override;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    QWidget *ToolBar1;
    QToolButton *SpBtAdd;
    QToolButton *SpBtEdit;
    QToolButton *SpBtDelete;
    QToolButton *SpBtClose;
    DataGrid *cxGrid1;        // the grid and its view are one widget here
    DataGrid *cxGDBTV_M;
    QTabWidget *cxPageControl1 = nullptr;   // with a content page only
    LinkTextView *cxRichEdit1 = nullptr;
    PagingBar *pagingBar = nullptr;         // paged lists only
    QMenu *AutoResfreshPop1;
    QAction *N_Refresh;       // "刷新" (F5)
    QAction *N8;              // "导出数据"
    QAction *N_ColumnConfig = nullptr;      // "表格列配置" (layout lists)

    // Paging of the last load (paged lists; otherwise flag 0, page 1).
    PagingState Paging;
    // The condition of the last load; rebuilt before every load.
    QString ListCondition;
    // "fldname" of the loads: the spec's, or made from the layout (layoutFields).
    QString FieldList;
    // The failure lines of the last delete walk, and of the last walk of any kind.
    QStringList LastDeleteLines;
    QStringList LastWalkLines;

    void LoadData();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N8Click();
    void ColumnConfigClick();
    void cxGDBTV_MSelectionChanged();
    // A paging button or a new query: sets the paging members and loads.
    void pageAction(PageAction action);

    const ListSpec &spec() const { return m_spec; }
    // A load or a delete is running.
    bool isBusy() const { return m_busy > 0; }
    // Key of the focused row, 0 when none.
    qint64 focusedKey() const;

    // One delete walk over the rows given (table rows, in view order), last
    // first: rows of other authors and every refusal give a failure line;
    // the others are deleted on the server and removed from the grid. Runs
    // on a worker; a non-empty result opens in the result list.
    void StartDelete(const std::vector<int> &tableRows);

    // A walk over rows on a worker behind the wait box: `run` sends the
    // requests and gives the keys accepted and the failure lines; each
    // accepted row still in the list goes to `apply` on the main thread; the
    // lines open in the result list once the window is usable again.
    using WalkRun = std::function<void(std::vector<qint64> &done, QStringList &lines)>;
    using WalkApply = std::function<void(MemTable &table, int row)>;
    void StartWalk(const QString &waitText, WalkRun run, WalkApply apply);

    // The rows of the operator's layout last read (layout lists).
    const std::vector<GridLayoutRow> &layoutRows() const { return m_layout; }

    // Hands an editor its key and mode (0 new, 1 the focused row) and takes
    // its saved rows into this list.
    void prepareEditor(RecordEditor &editor, int isModify);
    // Applies a saved row: copied into the row of its key (modified) or
    // appended (new), and focused. Returns the table row, -1 when the
    // reload did not hold exactly that row (the list then reloads).
    int applySavedRecord(const SavedRecord &saved);

Q_SIGNALS:
    void loadFinished();
    void deleteFinished();
    void walkFinished();
    void layoutFinished();

protected:
    // Opens the editor modally: isModify 0 new, 1 the focused row.
    virtual void openEditor(int isModify) { Q_UNUSED(isModify); }
    // The condition of the next load, on the main thread ("" for all rows).
    virtual QString buildListCondition() { return QString(); }
    // The build options of a layout list.
    virtual GridBuildOptions layoutBuildOptions() const;
    // "fldname" of a layout list's loads, from its layout (the spec's by default).
    virtual QString layoutFields(const std::vector<GridLayoutRow> &rows) const;
    // The key, then each layout row's column and its display column: the
    // "fldname" of a list whose columns the operator lays out.
    QString keyWithLayoutFields(const std::vector<GridLayoutRow> &rows) const;
    // Columns of a saved row that never overwrite the list's (pictures the
    // reload does not carry).
    virtual QStringList keptOnHandBack() const { return {}; }
    // A list of several tables: the table, view and key of the next load
    // and delete.
    void setSource(const QString &table, const QString &view, const QString &keyField);
    // Runs the load of a layout list again after its layout changed.
    void startLayoutThenLoad();
    // The right test with its denial text (empty right: no test).
    bool passes(const QString &right, const QString &operation);
    // Extra room for a subclass: above the grid (filters) and below it.
    QVBoxLayout *bodyLayout() const { return m_body; }
    // A panel left of the grid (a tree of the rows' groups), behind a
    // splitter; `width` is its first width.
    void setSidePanel(QWidget *panel, int width);

    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Rows that joined (+) or left (-) the shown result: the paging bar's total.
    void countShownRows(int delta);
    void buildUi();
    void fitColumns();
    void walk(const QString &waitText, WalkRun run, WalkApply apply, bool deleting);
    bool ownRow(int row) const;
    std::vector<int> pickedRows() const;

    ListSpec m_spec;
    std::vector<GridLayoutRow> m_layout;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_fitting = false;
    int m_busy = 0;
};

} // namespace forms
