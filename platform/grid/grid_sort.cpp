#include "grid_sort.h"

#include "platform/data/memtable.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <thread>

namespace {

template <typename T, typename Less>
ColumnRanks rankValues(const std::vector<std::pair<T, int>> &sortedPairs, int rows, Less less)
{
    ColumnRanks r;
    r.rank.assign(size_t(rows), 0);
    quint32 next = 0;
    for (size_t i = 0; i < sortedPairs.size(); ++i) {
        if (i == 0 || less(sortedPairs[i - 1].first, sortedPairs[i].first))
            ++next;
        r.rank[size_t(sortedPairs[i].second)] = next;
    }
    r.count = next + 1;
    return r;
}

ColumnRanks rankInts(const MemTable &t, int col)
{
    const int n = t.recordCount();
    std::vector<std::pair<qint64, int>> v;
    v.reserve(size_t(n));
    for (int row = 0; row < n; ++row) {
        const int slot = t.slotOfRow(row);
        if (!t.rawIsNull(slot, col))
            v.emplace_back(t.rawInt(slot, col), row);
    }
    std::sort(v.begin(), v.end());
    return rankValues(v, n, [](qint64 a, qint64 b) { return a < b; });
}

ColumnRanks rankFloats(const MemTable &t, int col)
{
    const int n = t.recordCount();
    std::vector<std::pair<double, int>> v;
    v.reserve(size_t(n));
    for (int row = 0; row < n; ++row) {
        const int slot = t.slotOfRow(row);
        if (!t.rawIsNull(slot, col)) {
            const double d = t.rawFloat(slot, col);
            v.emplace_back(std::isnan(d) ? -HUGE_VAL : d, row);
        }
    }
    std::sort(v.begin(), v.end());
    return rankValues(v, n, [](double a, double b) { return a < b; });
}

// Collation keys of the distinct texts, made on a few threads when there are many.
std::vector<QCollatorSortKey> collationKeys(const std::vector<const QString *> &texts)
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const size_t n = texts.size();
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    auto work = [&](size_t from, size_t to) {
        QCollator c(zh);
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(c.sortKey(*texts[i]));
    };
    const unsigned hw = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    if (n < 8000 || hw == 1) {
        work(0, n);
    } else {
        std::vector<std::thread> threads;
        const size_t chunk = (n + hw - 1) / hw;
        for (unsigned i = 1; i < hw; ++i) {
            const size_t from = std::min(n, chunk * i), to = std::min(n, chunk * (i + 1));
            threads.emplace_back(work, from, to);
        }
        work(0, std::min(n, chunk));
        for (auto &th : threads)
            th.join();
    }
    std::vector<QCollatorSortKey> out;
    out.reserve(n);
    for (auto &k : keys)
        out.push_back(std::move(*k));
    return out;
}

ColumnRanks rankTexts(const MemTable &t, int col)
{
    const int n = t.recordCount();
    ColumnRanks r;
    r.rank.assign(size_t(n), 0);
    // distinct texts first: columns repeat names, states and codes a lot
    QHash<QStringView, quint32> ids;
    ids.reserve(n / 4 + 16);
    std::vector<const QString *> distinct;
    std::vector<quint32> idOfRow(size_t(n), 0);   // 0 = null, else id + 1
    for (int row = 0; row < n; ++row) {
        const int slot = t.slotOfRow(row);
        if (t.rawIsNull(slot, col))
            continue;
        const QString &s = t.rawText(slot, col);
        auto it = ids.constFind(QStringView(s));
        quint32 id;
        if (it == ids.constEnd()) {
            id = quint32(distinct.size());
            ids.insert(QStringView(s), id);
            distinct.push_back(&s);
        } else {
            id = it.value();
        }
        idOfRow[size_t(row)] = id + 1;
    }
    if (distinct.empty())
        return r;
    const std::vector<QCollatorSortKey> keys = collationKeys(distinct);
    std::vector<quint32> byKey(distinct.size());
    for (quint32 i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](quint32 a, quint32 b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c < 0;
        // texts the collation calls equal still differ: keep them apart, in code order
        return QStringView(*distinct[a]).compare(QStringView(*distinct[b])) < 0;
    });
    std::vector<quint32> rankOfId(distinct.size());
    for (quint32 i = 0; i < byKey.size(); ++i)
        rankOfId[byKey[i]] = i + 1;
    for (int row = 0; row < n; ++row) {
        const quint32 id = idOfRow[size_t(row)];
        if (id)
            r.rank[size_t(row)] = rankOfId[id - 1];
    }
    r.count = quint32(distinct.size()) + 1;
    return r;
}

} // namespace

ColumnRanks rankColumn(const MemTable &t, int col)
{
    ColumnRanks r;
    const int n = t.recordCount();
    if (col < 0 || col >= t.columnCount()) {
        r.rank.assign(size_t(n), 0);
        return r;
    }
    switch (storageOf(t.column(col).type)) {
    case StorageKind::Float:
        return rankFloats(t, col);
    case StorageKind::Text:
        return rankTexts(t, col);
    case StorageKind::Bytes:
        r.rank.assign(size_t(n), 0);
        return r;
    default:
        return rankInts(t, col);
    }
}

void stableSortByRanks(std::vector<int> &order, const ColumnRanks &ranks, bool descending)
{
    const quint32 k = ranks.count;
    std::vector<quint32> counts(size_t(k) + 1, 0);
    auto keyOf = [&](int row) {
        const quint32 r = ranks.rank[size_t(row)];
        return descending ? k - 1 - r : r;
    };
    for (int row : order)
        ++counts[keyOf(row) + 1];
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    std::vector<int> out(order.size());
    for (int row : order)
        out[counts[keyOf(row)]++] = row;
    order.swap(out);
}
