#pragma once
// Overall rates of the receivable and payable summaries.
class MemTable;

// With flag not 0 and a table that has rows: sums the amount columns over all
// rows and writes the six rates (sum / contract amount sum x 100) into the
// current row. A null amount counts as 0; with a contract amount sum of 0
// every rate is 0. Throws std::runtime_error when a column is missing or a
// value is not a number; the row is then left unchanged.
void CalcPactRates(int flag, MemTable &table);
