#pragma once
// Sort keys of table columns as dense ranks: one small integer per row, equal
// values equal ranks, nulls 0. Rows are then ordered by stable counting
// passes over the ranks, so a sort by several keys costs no comparisons
// beyond those that rank each column once.
#include <QtGlobal>
#include <functional>
#include <vector>

class MemTable;

struct ColumnRanks {
    std::vector<quint32> rank;     // per live row
    quint32 count = 1;             // ranks run 0 .. count-1 (0 = null)
};

// Text is ranked in Chinese collation order (pinyin), the rest by value.
ColumnRanks rankColumn(const MemTable &table, int column);

// Reorders `order` (live rows) stably by the ranks; descending puts nulls last.
void stableSortByRanks(std::vector<int> &order, const ColumnRanks &ranks, bool descending);

// Runs work(i) for every i in [0, n) on a few threads, handing them out in
// small blocks; one thread when `rows` (the work in all) is small.
void forEachOnThreads(size_t n, size_t rows, const std::function<void(size_t)> &work);
