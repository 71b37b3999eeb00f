#pragma once
// What the two lookup frames share: the search box, the list, the buttons,
// the busy ring, the keys and the load of the list through the paged query
// on a worker thread. TFrm_AA_OneQuery (code tables) and TFrm_AA_TwoQuery
// (coded entities) add their columns, conditions, picks and "新增".
//
// Keys: typing in the search box narrows the list (a new load per change;
// the newest load's answer is the one shown); Up and Down move the list
// row without leaving the search box; Enter in the search box or the list
// and a double click on a row pick it; a double click on the search box
// empties it; Esc closes the drop-down without a change.
#include "lookup_edit.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <vector>

class DataGrid;
class QLineEdit;
class QToolButton;
class WaitSpinner;

// One column of the list: field, caption, relative width and, for numbers,
// the kind of their account format (0 quantity, 1 price, 2 amount; -1 text).
struct LookupColumn {
    QString field;
    QString caption;
    int width = 100;
    int numberKind = -1;
};

// One opening of a lookup frame, named instead of a dozen positions.
// Edit mode fills hostPanel, targetEdit and the source; grid mode
// (targetKind 1) also the target data set, grid and column. The entity
// frame reads the department and information edits as well.
struct LookupRequest {
    int targetKind = 0;                 // 0 an edit, 1 a grid cell
    MemTable *targetDataSet = nullptr;
    DataGrid *targetGrid = nullptr;
    DataGrid *targetView = nullptr;
    QString targetColumn;
    QWidget *hostPanel = nullptr;
    LookupEdit *targetEdit = nullptr;
    QString source;                     // table or view listed
    QString keyField;
    QString fieldList = QStringLiteral("*");
    QString extraCondition;
    LookupEdit *departmentEdit = nullptr;          // entity frame only
    std::vector<QWidget *> infoEdits;              // entity frame only, up to 7
};

// An opening for a LookupEdit.
LookupRequest EditLookupRequest(QWidget *hostPanel, LookupEdit *targetEdit, const QString &source,
                                const QString &keyField, const QString &fieldList, const QString &extraCondition);
// An opening for a grid cell: the pick goes into the current row of
// `targetDataSet`, shown by `targetGrid`.
LookupRequest GridLookupRequest(QWidget *hostPanel, MemTable *targetDataSet, DataGrid *targetGrid,
                                const QString &targetColumn, const QString &source, const QString &keyField,
                                const QString &fieldList, const QString &extraCondition);

class LookupFrameBase : public QFrame {
    Q_OBJECT
public:
    ~LookupFrameBase() override;

    static constexpr int kMaxSearchLength = 50;

    QLineEdit *Edit1 = nullptr;          // search box
    QToolButton *SpBtSearch = nullptr;   // invisible; the search
    QToolButton *SpBtClear = nullptr;    // "清空数据"
    DataGrid *cxGrid1 = nullptr;         // the list
    DataGrid *cxGDBTV_Q = nullptr;       // the same grid (its view)
    QToolButton *SpBtAdd = nullptr;      // "新增"
    QToolButton *SpBtClose = nullptr;    // "退出"
    WaitSpinner *AID_PopData = nullptr;  // shown while a load runs
    MemTable FDM_Pop;
    HttpClient NHP_Pop;

    QPointer<QWidget> HostPanel;
    QPointer<LookupEdit> TargetEdit;
    // Grid mode: the pick goes into the current row of TargetDataSet, shown
    // by TargetGrid; TargetColumn is the field whose popup opened the list.
    int TargetIsGrid = 0;
    MemTable *TargetDataSet = nullptr;
    QPointer<DataGrid> TargetGrid;
    QPointer<DataGrid> TargetView;
    QString TargetColumn;
    QString SourceTable;
    QString KeyField;
    QString FieldList;
    QString ExtraCondition;
    QString SearchCondition;
    QString PickedName;
    int PickedId = 0;
    bool IsOpening = false;

    // Configures the frame for one opening and starts the load.
    virtual void OpenLookup(const LookupRequest &request) = 0;
    // Grid mode: the pick goes into the current row of targetDataSet, shown
    // by targetGrid; targetColumn is the field whose popup opened the list.
    void OpenGridLookup(QWidget *hostPanel, MemTable *targetDataSet, DataGrid *targetGrid, const QString &targetColumn,
                        const QString &source, const QString &keyField, const QString &fieldList,
                        const QString &extraCondition);
    // Takes the current list row into the target.
    virtual void PickCurrent() = 0;
    // The condition the next load sends.
    QString QueryCondition() const;
    // The column the list's rows are identified and sorted by.
    QString RowKeyField() const { return m_rowKey.isEmpty() ? KeyField : m_rowKey; }
    bool isLoading() const { return m_loading > 0; }
    // Index of the current list row in FDM_Pop, -1 for none.
    int currentListRow() const;

    // Handlers.
    void Edit1Change();
    void SpBtSearchClick();
    virtual void SpBtClearClick() = 0;
    virtual void SpBtCloseClick();
    virtual void SpBtAddClick() = 0;

signals:
    // A load ended (the list holds the newest answer); for hosts and tests.
    void loadFinished();

protected:
    explicit LookupFrameBase(QWidget *parent);

    // Steps 1 to 4 of every opening: the search box emptied without a
    // search, the list emptied, the targets and the source remembered.
    void beginOpen(QWidget *hostPanel, LookupEdit *targetEdit, const QString &table, const QString &keyField,
                   const QString &fieldList, const QString &extraCondition);
    // The grid target of an opening (kind 1), or none (kind 0).
    void setGridTarget(int targetKind, MemTable *targetDataSet, DataGrid *targetGrid, DataGrid *targetView,
                       const QString &targetColumn);
    // After a grid pick or "退出": the grid takes the focus and the editor of
    // the column after TargetColumn opens (the next row after the last one).
    void moveGridEditorOn();
    // "清空数据" in grid mode: the target column emptied and the key columns
    // zeroed in the current row, left unposted for the host.
    void clearGridTarget(const QStringList &keyColumns);
    void setListColumns(const std::vector<LookupColumn> &columns);
    void setRowKeyField(const QString &field) { m_rowKey = field; }
    void setHostPanelWidth(int width);
    // An add editor's saved row: appended to the list and made current
    // when it is exactly one row with a key; otherwise the list is read again.
    void takeSavedRow(const MemTable &saved);
    // The search columns' LIKE tests for a typed text (never empty text).
    virtual QString searchConditionFor(const QString &text) const = 0;
    // What follows " and a.useflag=0" and the extra condition (scope).
    virtual QString scopeCondition() const { return {}; }
    void StartLoad();
    // Closes the drop-down and puts the caret at the end of the target edit.
    void closeToTargetEdit();
    void closeHostPanel();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBusy(bool busy);
    void applyList(MemTable &&table);
    void fitColumns();
    void moveListRow(int step);

    QString m_rowKey;
    std::vector<int> m_relWidths;
    quint64 m_loadSeq = 0;
    int m_loading = 0;
};

// "a.col like '%text%'" ORed over the columns, parenthesised, with the text
// made literal (quotes doubled, %, _ and [ escaped).
QString LookupLikeCondition(const QStringList &columns, const QString &text);
