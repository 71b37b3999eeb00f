#pragma once
// What the four master-data editors share: the three save buttons with
// their rights, the load of the record on a worker, the save on a worker
// with the reload of the saved row, and the hand-back of that row to the
// opener (rowSaved). The editors add their fields, checks and plans.
//
// Rules kept here once:
// - after a successful "保存新增(&S)" the editor is a new-record editor
//   (IsModify 0, RecordId 0): no later save touches the record it was
//   opened for;
// - a record that failed to load cannot be saved (message, buttons off);
// - a plan that cannot be composed is a failure with a message; nothing is
//   sent and nothing handed back;
// - an empty reload after a save asks the opener to reload (reloadNeeded)
//   instead of handing back a blank row.
#include "masterdata/save_plans.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class DataGrid;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;

struct MasterEditorSpec {
    QString caption;
    QString table;      // written table
    QString view;       // where the record is read from ("v_aa_goodslist a" style allowed)
    QString keyField;
    QString addRight;   // "保存新增(&S)"
    QString editRight;  // "保存退出(&A)"
};

inline const QString RecordLoadFailedText = QStringLiteral("读取数据失败，不能保存！请关闭窗口后重试。");

class MasterEditor : public QDialog {
    Q_OBJECT
public:
    MasterEditor(const MasterEditorSpec &spec, QWidget *owner);

    // Set by the opener before showing.
    int IsModify = 0;
    DataGrid *SourceView = nullptr;    // its focused row is the record to modify
    QString TypedName;                 // the first new record's name, then cleared
    // Read by the opener.
    int Saved = 0;
    int Cancelled = 0;
    int SaveMode = 0;
    qint64 RecordId = 0;

    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;
    QPushButton *BitBtn1;  // 保存新增(&S)
    QPushButton *BitBtn2;  // 保存退出(&A)
    QPushButton *BitBtn3;  // 取消退出(&C)

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    bool isBusy() const { return m_busy > 0; }
    bool loadFailed() const { return m_loadFailed; }
    const MasterEditorSpec &spec() const { return m_spec; }

    // "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss" of the save (tests may fix them).
    static QString todayText();
    static QString nowText();

signals:
    void loadFinished();
    void saveFinished(const QString &result);
    // The saved row as the server stored it; `modified` when it replaces the
    // opener's focused row, else it is a new row.
    void rowSaved(const MemTable &row, bool modified, qint64 key);
    // The save stands but the row could not be read back.
    void reloadNeeded();

protected:
    // The area left of the button column where the editor puts its fields.
    QVBoxLayout *fieldsArea() const { return m_fields; }
    virtual void showRecord() = 0;                 // FDM_Edit1 holds the row
    virtual void clearForNew() = 0;                // TypedName is used and cleared by the caller
    // The first failed check: its message and the field to focus; empty when fine.
    virtual QString validate(QWidget **focus) = 0;
    virtual InsertPlan planInsert() = 0;
    virtual UpdatePlan planUpdate() = 0;
    virtual QWidget *nameField() const = 0;
    // Loads of the editor's own that start with the record load (trees, labels).
    virtual void startSideLoads() {}
    // Fields of the editor that Enter leaves for the first enabled save button.
    virtual QWidget *lastEnterField() const { return nullptr; }

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusName();
    QPushButton *firstEnabledSaveButton() const;

private:
    void loadRecord();
    void save();
    void afterSave(const QString &result, MemTable &reloaded);

    MasterEditorSpec m_spec;
    QVBoxLayout *m_fields = nullptr;
    bool m_shown = false;
    bool m_loadFailed = false;
    int m_busy = 0;
};

// The opener's side of the hand-back: puts the saved row into `view`'s
// table (by column name, columns the row lacks left as they are, `skip`
// never copied), replacing the row of `key` when modified, else appending
// it; the written row becomes current. `reload` runs when the editor asks
// for a reload. Connect before showing the editor.
void ConnectWriteBack(MasterEditor *editor, DataGrid *view, const QStringList &skip = {},
                      std::function<void()> reload = {});
