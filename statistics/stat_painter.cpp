/*
 * Chooses a cell's style from its field name and its value as text. Each window's function starts
 * with an empty CellStyle, applies the contract rules, then its own highlights for non-zero
 * values, and last the grey for zeros. A cell that no rule touched yields nullopt instead of an
 * empty style.
 */
#include "statistics/stat_painter.h"

#include "core/data_colours.h"
#include "core/globals.h"

namespace stats {

namespace {

bool is(const QString &field, QStringView name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

// Compares text, not numbers: only "0" is zero, while "0.00" and an empty string count as
// non-zero.
bool zero(const QString &value)
{
    return value == QLatin1String("0");
}

void font(CellStyle &s, const QColor &c)
{
    s.foreground = c;
    s.bold = true;
}

void highlight(CellStyle &s, const QColor &back)
{
    s.foreground = DataColour::OnHighlight;
    s.bold = true;
    s.background = back;
}

// Mode 0 takes the first highlight colour of the session, any other mode the second.
QColor sideColour(int mode)
{
    return mode == 0 ? Session().HighlightColor1 : Session().HighlightColor2;
}

std::optional<CellStyle> result(const CellStyle &s)
{
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

} // namespace

// Any balancetype other than "0" counts as the paying side. A billstate outside 0 to 2 gets no
// style.
void ContractBaseRules(const QString &field, const QString &value, CellStyle &s)
{
    if (is(field, u"balancetype"))
        font(s, zero(value) ? DataColour::ReceivingSide : DataColour::PayingSide);
    if (is(field, u"billstate")) {
        if (value == QLatin1String("0"))
            font(s, DataColour::StateNotStarted);
        else if (value == QLatin1String("1"))
            font(s, DataColour::StateRunning);
        else if (value == QLatin1String("2"))
            font(s, DataColour::StateStopped);
    }
    if (is(field, u"pactflag") && value == QLatin1String("1"))
        font(s, DataColour::SubContract);
    if (is(field, u"by_totalfilecnt") && !zero(value))
        font(s, DataColour::NonZeroCount);
    if (is(field, u"amt") && !zero(value))
        font(s, DataColour::Amount);
}

// Matches parts of names, so "by_d_amt" and "by_t_wskrate" both qualify. Only the foreground
// changes; bold and background stay as earlier rules left them.
void ZeroGreyRule(const QString &field, const QString &value, CellStyle &s)
{
    if (!zero(value))
        return;
    const QString f = field.toLower();
    if (f.contains(QLatin1String("amt")) || f.contains(QLatin1String("by_t_")) || f.contains(QLatin1String("rate"))
        || f.contains(QLatin1String("fuserdef")) || f == QLatin1String("by_totalfilecnt"))
        s.foreground = DataColour::Zero;
}

// Shows both sides in one grid, so the colours follow the field and not a mode. A by_t_wskamt of
// "1500" is highlighted, while "0" skips the block and turns grey.
std::optional<CellStyle> ContractDetailCellStyle(const QString &field, const QString &value)
{
    CellStyle s;
    ContractBaseRules(field, value, s);
    if (!zero(value)) {
        if (is(field, u"by_t_wskamt"))
            highlight(s, Session().HighlightColor1);
        if (is(field, u"by_t_wskrate"))
            font(s, Session().HighlightColor1);
        if (is(field, u"by_t_wfkamt"))
            highlight(s, Session().HighlightColor2);
        if (is(field, u"by_t_wfkrate"))
            font(s, Session().HighlightColor2);
    }
    ZeroGreyRule(field, value, s);
    return result(s);
}

namespace {

// The record windows: the record's amount on the side's highlight, its open
// part (when it has one) red bold.
std::optional<CellStyle> recordCellStyle(const QString &field, const QString &value, int mode, QStringView amount,
                                         QStringView open)
{
    CellStyle s;
    ContractBaseRules(field, value, s);
    if (!zero(value)) {
        if (is(field, amount))
            highlight(s, sideColour(mode));
        // The emptiness test keeps an empty field name from matching when a window passes no open
        // part, as ChargeCellStyle does.
        if (!open.isEmpty() && is(field, open))
            font(s, DataColour::Amount);
    }
    ZeroGreyRule(field, value, s);
    return result(s);
}

} // namespace

std::optional<CellStyle> ChargeCellStyle(const QString &field, const QString &value, int mode)
{
    return recordCellStyle(field, value, mode, u"by_d_amt", {});
}

std::optional<CellStyle> InvoiceCellStyle(const QString &field, const QString &value, int mode)
{
    return recordCellStyle(field, value, mode, u"by_d_invoiceamt", u"by_d_wjamt");
}

std::optional<CellStyle> PlanCellStyle(const QString &field, const QString &value, int mode)
{
    return recordCellStyle(field, value, mode, u"by_d_amt", u"by_d_wjamt");
}

} // namespace stats
