/*
 * Turns a stored table of column settings into the definition a grid is built from.
 * readGridLayoutRows first copies each record into a typed GridLayoutRow, with fallbacks for
 * absent or unusable values. buildGridDefinition then makes columns, bands and summaries from
 * those rows, as the build options direct, using the small code-to-enum functions in between. Row
 * order matters: it sets the column order and the indexes that summaries and grouping refer to.
 */
#include "grid_layout_row.h"

#include "platform/data/memtable.h"

#include <climits>

namespace {

// Accepts flags stored as text, Decimal or another type. Text may be true or false in either case,
// or a whole number: "2" is true, "0" is false, while blank text or "yes" gives the fallback.
bool variantFlag(const QVariant &v, bool fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return fallback;
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const int n = s.toInt(&ok);
        return ok ? n != 0 : fallback;
    }
    // Decimal is a custom type, so it is tested for zero here and does not reach QVariant's own
    // bool conversion.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return !v.value<Decimal>().isZero();
    return v.toBool();
}

// Tries a whole number first and then a fractional one cut toward zero, so the text "12.7" gives
// 12. Null and unreadable values give the fallback.
int variantInt(const QVariant &v, int fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    // A number past int's range (or nan) is no setting: the fallback, never a wrapped one.
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        const qint64 n = v.value<Decimal>().toInt();
        return n >= INT_MIN && n <= INT_MAX ? int(n) : fallback;
    }
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    // The bounds are open and one beyond int's range because the cast cuts the fraction:
    // 2147483647.9 still fits, 2147483648 does not. A nan fails both comparisons.
    return ok && d > double(INT_MIN) - 1 && d < double(INT_MAX) + 1 ? int(d) : fallback;
}

QString variantText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Gives one row per record, in table order. Columns are looked up by name once, before the loop,
// and may be missing from the table.
std::vector<GridLayoutRow> readGridLayoutRows(const MemTable &table)
{
    std::vector<GridLayoutRow> rows;
    const int n = table.recordCount();
    if (n == 0)
        return rows;
    auto col = [&](const char *name) { return table.findColumn(QString::fromLatin1(name)); };
    const int cStaffLv = col("stafflvcfgid"), cRecId = col("recid"), cStaff = col("staffid"),
              cGrid = col("gridname"), cTrue = col("s_truecolname"), cBy = col("s_bycolname"),
              cDCap = col("d_colcaption"), cMCap = col("m_colcaption"), cWidth = col("m_colwidth"),
              cNo = col("m_colno"), cShow = col("m_showflag"), cFixL = col("m_colfixleft"),
              cFixR = col("m_colfixright"), cProps = col("d_colproperties"), cRo = col("d_readonly"),
              cDec = col("d_decimalplaces"), cFmt = col("d_coldisplayformat"),
              cPopup = col("d_popupcontrolflag"), cFoot = col("d_footer"),
              cFootKind = col("d_totalfooterkind"), cFootPos = col("d_totalfooterposition"),
              cGFoot = col("d_groupfooter"), cGKind = col("d_groupfooterkind"),
              cGPos = col("d_groupfooterposition"), cBCap = col("b_colcaption"), cECap = col("e_colcaption");
    // A missing column yields an invalid QVariant, which the helpers turn into their fallback or
    // an empty text.
    auto val = [&](int r, int c) { return c < 0 ? QVariant() : table.value(r, c); };
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        GridLayoutRow g;
        g.stafflvcfgid = variantInt(val(r, cStaffLv), 0);
        g.recid = variantInt(val(r, cRecId), 0);
        g.staffid = variantInt(val(r, cStaff), 0);
        g.gridname = variantText(val(r, cGrid));
        g.s_truecolname = variantText(val(r, cTrue)).trimmed();
        g.s_bycolname = variantText(val(r, cBy)).trimmed();
        g.d_colcaption = variantText(val(r, cDCap));
        g.m_colcaption = variantText(val(r, cMCap));
        // The struct's own default serves as the fallback here, as it does for the decimal places
        // and the footer kinds, so it is defined in one place.
        g.m_colwidth = variantInt(val(r, cWidth), g.m_colwidth);
        g.m_colno = variantInt(val(r, cNo), 0);
        // A column is shown unless the table says otherwise; the other flags default to off.
        g.m_showflag = variantFlag(val(r, cShow), true);
        g.m_colfixleft = variantFlag(val(r, cFixL), false);
        g.m_colfixright = variantFlag(val(r, cFixR), false);
        g.d_colproperties = variantInt(val(r, cProps), 0);
        g.d_readonly = variantFlag(val(r, cRo), false);
        g.d_decimalplaces = variantInt(val(r, cDec), g.d_decimalplaces);
        g.d_coldisplayformat = variantText(val(r, cFmt));
        g.d_popupcontrolflag = variantInt(val(r, cPopup), 0);
        g.d_footer = variantFlag(val(r, cFoot), false);
        g.d_totalfooterkind = variantInt(val(r, cFootKind), g.d_totalfooterkind);
        g.d_totalfooterposition = variantInt(val(r, cFootPos), 0);
        g.d_groupfooter = variantFlag(val(r, cGFoot), false);
        g.d_groupfooterkind = variantInt(val(r, cGKind), g.d_groupfooterkind);
        g.d_groupfooterposition = variantInt(val(r, cGPos), 0);
        g.b_colcaption = variantText(val(r, cBCap));
        g.e_colcaption = variantText(val(r, cECap));
        rows.push_back(std::move(g));
    }
    return rows;
}

// The code is cast directly, so the values of GridEditorKind must keep matching the stored codes 0
// to 10. Other codes give nullopt, and the caller keeps the column's default editor.
std::optional<GridEditorKind> gridEditorKindOf(int code)
{
    if (code < 0 || code > 10)
        return std::nullopt;
    return GridEditorKind(code);
}

// The stored codes are mapped one by one, so the enum's order is free to change. Code 4 and
// unknown codes mean no summary.
GridSummaryKind gridSummaryKindOf(int code)
{
    switch (code) {
    case 0: return GridSummaryKind::Average;
    case 1: return GridSummaryKind::Count;
    case 2: return GridSummaryKind::Max;
    case 3: return GridSummaryKind::Min;
    case 5: return GridSummaryKind::Sum;
    default: return GridSummaryKind::None;
    }
}

GridSummaryPosition gridSummaryPositionOf(int code)
{
    return code == 1 ? GridSummaryPosition::Group : GridSummaryPosition::Footer;
}

// Sets up the bands first, then makes one column per row with its summaries, and last hides fixed
// bands that got no column.
GridDefinition buildGridDefinition(const std::vector<GridLayoutRow> &rows, const GridBuildOptions &o)
{
    GridDefinition def;
    using B = GridBuildOptions::Bands;
    def.banded = o.bands != B::None;
    if (o.bands == B::ThreeBands) {
        // This order fixes the band indexes used below: 0 is left, 1 the middle, 2 right.
        const GridFixedKind kinds[3] = {GridFixedKind::Left, GridFixedKind::None, GridFixedKind::Right};
        for (int i = 0; i < 3; ++i) {
            GridBand b;
            b.fixed = kinds[i];
            b.headerStyle = o.bandStyles[i];
            def.bands.push_back(b);
        }
    } else if (o.bands == B::OneFixedBand) {
        GridBand b;
        b.caption = o.fixedBandCaption;
        b.fixed = GridFixedKind::Left;
        b.headerStyle = o.bandStyles[0];
        def.bands.push_back(b);
    }

    // The displayFormat callback, when set, replaces the stored format for cells and summaries
    // alike.
    auto formatOf = [&](const GridLayoutRow &r) {
        return o.displayFormat ? o.displayFormat(r) : r.d_coldisplayformat;
    };

    for (size_t i = 0; i < rows.size(); ++i) {
        const GridLayoutRow &r = rows[i];
        if (o.skipEmptyFields && r.s_truecolname.isEmpty())
            continue;
        GridColumn c;
        c.field = r.s_truecolname;
        c.caption = r.m_colcaption;
        // A zero or negative stored width becomes 80.
        c.width = r.m_colwidth > 0 ? r.m_colwidth : 80;
        c.headerAlignment = Qt::AlignCenter;
        c.readOnly = r.d_readonly;
        c.popupFlag = r.d_popupcontrolflag;
        if (auto k = gridEditorKindOf(r.d_colproperties))
            c.editor = *k;
        if (c.editor == GridEditorKind::Memo)
            c.wrap = true;

        const bool fixLeft = r.m_colfixleft;
        // Left wins when a row is marked as fixed on both sides.
        const bool fixRight = !fixLeft && r.m_colfixright;
        if (o.bands == B::ThreeBands) {
            c.band = fixLeft ? 0 : fixRight ? 2 : 1;
            if (fixLeft || fixRight)
                c.headerStyle = o.fixedColumnHeaderStyle;
        } else if (o.bands == B::OneFixedBand) {
            // With one band, all columns go into it and the row's own fix flags are not used.
            c.band = 0;
        } else if (o.tableFixedColumns) {
            c.fixed = fixLeft ? GridFixedKind::Left : fixRight ? GridFixedKind::Right : GridFixedKind::None;
        }

        if (c.editor == GridEditorKind::ImageCombo && o.imageItems) {
            c.imageItems = o.imageItems(c.field);
            c.showDescription = true;
        }
        // Decimals and display format are passed on for currency columns only.
        if (c.editor == GridEditorKind::Currency) {
            c.decimals = r.d_decimalplaces;
            c.displayFormat = formatOf(r);
        }

        // The index the column will have once it is pushed at the end of the loop. It differs from
        // i after a skipped row: if row 0 is skipped, row 1 becomes column 0.
        const int colIndex = int(def.columns.size());
        bool hasSummary = false;
        if (o.grouping) {
            // Only the first column whose field matches, ignoring case, becomes the group column.
            if (!o.groupField.isEmpty() && def.groupColumns.empty()
                && c.field.compare(o.groupField, Qt::CaseInsensitive) == 0)
                def.groupColumns.push_back(colIndex);
            if (r.d_groupfooter) {
                GridSummaryItem s;
                s.column = colIndex;
                s.kind = gridSummaryKindOf(r.d_groupfooterkind);
                s.position = gridSummaryPositionOf(r.d_groupfooterposition);
                s.format = formatOf(r);
                def.groupSummaries.push_back(s);
                hasSummary = true;
            }
        }
        if (r.d_footer) {
            GridSummaryItem s;
            s.column = colIndex;
            // The summary can be taken over another field than the one its column shows; without a
            // name the item's field keeps its default.
            if (o.summaryOfByColumn && !r.s_bycolname.isEmpty())
                s.field = r.s_bycolname;
            s.kind = gridSummaryKindOf(r.d_totalfooterkind);
            s.position = gridSummaryPositionOf(r.d_totalfooterposition);
            s.format = formatOf(r);
            def.footerSummaries.push_back(s);
            hasSummary = true;
        }
        // A first column without a summary carries the labels instead. They are Count items whose
        // format is the label text, one for the footer and, with grouping, one for the group rows.
        if (i == 0 && !hasSummary && o.firstColumnLabels) {
            GridSummaryItem total;
            total.column = colIndex;
            total.kind = GridSummaryKind::Count;
            total.format = o.footerLabel;
            def.footerSummaries.push_back(total);
            if (o.grouping) {
                GridSummaryItem sub;
                sub.column = colIndex;
                sub.kind = GridSummaryKind::Count;
                sub.position = GridSummaryPosition::Footer;
                sub.format = o.groupLabel;
                def.groupSummaries.push_back(sub);
            }
        }
        // Runs after everything else is set, so the callback has the last word on the column. The
        // summaries above are already stored and do not follow its changes.
        if (o.adjustColumn)
            o.adjustColumn(r, c);
        def.columns.push_back(std::move(c));
    }

    if (o.bands == B::ThreeBands) {
        // Done after the loop so that band changes made by adjustColumn count; the range check
        // covers bands set there. Unused side bands are hidden, not removed, because removing band
        // 0 would shift the indexes held by the columns.
        bool used[3] = {false, false, false};
        for (const GridColumn &c : def.columns)
            if (c.band >= 0 && c.band < 3)
                used[c.band] = true;
        def.bands[0].visible = used[0];
        def.bands[2].visible = used[2];
    }
    return def;
}
