/*
 * Turns a table column into dense integer ranks, so that sorting rows needs no more value
 * comparisons. rankColumn picks a ranking by storage kind: numbers are sorted as value and row
 * pairs, while texts are first reduced to their distinct values, which are then put in Chinese
 * collation order and numbered. Rank 0 is kept for nulls and equal values share a rank.
 * stableSortByRanks then reorders a row list by those ranks in linear time; being stable, it sorts
 * by several keys when called once per key, the least important first. Larger inputs are split
 * over a few threads, which are joined before each call returns.
 */
#include "grid_sort.h"

#include "platform/data/memtable.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#ifdef GRID_HAVE_ICU
#include <unicode/ucol.h>
#endif

namespace {

// Numbers the runs of equal values from 1; rows missing from the pairs keep rank 0, which is how
// nulls sort below every value. The pairs must already be sorted in the order of `less`, since
// only neighbours are compared. Example: 4 rows with (5, row 0), (5, row 2), (9, row 1) give ranks
// 1, 2, 1, 0 and count 3.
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
    // One more than the highest rank, because rank 0 is counted even when no row is null.
    r.count = next + 1;
    return r;
}

ColumnRanks rankInts(const MemTable &t, int col)
{
    const int n = t.recordCount();
    std::vector<std::pair<qint64, int>> v;
    v.reserve(size_t(n));
    for (int row = 0; row < n; ++row) {
        // The raw readers take a slot while ranks are kept by row, so each row is translated
        // first.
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
            // NaN compares false with everything, which would break the strict ordering std::sort
            // relies on. Taken as minus infinity, it shares that rank: above null, below every
            // finite number.
            v.emplace_back(std::isnan(d) ? -HUGE_VAL : d, row);
        }
    }
    std::sort(v.begin(), v.end());
    return rankValues(v, n, [](double a, double b) { return a < b; });
}

// Gives 1 below 8000 items, where starting threads would cost more than it saves, otherwise 2 to 4
// if the processors allow it.
unsigned sortThreads(size_t n)
{
    // the processors this process may run on (a CPU set or container may
    // give it fewer than the machine has)
    const unsigned hw = unsigned(std::clamp(QThread::idealThreadCount(), 1, 4));
    return n < 8000 ? 1u : hw;
}

// Runs work(from, to) over [0, n) on a few threads.
template <typename F>
void inChunks(size_t n, F work, unsigned threads = 0)
{
    // Zero means "choose by n". Callers whose n counts chunks or parts rather than rows pass the
    // number themselves, as such a small n would always come out as one thread.
    if (threads == 0)
        threads = sortThreads(n);
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(n, 1))));
    if (threads == 1) {
        work(size_t(0), n, 0u);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that the chunks cover everything; the min calls below cut the last ones short.
    // With n = 10 and 4 threads the chunk is 3 and the ranges are 0-3, 3-6, 6-9 and 9-10. A range
    // can be empty (n = 5 gives 5-5 to the last thread), so `work` must accept from == to.
    const size_t chunk = (n + threads - 1) / threads;
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work, std::min(n, chunk * i), std::min(n, chunk * (i + 1)), i);
    // The calling thread takes chunk 0 itself, so only threads - 1 are started. The third argument
    // is the chunk's number, distinct for each call, and can index per-thread storage.
    work(size_t(0), std::min(n, chunk), 0u);
    for (auto &th : pool)
        th.join();
}

// std::sort of chunks on a few threads, then merges of neighbouring chunks.
template <typename T>
void parallelSort(std::vector<T> &v)
{
    const size_t n = v.size();
    const unsigned threads = sortThreads(n);
    if (threads == 1) {
        std::sort(v.begin(), v.end());
        return;
    }
    const size_t chunk = (n + threads - 1) / threads;
    inChunks(threads, [&](size_t from, size_t to, unsigned) {
        for (size_t c = from; c < to; ++c)
            std::sort(v.begin() + std::min(n, c * chunk), v.begin() + std::min(n, (c + 1) * chunk));
    }, threads);
    // Each pass merges pairs of sorted runs of `width` and doubles it. With n = 9000 and 3 threads
    // the runs are 3000 long: the first pass merges 0-3000 with 3000-6000 and finds no partner for
    // 6000-9000, the second merges 0-6000 with 6000-9000. The merges of one pass touch separate
    // ranges, so they can run side by side; the passes must follow one another.
    for (size_t width = chunk; width < n; width *= 2) {
        const size_t merges = (n + 2 * width - 1) / (2 * width);
        inChunks(merges, [&](size_t from, size_t to, unsigned) {
            for (size_t m = from; m < to; ++m) {
                const size_t lo = m * 2 * width, mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
                if (mid < hi)
                    std::inplace_merge(v.begin() + lo, v.begin() + mid, v.begin() + hi);
            }
        }, unsigned(merges));
    }
}

#ifdef GRID_HAVE_ICU
// True when every text holds only '-', digits and letters of one case. The
// collation orders such texts as their code units (primary weights rise with
// the code: '-' < digits < letters, no contractions), so codes need no keys.
bool collateAsCodeUnits(const std::vector<const QString *> &texts)
{
    // Shared by all chunks, because the case must agree over the whole set: "A1" in one chunk and
    // "b2" in another must fail together. `other` also serves as a stop signal, so the remaining
    // chunks give up at their next text.
    std::atomic<bool> upper{false}, lower{false}, other{false};
    inChunks(texts.size(), [&](size_t from, size_t to, unsigned) {
        bool up = false, low = false;
        for (size_t i = from; i < to && !other.load(std::memory_order_relaxed); ++i) {
            for (const QChar ch : *texts[i]) {
                const char16_t u = ch.unicode();
                if ((u >= u'0' && u <= u'9') || u == u'-')
                    continue;
                if (u >= u'A' && u <= u'Z')
                    up = true;
                else if (u >= u'a' && u <= u'z')
                    low = true;
                else {
                    other = true;
                    return;
                }
            }
        }
        if (up)
            upper = true;
        if (low)
            lower = true;
    });
    return !other && !(upper && lower);
}

// The indexes of `pre`, sorted by its eight-byte prefixes, into `order`,
// each run that shares a prefix settled by `less`.
template<typename Less>
void orderByPrefix(const std::vector<std::pair<quint64, quint32>> &pre, std::vector<quint32> &order, Less less)
{
    const size_t n = pre.size();
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && pre[j].first == pre[i].first)
            ++j;
        for (size_t k = i; k < j; ++k)
            order[k] = pre[k].second;
        if (j - i > 1)
            std::sort(order.begin() + i, order.begin() + j, less);
        i = j;
    }
}

// Code-unit order of ASCII texts: the first eight characters as one number,
// then the runs that share them compared whole.
void sortAsCodeUnits(const std::vector<const QString *> &texts, std::vector<quint32> &order)
{
    const size_t n = texts.size();
    std::vector<std::pair<quint64, quint32>> pre(n);
    inChunks(n, [&](size_t from, size_t to, unsigned) {
        for (size_t i = from; i < to; ++i) {
            const QString &s = *texts[i];
            quint64 v = 0;
            // The first character lands in the highest byte, so comparing numbers compares texts
            // from the left. Short texts are filled with zeros and sort before their extensions:
            // "AB" becomes 0x4142000000000000, below "ABC". One byte per character is enough only
            // because collateAsCodeUnits has let nothing but ASCII through.
            for (qsizetype b = 0; b < 8; ++b)
                v = (v << 8) | (b < s.size() ? quint64(s[b].unicode()) : 0);
            pre[i] = {v, quint32(i)};
        }
    });
    parallelSort(pre);
    orderByPrefix(pre, order, [&](quint32 a, quint32 b) {
        return QStringView(*texts[a]).compare(QStringView(*texts[b])) < 0;
    });
}
#endif

// The distinct texts in Chinese collation order (pinyin), as indexes.
std::vector<quint32> collationOrder(const std::vector<const QString *> &texts)
{
    const size_t n = texts.size();
    std::vector<quint32> order(n);
    for (quint32 i = 0; i < n; ++i)
        order[i] = i;
    auto tieBreak = [&](quint32 a, quint32 b) {
        // texts the collation calls equal still differ: keep them apart, in code order
        return QStringView(*texts[a]).compare(QStringView(*texts[b])) < 0;
    };
#ifdef GRID_HAVE_ICU
    // Sort keys written into one buffer per thread: no allocation per text.
    static UCollator *const master = [] {
        UErrorCode st = U_ZERO_ERROR;
        UCollator *c = ucol_open("zh_CN", &st);
        return U_SUCCESS(st) ? c : nullptr;
    }();
    if (master && collateAsCodeUnits(texts)) {
        sortAsCodeUnits(texts, order);
        return order;
    }
    if (master) {
        struct Arena {
            std::vector<uint8_t> bytes;
        };
        // One arena per chunk number. Its size comes from the same sortThreads(n) that inChunks
        // uses by default, so `a` stays in range; giving inChunks another thread count means
        // changing this too.
        std::vector<Arena> arenas(sortThreads(n));
        std::vector<std::pair<quint32, quint32>> where(n);   // offset, length inside the arena of its chunk
        std::vector<quint8> arenaOf(n);
        std::atomic<bool> ok{true};
        inChunks(n, [&](size_t from, size_t to, unsigned a) {
            UErrorCode st = U_ZERO_ERROR;
            UCollator *c = ucol_clone(master, &st);
            if (!U_SUCCESS(st)) {
                // One failed clone leaves its chunk without keys, so the ICU result is dropped as
                // a whole and the Qt path orders all the texts.
                ok = false;
                return;
            }
            std::vector<uint8_t> &buf = arenas[a].bytes;
            // A starting guess of 24 bytes per text; the loop below enlarges the buffer when a key
            // does not fit.
            buf.resize((to - from) * 24 + 64);
            size_t pos = 0;
            for (size_t i = from; i < to; ++i) {
                const QString &s = *texts[i];
                for (;;) {
                    const int32_t cap = int32_t(std::min<size_t>(buf.size() - pos, INT32_MAX));
                    const int32_t len = ucol_getSortKey(c, reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()),
                                                        buf.data() + pos, cap);
                    // ucol_getSortKey returns the length the key needs even when the buffer is too
                    // small, so a larger value means the key is incomplete and has to be made
                    // again.
                    if (len <= cap) {
                        where[i] = {quint32(pos), quint32(len)};
                        arenaOf[i] = quint8(a);
                        pos += size_t(len);
                        break;
                    }
                    // Growing may move the buffer. The keys already written survive because
                    // `where` holds offsets, and pointers are formed by keyOf only after all
                    // chunks are done.
                    buf.resize(buf.size() * 2 + size_t(len));
                }
            }
            ucol_close(c);
        });
        if (ok) {
            auto keyOf = [&](quint32 i) { return arenas[arenaOf[i]].bytes.data() + where[i].first; };
            // Sort by the first eight key bytes as one number, then settle the
            // few runs that share them with the whole keys.
            std::vector<std::pair<quint64, quint32>> pre(n);
            for (quint32 i = 0; i < n; ++i) {
                const uint8_t *k = keyOf(i);
                const quint32 len = where[i].second;
                quint64 v = 0;
                for (quint32 b = 0; b < 8; ++b)
                    v = (v << 8) | (b < len ? k[b] : 0);
                pre[i] = {v, i};
            }
            parallelSort(pre);
            // Bytes first, then the shorter key, then the code order of the texts. The last step
            // makes the order total, so the result doesn't depend on how the threads split the
            // work.
            auto fullLess = [&](quint32 a, quint32 b) {
                const uint8_t *pa = keyOf(a), *pb = keyOf(b);
                const quint32 la = where[a].second, lb = where[b].second;
                const int c = std::memcmp(pa, pb, std::min(la, lb));
                if (c != 0)
                    return c < 0;
                if (la != lb)
                    return la < lb;
                return tieBreak(a, b);
            };
            orderByPrefix(pre, order, fullLess);
            return order;
        }
    }
#endif
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // Optional because a QCollatorSortKey has no default constructor; each chunk fills in its own
    // elements, with a collator of its own.
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    inChunks(n, [&](size_t from, size_t to, unsigned) {
        QCollator c(zh);
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(c.sortKey(*texts[i]));
    });
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int c = keys[a]->compare(*keys[b]);
        return c != 0 ? c < 0 : tieBreak(a, b);
    });
    return order;
}

ColumnRanks rankTexts(const MemTable &t, int col)
{
    const int n = t.recordCount();
    ColumnRanks r;
    r.rank.assign(size_t(n), 0);
    // Distinct texts first: columns repeat names, states and codes a lot.
    // Rows are split by hash into one open-addressing table per thread (no
    // allocation per text); reading a million strings is cache misses, so
    // the threads mostly wait on memory in parallel.
    std::vector<size_t> hashOfRow(static_cast<size_t>(n));
    std::vector<const QString *> textOfRow(size_t(n), nullptr);
    inChunks(size_t(n), [&](size_t from, size_t to, unsigned) {
        for (size_t row = from; row < to; ++row) {
            const int slot = t.slotOfRow(int(row));
            if (t.rawIsNull(slot, col))
                continue;
            const QString &s = t.rawText(slot, col);
            // Keeps the address of the table's own string, not a copy. The table must therefore
            // stay unchanged until the distinct texts have been ordered.
            textOfRow[row] = &s;
            hashOfRow[row] = qHash(QStringView(s), 0x9e3779b9u);
        }
    });
    const unsigned parts = sortThreads(size_t(n));
    std::vector<std::vector<const QString *>> partDistinct(parts);
    std::vector<quint32> idOfRow(size_t(n), 0);   // 0 = null, else local id + 1 in its part
    inChunks(parts, [&](size_t from, size_t to, unsigned) {
        for (size_t part = from; part < to; ++part) {
            std::vector<const QString *> &distinct = partDistinct[part];
            std::vector<size_t> hashes;
            size_t cap = 16;
            // Twice the rows an even split gives each part, rounded up to a power of two so that
            // `mask` can replace a division. For 1,000,000 rows and 4 parts the target is 500,016
            // and the capacity 524,288.
            while (cap < size_t(n) * 2 / parts + 16)
                cap <<= 1;
            std::vector<quint32> buckets(cap, 0);         // id + 1, 0 = empty
            const size_t mask = cap - 1;
            for (size_t row = 0; row < size_t(n); ++row) {
                const QString *s = textOfRow[row];
                const size_t h = hashOfRow[row];
                // Every part scans all rows but handles only those whose hash falls to it. Equal
                // texts have equal hashes and so meet in the same part: no text is listed twice,
                // and no two threads write the same element of idOfRow.
                if (!s || (h >> 7) % parts != part)
                    continue;
                size_t i = h & mask;
                quint32 id = 0;
                for (;;) {
                    const quint32 v = buckets[i];
                    if (v == 0) {
                        id = quint32(distinct.size());
                        buckets[i] = id + 1;
                        distinct.push_back(s);
                        hashes.push_back(h);
                        break;
                    }
                    // Comparing hashes first avoids reading the characters of most texts that
                    // merely share a probe path.
                    if (hashes[v - 1] == h && QStringView(*distinct[v - 1]) == QStringView(*s)) {
                        id = v - 1;
                        break;
                    }
                    i = (i + 1) & mask;
                }
                idOfRow[row] = id + 1;
            }
        }
    }, parts);
    // Makes local ids global by adding the number of distinct texts in the parts before. If the
    // parts hold 3 and 2 texts, the bases are 0, 3 and 5, and local id 2 in the second part
    // becomes 5, meaning distinct[4]. Null rows stay 0 and must be skipped here.
    std::vector<quint32> partBase(parts + 1, 0);
    for (unsigned p = 0; p < parts; ++p)
        partBase[p + 1] = partBase[p] + quint32(partDistinct[p].size());
    std::vector<const QString *> distinct;
    distinct.reserve(partBase[parts]);
    for (auto &d : partDistinct)
        distinct.insert(distinct.end(), d.begin(), d.end());
    // the part of a row follows from its hash again: no table of parts
    for (size_t row = 0; row < size_t(n); ++row)
        if (idOfRow[row])
            idOfRow[row] += partBase[(hashOfRow[row] >> 7) % parts];
    if (distinct.empty())
        return r;
    const std::vector<quint32> byKey = collationOrder(distinct);
    // Turns the sorted list round: from the id at each position to the position of each id. The +
    // 1 leaves rank 0 to nulls, so an empty text that isn't null still ranks above them.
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

// Ranks have one entry per table row and hold for the table as it is now; changed values or rows
// need a new ranking. A column out of range, or one of bytes, gives every row rank 0, so no row
// sorts before another.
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

// A counting sort: tally the keys, sum them into start positions, then place the rows in their
// present order, which keeps ties stable. With ranks 2, 0, 2, 1 for rows 0 to 3 and count 3, the
// order 0, 1, 2, 3 becomes 1, 3, 0, 2. Every entry of `order` must index `ranks.rank`, and every
// rank must be below `count`.
void stableSortByRanks(std::vector<int> &order, const ColumnRanks &ranks, bool descending)
{
    const quint32 k = ranks.count;
    std::vector<quint32> counts(size_t(k) + 1, 0);
    auto keyOf = [&](int row) {
        const quint32 r = ranks.rank[size_t(row)];
        // Mirrors the rank instead of reversing the result, so equal rows keep their order when
        // descending too: the same example gives 0, 2, 3, 1. Nulls, first when ascending, come
        // last.
        return descending ? k - 1 - r : r;
    };
    // Counted one place higher, so that after the summing counts[key] is the number of rows with
    // smaller keys, which is where that key starts.
    for (int row : order)
        ++counts[keyOf(row) + 1];
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    std::vector<int> out(order.size());
    for (int row : order)
        out[counts[keyOf(row)]++] = row;
    order.swap(out);
}

// Calls work(i) once for each i below n and returns when all are done. `rows` stands for the
// amount of data behind the items and decides whether threads pay off, as a few items may cover
// many rows. With more than one thread, `work` runs concurrently and in no fixed order, so calls
// must not write to shared data without protection.
void forEachOnThreads(size_t n, size_t rows, const std::function<void(size_t)> &work)
{
    const unsigned threads = std::min<size_t>(sortThreads(rows), std::max<size_t>(n, 1));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i)
            work(i);
        return;
    }
    constexpr size_t kBlock = 16;
    std::atomic<size_t> next{0};
    inChunks(threads, [&](size_t, size_t, unsigned) {
        for (;;) {
            // Threads claim blocks of 16 as they become free, which evens out items of unequal
            // cost. For n = 40 the blocks are 0-16, 16-32 and 32-40; a claim starting at or past n
            // ends that thread's loop.
            const size_t from = next.fetch_add(kBlock);
            if (from >= n)
                return;
            for (size_t i = from; i < std::min(n, from + kBlock); ++i)
                work(i);
        }
    }, threads);
}
