/*
 * Flattens a grid into header cells and typed rows that a file writer can read by index. The
 * constructor does the building: it picks the columns in display order, places the band captions,
 * walks the group tree into a list of rows, and then computes the summaries from the rows that
 * were kept. Later steps rest on earlier ones, since bands need the column indexes and summaries
 * need the finished list of exported rows. Afterwards cell() sends each request to the data or
 * summary code by row kind, and text() gives the shown text of the same cell. The sheet keeps
 * pointers to the grid's model and table, so both must outlive it.
 */
#include "grid_export_sheet.h"

#include "data_grid.h"
#include "grid_geometry.h"
#include "grid_model.h"

namespace {

// Indexed by the scale of a decimal, 0 to 18; 10^18 is the largest power of ten that fits in a
// qint64.
const qint64 kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                           1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                           100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                           1000000000000000000LL};

// The nearest double: both operands are exact, so one division rounds once.
double decimalToDouble(const Decimal &d)
{
    // Without fraction digits the units are already the value.
    if (d.scale <= 0)
        return double(d.units);
    // Below 2^53 a double holds the units exactly, and powers of ten up to 10^18 are exact too.
    // Units 1234 with scale 2 give 1234.0 / 100.0, the double nearest to 12.34. Larger units would
    // be rounded before the division, so they take the other path.
    if (d.units > -(1LL << 53) && d.units < (1LL << 53))
        return double(d.units) / double(kPow10[std::min(d.scale, 18)]);
    return d.toDouble();
}

// Returns false and leaves *out untouched for null values and for types not listed here; the
// caller then keeps its cell as text.
bool variantToNumber(const QVariant &v, double *out)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        *out = decimalToDouble(v.value<Decimal>());
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        *out = v.toDouble();
        return true;
    default:
        return false;
    }
}

} // namespace

GridExportSheet::GridExportSheet(const DataGrid &grid, bool allRows) : m_model(grid.gridModel()), m_table(grid.table())
{
    const GridGeometry &geo = grid.geometry();
    // columns in display order
    std::vector<int> exportIndexOfSlot(geo.cols.size(), -1);
    // A slot without a grid column keeps -1 here and gets no export column, so slot indexes and
    // export indexes can drift apart. The band code below needs this map to get from one to the
    // other.
    for (size_t i = 0; i < geo.cols.size(); ++i) {
        const GridGeometry::Col &slot = geo.cols[i];
        if (slot.column < 0)
            continue;
        const GridColumn &gc = m_model->column(slot.column);
        ExportColumn ec;
        ec.column = slot.column;
        ec.caption = gc.caption;
        ec.width = slot.width;
        const int tc = m_model->tableColumnOf(slot.column);
        // An ImageCombo is left out even over a numeric column, because its cells are exported as
        // text.
        ec.rightAligned = tc >= 0 && m_table && isNumericType(m_table->column(tc).type) && gc.editor != GridEditorKind::ImageCombo;
        // Other editors leave the format empty, which means the general number format.
        if (gc.editor == GridEditorKind::Currency || gc.editor == GridEditorKind::Calc)
            ec.numberFormat = spreadsheetFormatOf(gc.displayFormat, gc.decimals);
        exportIndexOfSlot[i] = int(m_columns.size());
        if (slot.region == GridRegion::Left)
            ++m_fixedLeft;
        m_columns.push_back(ec);
        // Runs parallel to m_columns; -1 marks a column with no table column behind it, whose data
        // cells stay empty.
        m_tableCols.push_back(tc);
    }

    // header: band lines (when the grid shows them) over the captions
    const bool bands = grid.isBanded() && geo.bandLevels > 0;
    m_headerRows = bands ? geo.bandLevels + 1 : 1;
    if (bands) {
        for (const GridGeometry::BandCell &bc : geo.bandCells) {
            int first = -1, last = -1;
            for (size_t i = 0; i < geo.cols.size(); ++i) {
                const GridGeometry::Col &slot = geo.cols[i];
                // A column belongs to a band when both share a region and the column's left edge
                // lies within the band. A band at x 100 with width 160 takes columns starting at
                // 100 and 180, but not one at 260.
                if (slot.region != bc.region || exportIndexOfSlot[i] < 0 || slot.x < bc.x || slot.x >= bc.x + bc.width)
                    continue;
                if (first < 0)
                    first = exportIndexOfSlot[i];
                last = exportIndexOfSlot[i];
            }
            // A band with no exported column under it would have nothing to span, so it is
            // dropped.
            if (first < 0)
                continue;
            ExportHeaderCell h;
            h.row = bc.level;
            h.col = first;
            h.rowSpan = bc.lines;
            // Counts export columns, not slots: first 2 and last 4 give a span of 3.
            h.colSpan = last - first + 1;
            h.text = grid.bands()[size_t(bc.band)].caption;
            h.band = true;
            m_headerCells.push_back(h);
        }
    }
    for (int c = 0; c < int(m_columns.size()); ++c) {
        ExportHeaderCell h;
        h.row = m_headerRows - 1;
        h.col = c;
        h.text = m_columns[size_t(c)].caption;
        m_headerCells.push_back(h);
    }

    // rows: every group expanded; with check boxes only the checked rows
    const bool onlyChecked = grid.options().checkBoxes && !allRows;
    const std::vector<int> &order = m_model->orderedTableRows();
    auto exported = [&](int tableRow) { return !onlyChecked || m_model->isChecked(tableRow); };
    const std::vector<GridModel::GroupInfo> &groups = m_model->groups();
    // Footer rows need both the grid option and at least one group summary placed in the footer;
    // otherwise they would be blank lines.
    const bool footerRows = grid.options().groupFooters != GroupFooterMode::Hidden
        && std::any_of(m_model->groupSummaries().begin(), m_model->groupSummaries().end(),
                       [](const GridSummaryItem &it) { return it.position == GridSummaryPosition::Footer; });
    const int depth = m_model->groupDepth();
    if (groups.empty()) {
        for (int row : order)
            if (exported(row)) {
                m_rows.push_back({RowKind::Data, row, 0});
                m_exportedRows.push_back(row);
            }
    } else {
        // Writes one group and its subtree in depth-first order: group row, child groups or data
        // rows, then the optional footer row. Groups lie in one flat list where subtreeEnd is the
        // index just past a group's last descendant.
        std::function<void(int)> walk = [&](int g) {
            const GridModel::GroupInfo &gi = groups[size_t(g)];
            bool any = false;
            // A group with no exported row is skipped with its whole subtree, so no empty group
            // captions appear when only checked rows go out.
            for (int p = gi.begin; p < gi.end && !any; ++p)
                any = exported(order[size_t(p)]);
            if (!any)
                return;
            // The index is kept instead of a reference, because the recursive calls append to
            // m_groups and may move its elements.
            const int eg = int(m_groups.size());
            // begin and end are positions in m_exportedRows. The end is filled in once the subtree
            // has been walked, so a parent's range covers the rows of its children.
            m_groups.push_back({g, int(m_exportedRows.size()), 0, {}});
            m_rows.push_back({RowKind::Group, eg, gi.level});
            if (gi.level < depth - 1) {
                // Jumps from sibling to sibling. If group 0 ends at 5 and its child 1 ends at 3,
                // the walk visits 1 and then 3; group 2 is reached by the recursion into 1.
                for (int c = g + 1; c < gi.subtreeEnd; c = groups[size_t(c)].subtreeEnd)
                    walk(c);
            } else {
                for (int p = gi.begin; p < gi.end; ++p) {
                    const int row = order[size_t(p)];
                    if (!exported(row))
                        continue;
                    m_rows.push_back({RowKind::Data, row, gi.level + 1});
                    m_exportedRows.push_back(row);
                }
            }
            m_groups[size_t(eg)].end = int(m_exportedRows.size());
            if (footerRows)
                m_rows.push_back({RowKind::GroupFooter, eg, gi.level});
        };
        for (int g = 0; g < int(groups.size()); g = groups[size_t(g)].subtreeEnd)
            walk(g);
    }
    m_dataRows = int(m_exportedRows.size());

    // summaries over what goes out
    const SummaryComputer &gc = m_model->groupComputer();
    // Computed from the exported rows rather than taken from the model, so with checked rows only,
    // the totals match the rows in the file.
    for (Group &g : m_groups) {
        g.summaries.assign(size_t(gc.itemCount()), SummaryCell());
        if (gc.itemCount() > 0)
            gc.compute(m_exportedRows.data() + g.begin, size_t(g.end - g.begin), g.summaries.data());
    }
    const SummaryComputer &fc = m_model->footerComputer();
    // The footer row is added last, and only if some summary has text to show.
    if (grid.options().footer && fc.itemCount() > 0 && m_dataRows > 0) {
        m_footer.assign(size_t(fc.itemCount()), SummaryCell());
        fc.compute(m_exportedRows.data(), m_exportedRows.size(), m_footer.data());
        bool any = false;
        for (const SummaryCell &s : m_footer)
            any = any || !s.text.isEmpty();
        if (any)
            m_rows.push_back({RowKind::Footer, 0, 0});
    }
}

QString GridExportSheet::spreadsheetFormatOf(const QString &picture, int decimals)
{
    // A display picture takes precedence over the decimals. An empty result means the general
    // format, which is also what a purely literal picture gets.
    if (!picture.isEmpty()) {
        const NumberPicture pic(picture);
        if (pic.isLiteral())
            return QString();
        // optional fraction digits read badly in spreadsheets ("5."): general then
        if (picture.contains(QLatin1Char('.'))) {
            const QString frac = picture.mid(picture.indexOf(QLatin1Char('.')) + 1);
            if (frac.contains(QLatin1Char('#')))
                return QString();
        }
        return pic.spreadsheetFormat();
    }
    // Two decimals give "0.00", zero gives "0", and a negative count falls through to the general
    // format.
    if (decimals > 0)
        return QStringLiteral("0.") + QString(std::min(decimals, 18), QLatin1Char('0'));
    if (decimals == 0)
        return QStringLiteral("0");
    return QString();
}

// Builds the typed cell of one table row. The editor is checked first because it can override the
// storage type: a check box over an integer becomes a boolean. Null values and images stay Empty.
ExportCell GridExportSheet::dataCell(int tableRow, int c, bool withText) const
{
    ExportCell e;
    const int tc = m_tableCols[size_t(c)];
    if (tc < 0 || !m_table)
        return e;
    // The raw accessors take this storage slot, while value() and intValue() take the table row;
    // the two must not be swapped.
    const int slot = m_table->slotOfRow(tableRow);
    if (m_table->rawIsNull(slot, tc))
        return e;
    const int gcol = m_columns[size_t(c)].column;
    const GridColumn &col = m_model->column(gcol);
    const StorageKind sk = storageOf(m_table->column(tc).type);
    switch (col.editor) {
    case GridEditorKind::Image:
        return e;
    case GridEditorKind::CheckBox:
        e.type = ExportCell::Type::Bool;
        e.boolean = m_table->intValue(tableRow, tc) != 0;
        // Booleans carry their text even without withText, as it costs no formatting.
        e.text = e.boolean ? QStringLiteral("是") : QStringLiteral("否");
        return e;
    case GridEditorKind::ImageCombo:
        e.type = ExportCell::Type::Text;
        e.text = m_model->formatValue(gcol, m_table->value(tableRow, tc));
        return e;
    default:
        break;
    }
    // raw values: no QVariant, no formatting unless the text is wanted
    switch (sk) {
    case StorageKind::Int:
        e.type = ExportCell::Type::Number;
        e.number = double(m_table->rawInt(slot, tc));
        break;
    case StorageKind::Decimal:
        e.type = ExportCell::Type::Number;
        e.number = decimalToDouble(Decimal(m_table->rawInt(slot, tc), m_table->column(tc).decimalScale()));
        break;
    case StorageKind::Float:
        e.type = ExportCell::Type::Number;
        e.number = m_table->rawFloat(slot, tc);
        break;
    case StorageKind::Bool:
        e.type = ExportCell::Type::Bool;
        e.boolean = m_table->rawInt(slot, tc) != 0;
        e.text = e.boolean ? QStringLiteral("是") : QStringLiteral("否");
        return e;
    case StorageKind::Date:
        e.type = ExportCell::Type::Date;
        e.date = QDate::fromJulianDay(m_table->rawInt(slot, tc));
        break;
    case StorageKind::DateTime: {
        // The raw value is a Julian day times 86400000 plus the milliseconds of that day, so
        // division gives the date and the remainder the time. A remainder of 3600000 is 01:00. A
        // Date editor drops the time.
        const qint64 raw = m_table->rawInt(slot, tc);
        e.date = QDate::fromJulianDay(raw / 86400000);
        e.msecs = col.editor == GridEditorKind::Date ? 0 : int(raw % 86400000);
        e.type = col.editor == GridEditorKind::Date ? ExportCell::Type::Date : ExportCell::Type::DateTime;
        break;
    }
    case StorageKind::Text:
        e.type = ExportCell::Type::Text;
        // These editors take the stored text directly; the others go through formatValue.
        if (col.editor == GridEditorKind::Text || col.editor == GridEditorKind::Memo || col.editor == GridEditorKind::Popup
            || col.editor == GridEditorKind::Combo)
            e.text = m_table->rawText(slot, tc);
        else
            e.text = m_model->formatValue(gcol, m_table->value(tableRow, tc));
        return e;
    default:
        e.type = ExportCell::Type::Text;
        e.text = m_model->formatValue(gcol, m_table->value(tableRow, tc));
        return e;
    }
    if (withText)
        e.text = m_model->formatValue(gcol, m_table->value(tableRow, tc));
    return e;
}

// Merges the summaries of one column into one cell. items and values are matched by index. With
// both flags false, as for the grid footer, the position of an item is not checked.
ExportCell GridExportSheet::summaryCell(const std::vector<GridSummaryItem> &items, const SummaryComputer &comp,
                                        const std::vector<SummaryCell> &values, int gridColumn, bool groupRow,
                                        bool groupFooter) const
{
    ExportCell e;
    int found = -1, count = 0;
    QString joined;
    for (int i = 0; i < int(items.size()) && i < int(values.size()); ++i) {
        const GridSummaryItem &it = items[size_t(i)];
        if (it.column != gridColumn)
            continue;
        if (groupRow && it.position != GridSummaryPosition::Group)
            continue;
        if (groupFooter && it.position != GridSummaryPosition::Footer)
            continue;
        const QString &t = values[size_t(i)].text;
        if (t.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += t;
        found = i;
        ++count;
    }
    if (count == 0)
        return e;
    e.type = ExportCell::Type::Text;
    e.text = joined;
    // A lone summary with a numeric value becomes a number the spreadsheet can calculate with. Two
    // or more, such as a sum beside a count, stay as text joined by spaces.
    if (count == 1) {
        const GridSummaryItem &it = items[size_t(found)];
        const GridColumn &col = m_model->column(gridColumn);
        const QString picture = !it.format.isEmpty() ? it.format : col.displayFormat;
        if (!NumberPicture(picture).isLiteral() && variantToNumber(values[size_t(found)].value, &e.number)) {
            e.type = ExportCell::Type::Number;
            // Marks the format as the cell's own, so that numberFormatOf does not fall back to
            // that of the column.
            e.ownFormat = true;
            // A count without a picture must not pick up the column's decimals, or 3 rows would
            // show as "3.00" in a money column.
            e.numberFormat = it.kind == GridSummaryKind::Count && picture.isEmpty() ? QString() : spreadsheetFormatOf(picture, col.decimals);
        }
    }
    Q_UNUSED(comp);
    return e;
}

ExportCell GridExportSheet::cell(int r, int c, bool withText) const
{
    const Row &row = m_rows[size_t(r)];
    const int gcol = m_columns[size_t(c)].column;
    switch (row.kind) {
    case RowKind::Data:
        return dataCell(row.ref, c, withText);
    case RowKind::Group: {
        // The first column of a group row holds the group caption in place of a summary.
        if (c == 0) {
            ExportCell e;
            e.type = ExportCell::Type::Text;
            e.text = text(r, 0);
            return e;
        }
        const Group &g = m_groups[size_t(row.ref)];
        return summaryCell(m_model->groupSummaries(), m_model->groupComputer(), g.summaries, gcol, true, false);
    }
    case RowKind::GroupFooter: {
        const Group &g = m_groups[size_t(row.ref)];
        return summaryCell(m_model->groupSummaries(), m_model->groupComputer(), g.summaries, gcol, false, true);
    }
    case RowKind::Footer:
        return summaryCell(m_model->footerSummaries(), m_model->footerComputer(), m_footer, gcol, false, false);
    }
    return ExportCell();
}

QString GridExportSheet::text(int r, int c) const
{
    const Row &row = m_rows[size_t(r)];
    // Must be answered here without calling cell(), because cell() calls text() for this very case
    // and the two would recurse without end.
    if (row.kind == RowKind::Group && c == 0) {
        const Group &g = m_groups[size_t(row.ref)];
        QString value = m_model->groupValueText(g.modelGroup);
        if (value.isEmpty())
            value = QStringLiteral("（空）");
        return m_model->groupCaption(g.modelGroup) + QStringLiteral("：") + value + QStringLiteral("  (")
            + QString::number(g.end - g.begin) + QLatin1Char(')');
    }
    return cell(r, c, true).text;
}
