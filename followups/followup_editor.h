#pragma once
// The road the five follow-up editors share (receipts and payments,
// invoices, plan entries, execution records, custom reminders), on the
// record editor base: the caller's members, the number, date and update line
// every record has, the label column of the fields, the lookups, Enter
// order, the empty-number test of an update, the insert and SET lists'
// common head and tail, the reminder row re-read after an update opened from
// the reminder list (OpenContext 1), and the hand-back of a saved row with
// the key column the caller's row is found by.
//
// The hand-back (handedBack) is emitted only when the reload holds exactly
// the expected row; an empty or failed reload leaves the caller's row alone.
#include "followups/followup_rules.h"
#include "forms/record_editor.h"

#include <vector>

class LookupEdit;
class LookupPanel;
class DateBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

namespace followups {

class FollowupEditor : public forms::RecordEditor {
    Q_OBJECT
public:
    FollowupEditor(FollowupKind kind, int billType, QWidget *owner);

    // Set by the caller before showing.
    int PactId = 0;
    int BillType = 0;
    int OpenContext = 0;
    // Set by the editor: 1 after the first successful save.
    int Saved = 0;

    FollowupKind kind() const { return m_kind; }
    const FollowupKindInfo &info() const { return followupKindInfo(m_kind); }

    // "保存新增(&S)" hidden (every context but 0).
    void setSaveNewHidden(bool hidden);

    QWidget *GridPanel1 = nullptr;
    QLabel *Label30 = nullptr;          // the number's caption
    QLineEdit *Edit1 = nullptr;         // the number
    DateBox *DateTimePicker1 = nullptr;
    QLabel *LB_UpdateLog = nullptr;
    LookupPanel *PL_OneQuery = nullptr;
    LookupPanel *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1 = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

Q_SIGNALS:
    // A saved row for the caller: `keyField` of `saved.row` names the
    // caller's row it replaces (saved.modified) or a new row.
    void handedBack(const forms::SavedRecord &saved, const QString &keyField);

protected:
    // ---- building
    void buildFields(QVBoxLayout *root) override;
    // The editor's own rows, between the date and the update line.
    virtual void buildOwnRows() = 0;
    QLabel *addRow(const QString &caption, QWidget *field, int rowSpan = 1);
    // A row across both columns.
    void addWideRow(QWidget *w);
    LookupEdit *makeLookupEdit(const QString &hint);
    // A staff drop-down on "v_aa_stafflist"; `condition` read at each opening.
    void connectStaffLookup(LookupEdit *box, std::function<QString()> condition);
    void connectCodeLookup(LookupEdit *box, const QString &table, const QString &keyField);
    // The Enter order of the fields (the shared chain: fields that take no
    // input are skipped); the last one moves to the first usable save button.
    void setEnterOrder(const std::vector<QWidget *> &order);
    // The chain's order, except that Enter inside a multi-line box is a line
    // break.
    QWidget *nextOnEnter(QWidget *from) override;
    QPushButton *firstUsableButton() const;
    // Red and bold: the main field and its caption.
    static void markMain(QWidget *w);

    // ---- showing
    void showCommonNew();
    void showCommonRecord();
    QString loadedText(const QString &field);
    qint64 loadedId(const QString &field);
    std::optional<Decimal> loadedAmount(const QString &field);
    bool loadedFlag(const QString &field);
    void pickFromLoaded(LookupEdit *box, const QString &idField, const QString &nameField);

    // ---- saving
    // The number test of an update, then the editor's own checks.
    bool validate() override;
    virtual bool validateOwn() { return true; }
    int side() const { return info().sided ? BillType : 0; }
    // billsource, billdate, opid, billtype
    InsertLists insertHead() const;
    // pactid, opdate, updatetime, updateopid, tablecode; the plan of the insert
    forms::SavePlan finishInsert(InsertLists &lists, const QString &now) const;
    // billdate, tablecode
    SetList setHead();
    // The audit entries and the plan of the update; opened from the reminder
    // list, the reminder row is read back in place of the view's row.
    forms::SavePlan finishUpdate(SetList &set, const QString &now);
    // Where a save goes in the caller's grid.
    virtual HandBackTarget handBackTarget(const forms::SavedRecord &saved) const;

private:
    void onSaved(const forms::SavedRecord &saved);

    FollowupKind m_kind;
    QGridLayout *m_grid = nullptr;
    int m_row = 0;
};

// The reminder row of a record (the reminder list's own columns).
bool ReadReminderRow(MemTable &into, HttpClient &client, int reportFlag, const QString &keyField, qint64 key);

} // namespace followups
