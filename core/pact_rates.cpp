/*
 * Sums six amount columns over the whole table and writes each sum, as a percentage of the
 * by_t_amt sum, into one row. Column lookups and number parsing all come before the row is opened
 * for editing, so an error there leaves the data untouched.
 */
#include "pact_rates.h"

#include "platform/data/memtable.h"

#include <array>
#include <stdexcept>

namespace {

struct RatePair {
    const char *amount;
    const char *rate;
};
// The index ties the steps together: rates[i] and rateCols[i] belong to kRates[i].
constexpr std::array<RatePair, 6> kRates = {{
    {"by_t_skfpamt", "by_h_skfprate"},
    {"by_t_yskamt", "by_h_yskrate"},
    {"by_t_wskamt", "by_h_wskrate"},
    {"by_t_fkfpamt", "by_h_fkfprate"},
    {"by_t_yfkamt", "by_h_yfkrate"},
    {"by_t_wfkamt", "by_h_wfkrate"},
}};

int requireColumn(const MemTable &table, const char *name)
{
    const int col = table.findColumn(QString::fromLatin1(name));
    if (col < 0)
        throw std::runtime_error(std::string("missing field ") + name);
    return col;
}

// The rates only need a ratio; the amounts are read from their text as the
// server sent them.
double columnSum(const MemTable &table, int col)
{
    double sum = 0;
    for (int row = 0; row < table.recordCount(); ++row) {
        if (table.isNull(row, col))
            continue;
        const QString text = table.text(row, col).trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            throw std::runtime_error("not a number in " + table.column(col).name.toStdString()
                                     + ": " + text.toStdString());
        sum += v;
    }
    return sum;
}

} // namespace

void CalcPactRates(int flag, MemTable &table)
{
    if (flag == 0 || !table.isOpen() || table.isEmpty())
        return;
    const double base = columnSum(table, requireColumn(table, "by_t_amt"));
    std::array<double, kRates.size()> rates{};
    std::array<int, kRates.size()> rateCols{};
    for (size_t i = 0; i < kRates.size(); ++i) {
        const double sum = columnSum(table, requireColumn(table, kRates[i].amount));
        rateCols[i] = requireColumn(table, kRates[i].rate);
        // A base sum of 200 and an amount sum of 50 give 25.
        rates[i] = base == 0 ? 0.0 : sum / base * 100.0;
    }
    // The edit needs a current row; a negative record number means there is none yet.
    if (table.recNo() < 0)
        table.first();
    table.edit();
    for (size_t i = 0; i < kRates.size(); ++i)
        table.field(rateCols[i]).setFloat(rates[i]);
    table.post();
}
