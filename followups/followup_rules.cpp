/*
 * Holds the fixed facts of each follow-up kind and the calculations the editors build on, without
 * touching a widget or the server. An insert collects columns and values in InsertLists, an update
 * collects only changed columns in SetList, and both yield SQL text for the save plan. The
 * hand-back and linked-row functions choose, by opening context, which row the caller gets back
 * and how it is read. For a batch of plan entries CorrectInputs comes first, GeneratePlan turns
 * its result into dates and amounts, and planPreviewText shows them.
 */
#include "followups/followup_rules.h"

#include "core/date_utils.h"
#include "core/number_utils.h"
#include "core/right_codes.h"
#include "core/sql_text.h"
#include "platform/grid/number_format.h"

#include <cmath>

namespace followups {

namespace {

FollowupKindInfo makeKind(const char *table, const char *view, const char *key, QStringList captions,
                          QStringList add, QStringList edit, QStringList layouts, int billKind, int reminderFlag,
                          bool sided)
{
    FollowupKindInfo k;
    k.table = QString::fromLatin1(table);
    k.view = QString::fromLatin1(view);
    k.keyField = QString::fromLatin1(key);
    for (int side = 0; side < 2; ++side) {
        // A kind without sides copies its single entry to both slots, so reading index 1 still
        // gives usable text. QStringList::value returns an empty string for a missing entry
        // instead of failing.
        const int i = sided ? side : 0;
        k.caption[side] = captions.value(i);
        k.addRight[side] = add.value(i);
        k.editRight[side] = edit.value(i);
        k.labelLayout[side] = layouts.value(i);
    }
    k.billKind = billKind;
    k.reminderFlag = reminderFlag;
    k.sided = sided;
    return k;
}

} // namespace

const FollowupKindInfo &followupKindInfo(FollowupKind kind)
{
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid. The enum value is the index, so the rows must stand in enumerator order.
    static const FollowupKindInfo kinds[] = {
        makeKind("aa_pactcharge", "v_aa_pactchargelist", "pactchargeid", {"收款单", "付款单"},
                 {Rights::ReceiptAdd, Rights::PaymentAdd}, {Rights::ReceiptModify, Rights::PaymentModify},
                 {"合同目录收款单明细", "合同目录付款单明细"}, 7, 0, true),
        makeKind("aa_pactinvoice", "v_aa_pactinvoicelist", "pactinvoiceid", {"收款发票", "付款发票"},
                 {Rights::ReceiptInvoiceAdd, Rights::PaymentInvoiceAdd},
                 {Rights::ReceiptInvoiceModify, Rights::PaymentInvoiceModify}, {"合同目录收款发票明细", "合同目录付款发票明细"},
                 5, 2, true),
        makeKind("aa_pactproject", "v_aa_pactprojectlist", "pactprojectid", {"收款计划", "付款计划"},
                 {Rights::ReceiptPlanAdd, Rights::PaymentPlanAdd}, {Rights::ReceiptPlanModify, Rights::PaymentPlanModify},
                 {"合同目录收款计划明细", "合同目录付款计划明细"}, 12, 7, true),
        makeKind("aa_pactexec", "v_aa_pactexeclist", "pactexecid", {"合同执行情况"}, {Rights::PactExecAdd},
                 {Rights::PactExecModify}, {"合同目录执行情况明细"}, 9, 8, false),
        makeKind("aa_pactdefinewarn", "v_aa_pactdefinewarnlist", "pactdefinewarnid", {"合同自定义提醒"},
                 {Rights::PactReminderAdd}, {Rights::PactReminderModify}, {"合同目录自定义提醒明细"}, 10, 4, false),
    };
    return kinds[int(kind)];
}

int followupBillKind(FollowupKind kind, int billType)
{
    const FollowupKindInfo &k = followupKindInfo(kind);
    // Side 1 of a sided kind takes the next number: a receipt is 7 and a payment 8, a plan entry
    // 12 or 13. An execution record stays 9 even if bill type 1 is passed.
    return k.billKind + (k.sided && billType == 1 ? 1 : 0);
}

// ---- InsertLists

void InsertLists::always(const QString &column, const QString &value)
{
    // The value must already be SQL text, as it is stored unquoted and unchecked. Columns and
    // values are matched by position, so they have to grow together.
    m_columns << column;
    m_values << value;
}

void InsertLists::id(const QString &column, int id)
{
    // 0 means nothing was picked; the column is left out and the database decides its content.
    if (id != 0)
        always(column, SqlNumber(qint64(id)));
}

void InsertLists::text(const QString &column, const QString &text)
{
    if (!text.isEmpty())
        always(column, SqlText(text));
}

void InsertLists::textAlways(const QString &column, const QString &text)
{
    always(column, SqlText(text));
}

// Returns 1 when the number is blank and 0 when it was typed; finishInsert passes this on as
// billflag. The column is added in both cases but the value only for a typed number, so with ten
// columns before it a blank number leaves eleven columns and ten values.
int InsertLists::number(const QString &number)
{
    m_columns << QStringLiteral("tablecode");
    if (number.isEmpty())
        return 1;
    m_values << SqlText(number);
    return 0;
}

// ---- SetList

void SetList::date(const QString &column, const QString &stored, const QDate &typed)
{
    const QString t = typed.toString(QStringLiteral("yyyy-MM-dd"));
    // Only the date part counts: a stored 2024-03-05 00:00:00 equals a typed 2024-03-05 and writes
    // nothing.
    if (stored.left(10) != t) {
        m_items << column + QLatin1Char('=') + SqlText(t);
        m_columns << column;
    }
}

void SetList::text(const QString &column, const QString &stored, const QString &typed)
{
    if (stored != typed) {
        m_items << column + QLatin1Char('=') + SqlText(typed);
        m_columns << column;
    }
}

void SetList::id(const QString &column, qint64 stored, int tag)
{
    if (stored != qint64(tag)) {
        // Removing a pick is a change too: stored 12 and tag 0 give column=NULL, not column=0.
        m_items << column + QLatin1Char('=') + (tag == 0 ? SqlNull() : SqlNumber(qint64(tag)));
        m_columns << column;
    }
}

void SetList::amount(const QString &column, const std::optional<Decimal> &stored, const Decimal &typed)
{
    // A missing stored amount is written even if 0 was typed. Otherwise the plain texts are
    // compared, so no floating-point rounding enters the test.
    if (!stored || stored->toPlainString() != typed.toPlainString()) {
        m_items << column + QLatin1Char('=') + SqlNumber(typed);
        m_columns << column;
    }
}

void SetList::flag(const QString &column, bool stored, bool checked)
{
    if (stored != checked) {
        m_items << column + (checked ? QStringLiteral("=1") : QStringLiteral("=0"));
        m_columns << column;
    }
}

QString SetList::finish(const QString &now, int opId)
{
    // The audit entries go into a copy, so m_items stays as it was and a second call does not
    // double them. The result is never empty, even if no field changed, and has() still reports
    // only the columns that differ.
    QStringList all = m_items;
    all << QStringLiteral("updatetime=") + SqlText(now) << QStringLiteral("updateopid=") + SqlNumber(qint64(opId));
    return all.join(QLatin1Char(','));
}

bool SetList::has(const QString &column) const
{
    return m_columns.contains(column);
}

QString updateCheckField(const QString &keyField, bool numberChanged, const QString &number)
{
    // A changed number is looked up as for an insert. An unchanged one would match the record
    // itself, so a condition such as pactexecid<0 is used, which no positive key meets.
    return numberChanged ? insertCondition(number) : keyField + QStringLiteral("<0");
}

QString insertCondition(const QString &number)
{
    return QStringLiteral("tablecode=") + SqlText(number);
}

Decimal clampAmount(const std::optional<Decimal> &amount)
{
    // An absent or negative amount becomes 0: -250 gives 0, and 80 stays 80.
    if (!amount || amount->units < 0)
        return Decimal::fromInt(0);
    return *amount;
}

QString planYear(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy"));
}

QString planMonth(const QDate &date)
{
    // Two digits with a leading zero: March gives 03.
    return date.toString(QStringLiteral("MM"));
}

HandBackTarget chargeHandBack(int openContext, bool modified, qint64 savedKey, int linkInvoiceId, int linkProjectId)
{
    switch (openContext) {
    case 1:
    // Contexts 1 and 3 come from an invoice, 2 and 4 from a plan entry. The third value is true
    // although the charge is new, because the linked row is already in the caller's grid; savedKey
    // matters only in the default case.
    case 3: return {QStringLiteral("pactinvoiceid"), linkInvoiceId, true};
    case 2:
    case 4: return {QStringLiteral("pactprojectid"), linkProjectId, true};
    default: return {QStringLiteral("pactchargeid"), savedKey, modified};
    }
}

std::optional<LinkedRowRead> linkedRowAtOpening(int openContext, int linkInvoiceId, int linkProjectId)
{
    LinkedRowRead r;
    if (openContext == 1 || openContext == 3) {
        r.view = QStringLiteral("v_aa_pactinvoicelist a");
        r.keyField = QStringLiteral("pactinvoiceid");
        r.key = linkInvoiceId;
    } else if (openContext == 2 || openContext == 4) {
        r.view = QStringLiteral("v_aa_pactprojectlist a");
        r.keyField = QStringLiteral("pactprojectid");
        r.key = linkProjectId;
    } else {
        return std::nullopt;
    }
    // A missing link gives the same empty answer as a context without a linked row, so callers
    // need a single test.
    if (r.key <= 0)
        return std::nullopt;
    return r;
}

std::optional<LinkedRowRead> linkedRowAfterSave(int openContext, int linkInvoiceId, int linkProjectId)
{
    std::optional<LinkedRowRead> r = linkedRowAtOpening(openContext, linkInvoiceId, linkProjectId);
    if (r && openContext >= 3) {
        // the reminder list's own row shape
        r->report = true;
        // These must stay equal to the reminderFlag of the invoice and plan kinds in the table
        // above, or the row comes back in another list's shape.
        r->reportFlag = openContext == 3 ? 2 : 7;
    }
    return r;
}

// ---- the batch plan generator

CorrectedInputs CorrectInputs(const PlanInputs &inputs)
{
    CorrectedInputs c;
    c.total = inputs.total && inputs.total->units >= 0 ? *inputs.total : Decimal::fromInt(0);
    // The finite test comes first because converting NaN or infinity to int is undefined.
    // Fractions are cut off: 4.9 gives 4, while 0.9 becomes 0, falls out of the range 1 to 100000
    // and ends as the default 3. The interval is treated alike, with 1 as its default.
    const double count = inputs.count && std::isfinite(*inputs.count) ? std::trunc(*inputs.count) : 0;
    c.count = count >= 1 && count <= 100000 ? int(count) : 3;
    const double interval = inputs.interval && std::isfinite(*inputs.interval) ? std::trunc(*inputs.interval) : 0;
    c.interval = interval >= 1 && interval <= 100000 ? int(interval) : 1;
    return c;
}

QString PeriodDate(int i, const QDate &start, int periodKind, int interval)
{
    // Each date is counted from the start and not from the date before it, so an adjustment to one
    // does not carry into the next. For i = 2 and interval 3 the step k is 6: six days, six
    // months, 18 months or six years, by kind. An unknown kind gives an empty text.
    const int k = i * std::max(1, interval);
    switch (periodKind) {
    case PeriodDay: return AddMonthsText(0, k, start);
    case PeriodMonth: return AddMonthsText(1, k, start);
    case PeriodQuarter: return AddMonthsText(1, 3.0 * k, start);
    case PeriodYear: return AddMonthsText(1, 12.0 * k, start);
    default: return QString();
    }
}

GeneratedPlan GeneratePlan(const CorrectedInputs &inputs, const QDate &start, int periodKind)
{
    GeneratedPlan p;
    // With a single period the loop goes straight to the last-period branch, which then takes the
    // whole total.
    const int n = std::max(1, inputs.count);
    const double quotient = RoundAmount(0, inputs.total.toDouble() / n);
    // Whole units only: 1000 over 3 periods gives 333. A quotient that is not finite counts as 0,
    // which leaves the full total to the last period.
    const double whole = std::isfinite(quotient) ? std::floor(quotient) : 0;
    p.periodAmount = Decimal::fromInt(qint64(whole));
    const QString first = start.toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < n; ++i) {
        p.dates << (i == 0 ? first : PeriodDate(i, start, periodKind, inputs.interval));
        if (i < n - 1) {
            p.amounts.push_back(p.periodAmount);
        } else {
            // At the last period i equals the number of earlier ones, so 333 * 2 = 666 is taken
            // and 334 remains; the amounts thus add up to the total exactly. Scale 0 is right only
            // while periodAmount is made from a whole number.
            const Decimal taken(p.periodAmount.units * i, 0);
            p.amounts.push_back(inputs.total - taken);
        }
    }
    return p;
}

QString planTotalsText(const QString &amount, const QString &done, const std::optional<Decimal> &planned,
                       const QString &picture)
{
    const NumberPicture shown(picture);
    // A value that is empty or does not parse is shown as the raw text it came with. A parsed one
    // uses the picture, or its plain digits if the picture is empty or purely literal. A missing
    // planned sum leaves nothing after the second slash.
    const auto text = [&](const std::optional<Decimal> &v, const QString &raw) {
        if (!v)
            return raw;
        return shown.isEmpty() || shown.isLiteral() ? v->toPlainString() : shown.format(*v);
    };
    const QString a = amount.trimmed();
    const QString d = done.trimmed();
    return text(a.isEmpty() ? std::nullopt : Decimal::parse(a), amount) + u'/'
           + text(d.isEmpty() ? std::nullopt : Decimal::parse(d), done) + u'/' + text(planned, QString());
}

QString planPreviewText(const GeneratedPlan &plan)
{
    QString t = QStringLiteral("计划明细：\r\n");
    // Dates and amounts are read by the same index, so both lists must have equal length, as
    // GeneratePlan makes them.
    for (int i = 0; i < plan.dates.size(); ++i)
        t += QStringLiteral("第") + QString::number(i + 1) + QStringLiteral("期，计划日期：") + plan.dates[i]
             + QStringLiteral("，金额：") + plan.amounts[size_t(i)].toPlainString() + QStringLiteral("\r\n");
    return t;
}

QString periodRemark(const QString &note, int i)
{
    // The index starts at 0 and the shown period at 1, matching the preview: i = 0 appends (第1期).
    return note + QStringLiteral("(第") + QString::number(i + 1) + QStringLiteral("期)");
}

} // namespace followups
