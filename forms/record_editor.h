#pragma once
// The record editor base: a modal dialog for one record of one table. It
// takes the record's key and mode in (IsModify 0 new, 1 modify RecordId),
// loads the record (and the operator's labels) on workers, checks and saves
// it on a worker, and hands every saved row back to its opener through
// recordSaved — the opener puts it into its own table (ListWindow does);
// an editor never writes into another window's table.
//
// Buttons: "保存新增(&S)" saves and stays open for the next record as a new
// one (IsModify 0, RecordId 0), so every later save inserts, whatever the
// editor was opened for; "保存退出(&A)" saves and closes; "取消退出(&C)"
// closes (asking "当前数据已更改，是否保存？" first when the window asks
// on exit and something changed).
//
// Enter in a field moves to the next one (nextOnEnter).
//
// A record opened to modify that does not load (not exactly one row) cannot
// be saved: the message, and both save buttons off. A save whose plan cannot
// be composed (planSave throws) is a failure with a message; nothing is sent.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace forms {

struct EditorSpec {
    QString caption;
    QString table;          // "oa_callboard"
    QString view;           // "v_oa_callboard": loads and reloads after a save
    QString keyField;       // "callboardid"
    QString addRight;       // enables "保存新增(&S)" (empty: always)
    QString editRight;      // enables "保存退出(&A)" (empty: always)
    QString labelLayout;    // the operator's captions of this label layout; empty: none
    bool askOnExit = false; // "当前数据已更改，是否保存？" when leaving with changes
    bool buttonsBeside = false; // the save buttons in a column right of the fields
    QString loadTable;      // the table name of the load when not the view ("v_x a")
};

inline const QString RecordLoadFailedText = QStringLiteral("读取数据失败，不能保存！请关闭窗口后重试。");

// What an editor hands back after a save.
struct SavedRecord {
    MemTable row;           // the reloaded record (its current row)
    qint64 key = 0;         // the saved record's key
    bool modified = false;  // an update of an existing record; else a new one
};

// Insert or update, planned on the main thread from the fields.
struct SavePlan {
    bool update = false;
    bool unchanged = false;                            // nothing to send: the result is "no"
    QString fldname, fldcontent, condition, repeat;    // insert
    int billflag = 0, billid = 0, referbillid = 0;     // insert: 1 the server numbers the record
    QString setList, checkid, checkfld, rowCondition;  // update
    QString reloadView;     // where the saved row is read back; empty: the spec's view
    // A save of its own (a master with detail rows in one request): runs on
    // the worker in place of the insert or update, returns the server's
    // result ("" saved) and fills the reloaded record and, for an insert,
    // the new key. Built on the main thread from copies only.
    std::function<QString(HttpClient &client, MemTable &reloaded, int *newId)> send;
};

// The required-field text: caption + "不能为空，请重新输入！" ("标题" gives
// "标题不能为空，请重新输入！"; a trailing "：" of the caption is dropped).
QString requiredFieldText(const QString &caption);

class RecordEditor : public FormWindow {
    Q_OBJECT
public:
    RecordEditor(const EditorSpec &spec, QWidget *owner);

    // Set by the opener before showing (ListWindow::prepareEditor does).
    int IsModify = 0;
    qint64 RecordId = 0;
    // Set by the buttons: 0 save and new, 1 insert and close, 2 update and close.
    int SaveMode = 0;
    // A name the opener offers the first new record (a lookup's typed text);
    // clearForNew uses it, then it is cleared.
    QString TypedName;

    MemTable FDM_Edit1;     // the record as last read from the server
    HttpClient NHP_Edit1;

    QPushButton *BitBtn1;   // 保存新增(&S)
    QPushButton *BitBtn2;   // 保存退出(&A)
    QPushButton *BitBtn3;   // 取消退出(&C)

    void LoadRecord();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    // 取消退出, Esc and the title bar's cross.
    void reject() override;

    // The record opened to modify did not load: nothing can be saved.
    bool loadFailed() const { return m_loadFailed; }
    const EditorSpec &spec() const { return m_spec; }

Q_SIGNALS:
    void loadFinished();
    // After every save, with the server's result ("" saved, "no" nothing to
    // save, else the refusal).
    void saveFinished(const QString &result);
    // After every save that stored something.
    void recordSaved(const forms::SavedRecord &saved);

protected:
    // The fields, laid out into `root` above the button row (built on the
    // first show).
    virtual void buildFields(QVBoxLayout *root) = 0;
    // A new record: the fields emptied or preset.
    virtual void clearForNew() = 0;
    // A loaded record: the fields from FDM_Edit1.
    virtual void fillFromRecord() = 0;
    // Checks in order; the first failure shows its text, focuses its field
    // and returns false.
    virtual bool validate() = 0;
    // Throws (std::exception) when the fields cannot make a request.
    virtual SavePlan planSave(const QString &now) = 0;
    // The field that takes the focus after a load and a save.
    virtual QWidget *firstField() { return nullptr; }
    // Focus order of Enter: the widget after `from`, null to let Enter
    // through. By default the chain's order (chainOnEnter), which skips
    // fields that cannot take input.
    virtual QWidget *nextOnEnter(QWidget *from);
    // Whether the fields differ from what was loaded (asked on exit).
    virtual bool hasChanges() { return false; }

    // The empty-field check: false (message shown, field focused) when
    // `text` is empty.
    bool require(QWidget *field, const QString &text, const QString &message);
    // The same with the standard text of the caption.
    bool requireField(QWidget *field, const QString &text, const QString &caption);

    // "保存新增" or else "保存退出" when enabled, else "取消退出" (where Enter
    // in the last field goes).
    QPushButton *firstEnabledSaveButton() const;

    void showEvent(QShowEvent *event) override;
    // A close request while a save runs is refused: the saved row must still
    // reach the opener.
    void closeEvent(QCloseEvent *event) override;
    // Fields that watch the editor itself take the same Enter chain.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The first show: rights, labels, then the record loads.
    void FormShow() override;
    void buildUi();

private:
    void save();
    void showRecord();
    void resetForNew();
    void afterSave(const QString &result, MemTable &reloaded, qint64 newId);
    void focusFirst();
    bool confirmLeave();

    EditorSpec m_spec;
    bool m_built = false;
    bool m_leaving = false;
    bool m_loadFailed = false;
    bool m_saving = false;
};

} // namespace forms

Q_DECLARE_METATYPE(forms::SavedRecord)
