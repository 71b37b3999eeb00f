/*
 * Defines each reminder by its number: a fixed table gives captions, rights and report settings,
 * and switches on the same number give the day setting and the SQL where text. ReminderCondition
 * joins that text with the data scope, while ReminderCellStyle works apart from the query, on
 * single cell values. A new kind needs its table row, a higher ReminderKindCount and a case in
 * both switches, because an unknown number falls back to the contract end reminder in all three
 * places.
 */
#include "shell/reminder_kinds.h"

#include "core/account_settings.h"
#include "core/data_colours.h"
#include "core/globals.h"
#include "core/right_codes.h"
#include "core/rights.h"

namespace {

// The braces fill ReminderKindInfo by position, so a field moved there has to move here too;
// neighbouring QString fields would swap without an error.
ReminderKindInfo info(int kind, const char16_t *caption, const char16_t *layout, int flag, const char16_t *sort,
                      const char16_t *group, QLatin1StringView browse, QLatin1StringView exportRight, const char16_t *pathWord)
{
    return {kind,
            QString::fromUtf16(caption),
            QString::fromUtf16(layout),
            flag,
            QString::fromUtf16(sort),
            QString::fromUtf16(group),
            QString(browse),
            QString(exportRight),
            QString::fromUtf16(pathWord)};
}

QString dateText(const QDate &d)
{
    return d.toString(ProcessDateFormat);
}

// "((datediff(d,convert(nvarchar,getdate(),23),X) between 0 and N)" + gap
// + "or (datediff(d,'T',X)<0))": from today up to N days ahead, or past.
QString aheadOrPast(const QString &column, int days, const QString &t, const QString &gap)
{
    // With N = 7, a date 7 days ahead gives 7 and matches, 8 does not, and yesterday gives -1 and
    // matches by the second test. The first test counts from the server's day, the second from the
    // client's T. The outer brackets keep the "or" inside the "and" chain that the callers put in
    // front.
    return QStringLiteral("((datediff(d,convert(nvarchar,getdate(),23),") + column + QStringLiteral(") between 0 and ")
        + QString::number(days) + u')' + gap + QStringLiteral("or (datediff(d,'") + t + QStringLiteral("',") + column
        + QStringLiteral(")<0))");
}

// Looks back where aheadOrPast looks ahead: the invoice date plus N days has to be today or
// earlier. With N = 30, an invoice 30 days old gives 0 and is listed; one 29 days old gives 1 and
// is not.
QString unsettledInvoices(int billType, int days, const QString &t)
{
    return QStringLiteral("b.useflag=0 and a.billstate=1 and (datediff(d,'") + t + QStringLiteral("',b.billdate+")
        + QString::number(days) + QStringLiteral(")<=0) and b.billtype=") + QString::number(billType)
        + QStringLiteral(" and b.by_wjamt<>0");
}

CellStyle style(std::optional<QColor> fg, std::optional<QColor> bg, bool bold)
{
    CellStyle s;
    s.foreground = fg;
    s.background = bg;
    s.bold = bold;
    return s;
}

} // namespace

const ReminderKindInfo &ReminderKindOf(int kind)
{
    // Rows are looked up by position, so row k has to carry kind k. Kinds 1 and 2 share report
    // flag 2, and 5 and 6 share 7; the billtype in their where text tells them apart.
    static const ReminderKindInfo kinds[ReminderKindCount] = {
        info(0, u"执行中合同到期提醒", u"合同截止提醒1", 5, u"a.enddate asc", u"enddate", Rights::PactEndWarnBrowse,
             Rights::PactEndWarnExport, u"查看合同截止提醒"),
        info(1, u"执行中合同收款发票提醒", u"合同收款发票提醒1", 2, u"b.billdate asc", u"tablecode",
             Rights::ReceiptInvoiceWarnBrowse, Rights::ReceiptInvoiceWarnExport, u"查看收款发票提醒"),
        info(2, u"执行中合同付款发票提醒", u"合同付款发票提醒1", 2, u"b.billdate asc", u"tablecode",
             Rights::PaymentInvoiceWarnBrowse, Rights::PaymentInvoiceWarnExport, u"查看付款发票提醒"),
        info(3, u"执行中合同自定义提醒", u"合同自定义提醒1", 4, u"b.billdate asc", u"tablecode", Rights::ReminderWarnBrowse,
             Rights::ReminderWarnExport, u"查看自定义提醒"),
        info(4, u"员工生日提醒", u"员工生日提醒1", 6, u"a.by_birthday asc", u"", Rights::StaffBrowse, Rights::StaffExport,
             u"员工目录"),
        info(5, u"执行中合同收款计划提醒", u"合同收款计划提醒1", 7, u"b.billdate asc", u"tablecode",
             Rights::ReceiptPlanWarnBrowse, Rights::ReceiptPlanWarnExport, u"查看收款计划提醒"),
        info(6, u"执行中合同付款计划提醒", u"合同付款计划提醒1", 7, u"b.billdate asc", u"tablecode",
             Rights::PaymentPlanWarnBrowse, Rights::PaymentPlanWarnExport, u"查看付款计划提醒"),
        info(7, u"执行中合同执行情况提醒", u"合同执行情况提醒1", 8, u"b.billdate asc", u"tablecode", Rights::PactExecWarnBrowse,
             Rights::PactExecWarnExport, u"查看执行情况提醒"),
        info(8, u"执行中合同质保到期提醒", u"合同质保到期提醒1", 5, u"a.warrantydate asc", u"warrantydate",
             Rights::WarrantyWarnBrowse, Rights::WarrantyWarnExport, u"查看合同质保到期提醒"),
    };
    return kinds[kind >= 0 && kind < ReminderKindCount ? kind : 0];
}

int ReminderDays(int kind)
{
    switch (kind) {
    case 1: return CfgSkfpDay;
    case 2: return CfgFkfpDay;
    case 3: return CfgZdytxDay;
    case 4: return CfgYgsrDay;
    case 5: return CfgSkjhDay;
    case 6: return CfgFkjhDay;
    case 7: return CfgZxqkDay;
    case 8: return CfgZbdqDay;
    default: return CfgHtjzDay;
    }
}

QString ReminderWhere(int kind, const QDate &today)
{
    const QString t = dateText(today);
    const int n = ReminderDays(kind);
    switch (kind) {
    case 1:
        return unsettledInvoices(0, n, t);
    case 2:
        return unsettledInvoices(1, n, t);
    case 3:
    case 7:
        return QStringLiteral("b.useflag=0 and a.billstate=1 and ")
            + aheadOrPast(QStringLiteral("b.billdate"), n, t, QStringLiteral(" "));
    // The birthday is moved into the year of T and, separately, into the year of E, because the
    // window can cross the new year. With T late in December and E early in January, a January
    // birthday in T's year lies long before T, but in E's year it falls inside. Within one year
    // both tests are the same.
    case 4: {
        const QString e = dateText(today.addDays(CfgYgsrDay));
        return QStringLiteral("a.birthday is not null and a.useflag=0 and (dateadd(year,datediff(year,birthday,'") + t
            + QStringLiteral("'),birthday) between '") + t + QStringLiteral("' and '") + e
            + QStringLiteral("' or dateadd(year,datediff(year,birthday,'") + e + QStringLiteral("'),birthday) between '")
            + t + QStringLiteral("' and '") + e + QStringLiteral("')");
    }
    case 5:
    case 6:
        return QStringLiteral("b.useflag=0 and b.billtype=") + QString::number(kind == 5 ? 0 : 1)
            + QStringLiteral(" and a.billstate=1 and ") + aheadOrPast(QStringLiteral("b.billdate"), n, t, QStringLiteral(" "));
    case 8:
        return QStringLiteral("a.billstate=1 and a.warrantyflag=0 and ")
            + aheadOrPast(QStringLiteral("a.warrantydate"), n, t, QStringLiteral("  "));
    default:
        return QStringLiteral("a.billstate=1 and ") + aheadOrPast(QStringLiteral("a.enddate"), n, t, QStringLiteral("  "));
    }
}

QString ReminderCondition(int kind, const QDate &today)
{
    const QString where = ReminderWhere(kind, today);
    // Kind 4 lists staff, so the contract scope stays off it. For the others nothing is put
    // between the two texts, so PactScopeCondition has to bring its own leading "and" or be empty.
    return kind == 4 ? where : where + PactScopeCondition();
}

std::optional<CellStyle> ReminderCellStyle(int kind, const QString &field, const QString &text)
{
    std::optional<CellStyle> out;
    // An empty cell holds no amount or state to point at.
    if (text.isEmpty())
        return out;
    auto apply = [&out](const CellStyle &s) {
        if (!out)
            out = s;
        else
            out->merge(s);
    };
    // Just the exact text "0" counts as zero; "0.00" would take the non-zero branches.
    const bool zero = text == u"0";
    const bool contractKinds = kind == 0 || kind == 3 || kind == 7 || kind == 8;
    const QColor white(DataColour::OnHighlight);
    if (field == u"balancetype")
        apply(style(text == u"0" ? DataColour::ReceivingSide : DataColour::PayingSide, std::nullopt, true));
    if (field == u"billstate") {
        if (text == u"0")
            apply(style(DataColour::StateNotStarted, std::nullopt, true));
        else if (text == u"1")
            apply(style(DataColour::StateRunning, std::nullopt, true));
        else if (text == u"2")
            apply(style(DataColour::StateStopped, std::nullopt, true));
    }
    if (field == u"pactflag" && text == u"1")
        apply(style(DataColour::SubContract, std::nullopt, true));
    if (field == u"by_totalfilecnt" && !zero)
        apply(style(DataColour::NonZeroCount, std::nullopt, true));
    if (field == u"amt" && !zero)
        apply(style(DataColour::Amount, std::nullopt, true));
    if (contractKinds && !zero) {
        if (field == u"by_t_wskamt")
            apply(style(white, Session().HighlightColor1, true));
        else if (field == u"by_t_wskrate")
            apply(style(Session().HighlightColor1, std::nullopt, true));
        else if (field == u"by_t_wfkamt")
            apply(style(white, Session().HighlightColor2, true));
        else if (field == u"by_t_wfkrate")
            apply(style(Session().HighlightColor2, std::nullopt, true));
    }
    // HighlightColor1 goes with the receiving kinds 1 and 5, HighlightColor2 with the paying kinds
    // 2 and 6.
    if (field == u"by_d_invoiceamt" && (kind == 1 || kind == 2) && !zero)
        apply(style(white, kind == 1 ? Session().HighlightColor1 : Session().HighlightColor2, true));
    if (field == u"by_d_amt" && (kind == 5 || kind == 6) && !zero)
        apply(style(white, kind == 5 ? Session().HighlightColor1 : Session().HighlightColor2, true));
    if (field == u"by_d_wjamt" && !zero)
        apply(style(DataColour::Amount, std::nullopt, true));
    // Matches by parts of the name, so by_t_wskamt and the fuserdef columns are caught too. Codes
    // such as billstate "0" do not match and keep the colour of their state.
    if (zero
        && (field.contains(u"amt") || field.contains(u"by_t_") || field.contains(u"rate") || field.contains(u"fuserdef")
            || field == u"by_totalfilecnt"))
        apply(CellStyle{DataColour::Zero, std::nullopt, std::nullopt});
    return out;
}
