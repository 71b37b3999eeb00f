/*
 * Maps a cell's field name and text to the font colour, weight and background it gets.
 * PactDetailCellStyle picks the rule set by tab page; the master grid and the sub-contract tab
 * share contractRules, each with its own ContractFields. Most rule sets merge their matches into
 * an empty CellStyle, and nonEmpty turns a style that sets nothing into nullopt. Besides the
 * arguments, the highlight colours of Session() shape the result.
 */
#include "contracts/pact_colors.h"

#include "core/data_colours.h"
#include "core/globals.h"

using namespace DataColour;

namespace {

CellStyle boldIn(const QColor &c)
{
    CellStyle s;
    s.foreground = c;
    s.bold = true;
    return s;
}

CellStyle whiteOn(const QColor &background)
{
    CellStyle s = boldIn(OnHighlight);
    s.background = background;
    return s;
}

CellStyle greyText()
{
    CellStyle s;
    s.foreground = Zero;
    return s;
}

std::optional<CellStyle> nonEmpty(const CellStyle &s)
{
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

bool isZero(const QString &v)
{
    // Compares text, so "0.00" and an empty value count as non-zero; values must come in the
    // grid's comparison form.
    return v == u"0";
}

// Rules 1, 2 and 4 to 11 of the master grid over the field names given
// (plain or "by_" copies); the approval rule only for the master.
struct ContractFields {
    // Filled by position below: a name inserted or moved here shifts the later ones in both
    // tables.
    QString balancetype, billstate, pactflag, amt, wskamt, wskrate, wfkamt, wfkrate;
    bool passState = false;
    bool userNumbersGrey = false;
};

CellStyle contractRules(const ContractFields &f, const QString &field, const QString &v)
{
    CellStyle s;
    // A two-way choice: any value but "0" takes the paying colour.
    if (field == f.balancetype)
        s.merge(boldIn(v == u"0" ? ReceivingSide : PayingSide));
    if (field == f.billstate) {
        if (v == u"0")
            s.merge(boldIn(StateNotStarted));
        else if (v == u"1")
            s.merge(boldIn(StateRunning));
        else if (v == u"2")
            s.merge(boldIn(StateStopped));
    }
    if (f.passState && field == u"pass_state") {
        if (v == u"0")
            s.merge(boldIn(PassNotSubmitted));
        else if (v == u"1")
            s.merge(boldIn(PassSubmitted));
        else if (v == u"2")
            s.merge(boldIn(PassApproved));
        else if (v == u"3")
            s.merge(boldIn(PassRefused));
    }
    if (field == f.pactflag && v == u"1")
        s.merge(boldIn(SubContract));
    if (field == u"by_totalfilecnt" && !isZero(v))
        s.merge(boldIn(NonZeroCount));
    if (field == f.amt && !isZero(v))
        s.merge(boldIn(Amount));
    // The amount gets a filled cell, its rate only a coloured font, both in the same highlight
    // colour.
    if (field == f.wskamt && !isZero(v))
        s.merge(whiteOn(Session().HighlightColor1));
    if (field == f.wskrate && !isZero(v))
        s.merge(boldIn(Session().HighlightColor1));
    if (field == f.wfkamt && !isZero(v))
        s.merge(whiteOn(Session().HighlightColor2));
    if (field == f.wfkrate && !isZero(v))
        s.merge(boldIn(Session().HighlightColor2));
    // The substring tests also catch fields that have no colour rule of their own. The master's
    // amt with "0" skips its Amount rule above and turns grey here; with "500" it is the other way
    // round.
    const bool numeric = field.contains(u"amt") || field.contains(u"by_t_") || field.contains(u"rate")
        || (f.userNumbersGrey && field.contains(u"fuserdef")) || field == u"by_totalfilecnt";
    if (numeric && isZero(v))
        s.merge(greyText());
    return s;
}

} // namespace

std::optional<CellStyle> PactMasterCellStyle(const QString &field, const QString &value, bool archived,
                                             const QColor &buttonFace)
{
    static const ContractFields f{QStringLiteral("balancetype"), QStringLiteral("billstate"),
                                  QStringLiteral("pactflag"),    QStringLiteral("amt"),
                                  QStringLiteral("by_t_wskamt"), QStringLiteral("by_t_wskrate"),
                                  QStringLiteral("by_t_wfkamt"), QStringLiteral("by_t_wfkrate"),
                                  true,                          true};
    CellStyle s = contractRules(f, field, value);
    // Only the background is set, so this merge brings no font colour or weight of its own.
    if (archived) {
        CellStyle a;
        a.background = buttonFace;
        s.merge(a);
    }
    return nonEmpty(s);
}

std::optional<CellStyle> PactSubContractCellStyle(const QString &field, const QString &value)
{
    // The by_t_ names are the same as in the master's table. With both flags false, pass_state
    // gets no colour and a zero in a fuserdef field is not greyed.
    static const ContractFields f{QStringLiteral("by_balancetype"), QStringLiteral("by_billstate"),
                                  QStringLiteral("by_pactflag"),    QStringLiteral("by_amt"),
                                  QStringLiteral("by_t_wskamt"),    QStringLiteral("by_t_wskrate"),
                                  QStringLiteral("by_t_wfkamt"),    QStringLiteral("by_t_wfkrate"),
                                  false,                            false};
    return nonEmpty(contractRules(f, field, value));
}

std::optional<CellStyle> PactMoneyCellStyle(const QString &field, const QString &value, bool paying, bool invoice,
                                            bool hasOpenAmount)
{
    CellStyle s;
    // For a paying invoice, invoiceamt "500" is white on HighlightColor2 and "0" is grey. A
    // non-zero amt there gets no style, as the highlight follows amountField.
    const QString amountField = invoice ? QStringLiteral("invoiceamt") : QStringLiteral("amt");
    if (field == amountField && !isZero(value))
        s.merge(whiteOn(paying ? Session().HighlightColor2 : Session().HighlightColor1));
    if (hasOpenAmount && field == u"by_wjamt" && !isZero(value))
        s.merge(boldIn(Amount));
    if (field.contains(u"amt") && isZero(value))
        s.merge(greyText());
    return nonEmpty(s);
}

std::optional<CellStyle> PactDatedRecordCellStyle(const QString &field, const QString &value)
{
    // Depends on the column alone; the value is not looked at.
    if (field == u"billdate")
        return boldIn(Amount);
    return std::nullopt;
}

std::optional<CellStyle> PactGoodsCellStyle(const QString &field, const QString &value)
{
    CellStyle s;
    if (field == u"amt" && !isZero(value))
        s.merge(boldIn(Amount));
    // Quantities and the price have only this rule, so a non-zero one ends as nullopt and keeps
    // the grid's look.
    if ((field == u"qty" || field == u"by_referqty" || field == u"price" || field == u"amt") && isZero(value))
        s.merge(greyText());
    return nonEmpty(s);
}

std::optional<CellStyle> PactSaleCellStyle(const QString &field, const QString &value)
{
    CellStyle s;
    if ((field == u"billdate" || field == u"totalamt") && !isZero(value))
        s.merge(boldIn(Amount));
    if ((field == u"totalqty" || field == u"totalamt") && isZero(value))
        s.merge(greyText());
    return nonEmpty(s);
}

std::optional<CellStyle> PactDetailCellStyle(int page, const QString &field, const QString &value)
{
    // Page numbers must match the order of PactTabCommandList. The three switches are paying,
    // invoice and hasOpenAmount: pages 3 to 5 repeat 0 to 2 with paying set, and only pages 0 and
    // 3 go without the by_wjamt rule.
    switch (page) {
    case 0: return PactMoneyCellStyle(field, value, false, false, false);   // 收款单
    case 1: return PactMoneyCellStyle(field, value, false, true, true);     // 收款发票
    case 2: return PactMoneyCellStyle(field, value, false, false, true);    // 收款计划
    case 3: return PactMoneyCellStyle(field, value, true, false, false);    // 付款单
    case 4: return PactMoneyCellStyle(field, value, true, true, true);      // 付款发票
    case 5: return PactMoneyCellStyle(field, value, true, false, true);     // 付款计划
    case 6:
    case 7: return PactDatedRecordCellStyle(field, value);
    case 8: return PactGoodsCellStyle(field, value);
    case 9: return PactSaleCellStyle(field, value);
    case 10: return PactSubContractCellStyle(field, value);
    default: return std::nullopt;
    }
}
