#pragma once
// The rules of the follow-up records (receipts and payments, invoices, plan
// entries, execution records, custom reminders) that need no window: the
// insert and SET lists the editors send, the year and month of a plan date,
// where a receipt's save is handed back, and the batch plan generator's
// periods.
#include "platform/data/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace followups {

// The five record kinds and what differs between them.
enum class FollowupKind { Charge, Invoice, Project, Exec, DefineWarn };

struct FollowupKindInfo {
    QString table;        // "aa_pactcharge"
    QString view;         // "v_aa_pactchargelist"
    QString keyField;     // "pactchargeid"
    QString caption[2];   // by side (BillType 0 / 1)
    QString addRight[2];
    QString editRight[2];
    QString labelLayout[2];
    int billKind = 0;     // BillKind of side 0; side 1 is the next one
    int reminderFlag = 0; // report flag of the reminder row (0: not in a reminder)
    bool sided = true;    // execution records and reminders have no side
};
const FollowupKindInfo &followupKindInfo(FollowupKind kind);
// The bill kind ("billid") a server-numbered record of the kind and side gets.
int followupBillKind(FollowupKind kind, int billType);

// The column and value lists of an insert, built side by side in the order
// the entries are added.
class InsertLists {
public:
    // Always sent; `value` is SQL text already.
    void always(const QString &column, const QString &value);
    // An id only when one is chosen (not 0).
    void id(const QString &column, int id);
    // A text only when it is not empty, quoted.
    void text(const QString &column, const QString &text);
    // A text always, quoted (also empty).
    void textAlways(const QString &column, const QString &text);
    // The trailing number: with an empty number the column alone, and the
    // server numbers the record. Returns the billflag (1 numbered, 0 not).
    int number(const QString &number);

    QString columns() const { return m_columns.join(QLatin1Char(',')); }
    QString values() const { return m_values.join(QLatin1Char(',')); }

private:
    QStringList m_columns;
    QStringList m_values;
};

// The SET list of an update: an entry only for what differs from the record
// as loaded, then the audit entries.
class SetList {
public:
    void date(const QString &column, const QString &stored, const QDate &typed);
    void text(const QString &column, const QString &stored, const QString &typed);
    // Ids: NULL when the drop-down is empty.
    void id(const QString &column, qint64 stored, int tag);
    void amount(const QString &column, const std::optional<Decimal> &stored, const Decimal &typed);
    void flag(const QString &column, bool stored, bool checked);
    // Adds "updatetime" and "updateopid" and returns the list.
    QString finish(const QString &now, int opId);
    bool has(const QString &column) const;

private:
    QStringList m_items;
    QStringList m_columns;
};

// The duplicate test of an update: the new number when it changed, else a
// condition no row meets (key + "<0").
QString updateCheckField(const QString &keyField, bool numberChanged, const QString &number);
// The duplicate test of an insert: "tablecode='…'" (also for an empty number).
QString insertCondition(const QString &number);

// A negative or unreadable amount becomes 0.
Decimal clampAmount(const std::optional<Decimal> &amount);

// The plan year "yyyy" and month "mm" of a date.
QString planYear(const QDate &date);
QString planMonth(const QDate &date);

// Where a receipt or payment hands its save back: the row of the caller's
// grid it replaces (its key column and key) or a new row (append).
struct HandBackTarget {
    QString keyField;
    qint64 key = 0;
    bool replace = false;  // the caller's focused row is replaced
};
// OpenContext 0 hands back the saved receipt itself; 1 and 3 the linked
// invoice, 2 and 4 the linked plan entry.
HandBackTarget chargeHandBack(int openContext, bool modified, qint64 savedKey, int linkInvoiceId, int linkProjectId);

// How the linked row of a receipt opened in context 1 to 4 is read (before
// the save for its defaults, after it for the caller's row).
struct LinkedRowRead {
    bool report = false;  // true: "RE_Report/" with reportFlag, else the view
    int reportFlag = 0;
    QString view;         // "v_aa_pactinvoicelist a"
    QString keyField;     // "pactinvoiceid"
    qint64 key = 0;
};
std::optional<LinkedRowRead> linkedRowAfterSave(int openContext, int linkInvoiceId, int linkProjectId);
// The view read of the linked row at opening (contexts 1 to 4).
std::optional<LinkedRowRead> linkedRowAtOpening(int openContext, int linkInvoiceId, int linkProjectId);

// ---- the batch plan generator

enum PeriodKind { PeriodDay = 0, PeriodMonth = 1, PeriodQuarter = 2, PeriodYear = 3 };

struct PlanInputs {
    std::optional<Decimal> total;   // 计划总额
    std::optional<double> count;    // 计划期数
    std::optional<double> interval; // 计划间隔
};
// Out-of-range inputs replaced: total below 0 → 0, count ≤ 0 → 3, interval
// ≤ 0 → 1; an unreadable value counts as out of range.
struct CorrectedInputs {
    Decimal total;
    int count = 3;      // whole periods, at least 1
    int interval = 1;   // whole units, at least 1
};
CorrectedInputs CorrectInputs(const PlanInputs &inputs);

// Date of period i counted from the start (never from the previous period).
QString PeriodDate(int i, const QDate &start, int periodKind, int interval);

struct GeneratedPlan {
    Decimal periodAmount;              // the regular amount (whole)
    QStringList dates;                 // "yyyy-mm-dd"
    std::vector<Decimal> amounts;      // the last one takes the rest
};
GeneratedPlan GeneratePlan(const CorrectedInputs &inputs, const QDate &start, int periodKind);

// The "总金额/已/待" line: contract amount, amount done and the plan total,
// each through the amount picture (a text that is no number stays as it is).
QString planTotalsText(const QString &amount, const QString &done, const std::optional<Decimal> &planned,
                       const QString &picture);

// The preview text of 预览明细.
QString planPreviewText(const GeneratedPlan &plan);

// Remark of period i (from 0): note + "(第" + (i + 1) + "期)".
QString periodRemark(const QString &note, int i);

} // namespace followups
