#pragma once
// What the notice list and the note list share: a modal window with a
// tool bar, a grid of the records (check boxes, row numbers) over the
// focused record's text, loading, the author test of "修改", the delete
// walk that lists its failures, and the export. The two windows give the
// table, the columns, the rights and the texts, and open their editor.
#include "platform/data/memtable.h"
#include "platform/grid/grid_types.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class DataGrid;
class LinkTextView;
class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;

struct OfficeListSpec {
    QString caption;         // window caption
    QString table;           // "oa_callboard"
    QString view;            // "v_oa_callboard"
    QString keyField;        // "callboardid"
    QString menuPath;        // of the denial message
    QString addRight, editRight, deleteRight, exportRight;
    QString notOwnEditText;  // "该公告信息不是由您所新增，不能修改！"
    QString notOwnDeleteText;
    QString contentPage;     // caption of the page below the grid
    bool gridHint = false;   // "单击右键更多操作......"
    std::vector<GridColumn> columns;
};

// A read-only list column of the given design width.
GridColumn OfficeListColumn(const char *field, const char *caption, int width);

class OfficeRecordList : public QDialog {
    Q_OBJECT
public:
    OfficeRecordList(const OfficeListSpec &spec, QWidget *owner);
    ~OfficeRecordList() override;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    QToolButton *SpBtAdd;
    QToolButton *SpBtEdit;
    QToolButton *SpBtDelete;
    QToolButton *SpBtClose;
    DataGrid *cxGrid1;       // the grid and its view are one widget here
    DataGrid *cxGDBTV_M;
    QTabWidget *cxPageControl1;
    LinkTextView *cxRichEdit1;
    QMenu *AutoResfreshPop1;
    QAction *N_Refresh;      // "刷新" (F5)
    QAction *N8;             // "导出数据"

    void FormShow();
    void LoadData();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N8Click();
    void cxGDBTV_MSelectionChanged();

    const OfficeListSpec &spec() const { return m_spec; }
    // The condition of every load ("" for all rows).
    QString ListCondition;
    // A load or a delete is running.
    bool isBusy() const { return m_busy > 0; }
    // The failure lines of the last delete walk.
    QStringList LastDeleteLines;

    // One delete walk over the rows given (table rows, in view order): own
    // rows are deleted on the server and removed from the grid; the others
    // and every refusal give a line "序号" + n + "：" + text. Runs on a
    // worker; the lines then open in the result list.
    void StartDelete(const std::vector<int> &tableRows);

Q_SIGNALS:
    void loadFinished();
    void deleteFinished();

protected:
    // Opens the editor modally: isModify 0 new, 1 the focused row.
    virtual void openEditor(int isModify) = 0;
    // Builds the condition on showing (the notes take the operator's).
    virtual QString buildListCondition() const { return QString(); }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void fitColumns();
    bool passes(const QString &right, const QString &operation);
    std::vector<int> pickedRows() const;

    OfficeListSpec m_spec;
    QSplitter *m_splitter = nullptr;
    bool m_shown = false;
    bool m_fitting = false;
    int m_busy = 0;
};
