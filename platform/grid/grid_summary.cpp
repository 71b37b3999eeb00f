/*
 * Works out footer and group results over a set of table rows and turns them into shown text. The
 * constructor resolves each item once to a table column, a number picture and decimals; computeOne
 * reads raw cells through that prepared entry, and textOf formats the result from it. Integers and
 * decimals are summed in 128 bits and narrowed at the end, doubles with a compensated sum. Column
 * indices are looked up at construction, so a change in the table's columns needs a new computer.
 */
#include "grid_summary.h"

#include "platform/data/memtable.h"

#include <cmath>
#include <limits>

namespace {

// Narrows a 128-bit total to the 64-bit units of a Decimal; one out of range sticks at the nearest
// limit instead of wrapping to the other sign.
Decimal clampToDecimal(__int128 units, int scale)
{
    const __int128 hi = std::numeric_limits<qint64>::max();
    const __int128 lo = std::numeric_limits<qint64>::min();
    return Decimal(qint64(units > hi ? hi : units < lo ? lo : units), scale);
}

// Average of `sum` (units at `scale`) over `count`, kept at a few more places.
Decimal averageOf(__int128 sum, int scale, qint64 count)
{
    // count must be above zero, as it divides below. At scale 2 with room for four more places, a
    // sum of 2000 units (20.00) over 3 becomes 20000000 / 3 = 6666666, remainder 2; twice 2
    // reaches 3, so the result is 6666667 at scale 6, or 6.666667.
    const int outScale = std::min(Decimal::kMaxScale, scale + 4);
    __int128 num = sum;
    for (int i = scale; i < outScale; ++i)
        num *= 10;
    __int128 q = num / count;
    __int128 rem = num % count;
    // The remainder has the sign of the sum. Halves round away from zero, with the sign taken from
    // num because q may already be 0.
    if (rem < 0)
        rem = -rem;
    if (rem * 2 >= count)
        q += (num < 0 ? -1 : 1);
    return clampToDecimal(q, outScale);
}

} // namespace

SummaryComputer::SummaryComputer(const MemTable *table, const std::vector<GridSummaryItem> &items,
                                 const std::vector<GridColumn> &columns)
    : m_table(table)
{
    m_items.reserve(items.size());
    for (const GridSummaryItem &it : items) {
        Prepared p;
        p.item = it;
        const GridColumn *col = (it.column >= 0 && it.column < int(columns.size())) ? &columns[size_t(it.column)] : nullptr;
        // The item's own field wins, so a result may read another table column than the one it
        // stands under, which still supplies decimals and the fallback format.
        const QString field = !it.field.isEmpty() ? it.field : (col ? col->field : QString());
        if (table && !field.isEmpty())
            p.tableColumn = table->findColumn(field);
        QString fmt = it.format;
        if (fmt.isEmpty() && col)
            fmt = col->displayFormat;
        p.picture = NumberPicture(fmt);
        if (col) {
            p.decimals = col->decimals;
            p.currencyLike = col->editor == GridEditorKind::Currency || col->editor == GridEditorKind::Calc;
        }
        m_items.push_back(std::move(p));
    }
}

bool SummaryComputer::readsColumn(int item, int tableColumn) const
{
    const Prepared &p = m_items[size_t(item)];
    return p.item.kind != GridSummaryKind::Count && p.item.kind != GridSummaryKind::None
        && p.tableColumn == tableColumn;
}

void SummaryComputer::compute(const int *rows, size_t count, SummaryCell *out, bool withText) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        computeOne(i, rows, count, out[i], withText);
}

void SummaryComputer::computeOne(int i, const int *rows, size_t count, SummaryCell &out, bool withText) const
{
    const Prepared &p = m_items[size_t(i)];
    out = SummaryCell();
    const GridSummaryKind kind = p.item.kind;
    if (kind == GridSummaryKind::None)
        return;
    // Counts rows, including those whose cell is null, and comes before the table check because it
    // needs neither table nor column.
    if (kind == GridSummaryKind::Count) {
        out.value = QVariant::fromValue<qlonglong>(qlonglong(count));
        if (withText)
            out.text = textOf(i, out.value);
        return;
    }
    const MemTable *t = m_table;
    const int col = p.tableColumn;
    if (!t || col < 0) {
        if (withText)
            out.text = textOf(i, out.value);
        return;
    }
    const FieldType ft = t->column(col).type;
    const StorageKind sk = storageOf(ft);
    // no rows given: the table's rows in their own order
    auto rowAt = [rows](size_t k) { return rows ? rows[k] : int(k); };
    switch (sk) {
    case StorageKind::Int:
    case StorageKind::Bool:
    case StorageKind::Decimal: {
        const int scale = sk == StorageKind::Decimal ? t->column(col).decimalScale() : 0;
        // Adding 64-bit values cannot overflow this with fewer than 2^64 rows, so clamping waits
        // until the end: a running total may leave the 64-bit range and come back.
        __int128 sum = 0;
        qint64 n = 0, mn = 0, mx = 0;
        for (size_t k = 0; k < count; ++k) {
            // Raw reads go by storage slot, whereas rows holds row indices, so each index is
            // translated first.
            const int slot = t->slotOfRow(rowAt(k));
            if (t->rawIsNull(slot, col))
                continue;
            const qint64 v = t->rawInt(slot, col);
            if (n == 0) {
                mn = mx = v;
            } else {
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            sum += v;
            ++n;
        }
        // A sum over no values is 0, while the other kinds stay empty.
        if (kind == GridSummaryKind::Sum) {
            out.value = sk == StorageKind::Decimal ? QVariant::fromValue(clampToDecimal(sum, scale))
                                                    : QVariant::fromValue<qlonglong>(qlonglong(clampToDecimal(sum, 0).units));
        } else if (n == 0) {
            // average, min and max of nothing stay empty
        } else if (kind == GridSummaryKind::Average) {
            out.value = QVariant::fromValue(averageOf(sum, scale, n));
        } else {
            const qint64 v = kind == GridSummaryKind::Min ? mn : mx;
            out.value = sk == StorageKind::Decimal ? QVariant::fromValue(Decimal(v, scale))
                                                    : QVariant::fromValue<qlonglong>(v);
        }
        break;
    }
    case StorageKind::Float: {
        double sum = 0, comp = 0, mn = 0, mx = 0;
        qint64 n = 0;
        for (size_t k = 0; k < count; ++k) {
            const int slot = t->slotOfRow(rowAt(k));
            if (t->rawIsNull(slot, col))
                continue;
            const double v = t->rawFloat(slot, col);
            if (n == 0) {
                mn = mx = v;
            } else {
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            // compensated sum: long columns of prices keep their cents
            const double y = v - comp;
            // comp keeps the rounding error of the last addition, and the next value is corrected
            // by it. Simplifying these steps algebraically would reduce comp to 0 and lose the
            // correction.
            const double s = sum + y;
            comp = (s - sum) - y;
            sum = s;
            ++n;
        }
        if (kind == GridSummaryKind::Sum)
            out.value = sum;
        else if (n == 0)
            break;
        else if (kind == GridSummaryKind::Average)
            out.value = sum / double(n);
        else
            out.value = kind == GridSummaryKind::Min ? mn : mx;
        break;
    }
    case StorageKind::Date:
    case StorageKind::Time:
    case StorageKind::DateTime:
    case StorageKind::Text: {
        if (kind != GridSummaryKind::Min && kind != GridSummaryKind::Max)
            break;
        // A row index, not a slot, because value() below takes a row. Strict comparisons keep the
        // earliest of equal rows; -1 at the end means there was no non-null cell.
        int best = -1;
        for (size_t k = 0; k < count; ++k) {
            const int slot = t->slotOfRow(rowAt(k));
            if (t->rawIsNull(slot, col))
                continue;
            if (best < 0) {
                best = rowAt(k);
                continue;
            }
            // Dates and times compare by their raw integers, text by UTF-16 code units rather than
            // by locale.
            const int bslot = t->slotOfRow(best);
            int c;
            if (sk == StorageKind::Text)
                c = QString::compare(t->rawText(slot, col), t->rawText(bslot, col));
            else
                c = t->rawInt(slot, col) < t->rawInt(bslot, col) ? -1 : t->rawInt(slot, col) > t->rawInt(bslot, col) ? 1 : 0;
            if ((kind == GridSummaryKind::Min && c < 0) || (kind == GridSummaryKind::Max && c > 0))
                best = rowAt(k);
        }
        if (best >= 0)
            out.value = t->value(best, col);
        break;
    }
    case StorageKind::Bytes:
        break;
    }
    if (withText)
        out.text = textOf(i, out.value);
}

QString SummaryComputer::textOf(int i, const QVariant &value) const
{
    const Prepared &p = m_items[size_t(i)];
    if (p.item.kind == GridSummaryKind::None)
        return QString();
    // Tested before the empty value so that a label such as "合计" shows even when there is no
    // result.
    if (p.picture.isLiteral())
        return p.picture.picture();
    if (!value.isValid() || value.isNull())
        return QString();
    const QMetaType mt = value.metaType();
    if (mt == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        if (!p.picture.isEmpty())
            return p.picture.format(d);
        if (p.currencyLike && p.decimals >= 0)
            return formatPlainNumber(d, p.decimals);
        return d.toPlainString();
    }
    switch (mt.id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // A count uses the picture too, which may be the column's own. Without one it skips the
        // column's decimals: 12 rows under a two-decimal currency column show as 12, not 12.00.
        if (!p.picture.isEmpty())
            return p.picture.format(value.toLongLong());
        if (p.currencyLike && p.decimals >= 0 && p.item.kind != GridSummaryKind::Count)
            return formatPlainNumber(Decimal(value.toLongLong(), 0), p.decimals);
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        if (!p.picture.isEmpty())
            return p.picture.format(value.toDouble());
        return formatPlainNumber(value.toDouble(), p.currencyLike ? p.decimals : -1);
    default:
        return MemTable::displayText(FieldType::WideString, value);
    }
}
