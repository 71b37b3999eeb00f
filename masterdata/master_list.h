#pragma once
// What the dictionary list and the department list share: a modal window
// with the tool bar "新增", "修改", "删除", "退出", a grid of the whole table
// with check boxes and row numbers (an optional panel at its left), the
// load on a worker, the delete walk over the ticked rows with its failure
// lines, refresh (F5) and export.
#include "masterdata/row_walk.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_types.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class DataGrid;
class MasterEditor;
class QAction;
class QBoxLayout;
class QMenu;
class QSplitter;
class QToolButton;

struct MasterListSpec {
    QString caption;
    QString table;
    QString keyField;
    QString sort;
    QString menuPath;     // of the denial messages
    QString addRight, editRight, deleteRight, exportRight;
    std::vector<GridColumn> columns;
};

GridColumn ListColumn(const char *field, const char16_t *caption, int width, bool check = false, bool readOnly = true);

class MasterList : public QDialog {
    Q_OBJECT
public:
    MasterList(const MasterListSpec &spec, QWidget *owner);
    ~MasterList() override;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;
    QToolButton *SpBtAdd;
    QToolButton *SpBtEdit;
    QToolButton *SpBtDelete;
    QToolButton *SpBtClose;
    DataGrid *cxGDBTV_M;
    QMenu *PopupMenu1;
    QAction *N6;     // 刷新 (F5)
    QAction *N8;     // 导出数据

    void LoadData();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N8Click();
    // The walk over `targets` on a worker; refused rows give "序号" + n + "：" + text.
    void StartDelete(const std::vector<DeleteTarget> &targets);

    bool isBusy() const { return m_busy > 0; }
    QStringList LastDeleteLines;

signals:
    void loadFinished();
    void deleteFinished();

protected:
    // The table and key of the next load and delete (the dictionary list switches them).
    virtual QString currentTable() const { return m_spec.table; }
    virtual QString currentKeyField() const { return m_spec.keyField; }
    virtual void openEditor(int isModify) = 0;
    // Where a window puts a panel left of the grid (the dictionary tree).
    QSplitter *splitter() const { return m_splitter; }
    // Connects the editor's hand-back to this grid (and a reload when the
    // saved row could not be read back).
    void takeSavedRows(MasterEditor *editor);
    bool passes(const QString &right, const QString &operation);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void fitColumns();

    MasterListSpec m_spec;
    QSplitter *m_splitter;
    bool m_shown = false;
    int m_busy = 0;
};
