#pragma once
// The data-set JSON written row by row, with no table in between: for the
// same columns and values the bytes are those of DatasetCodec::encodeJson
// for a table of unchanged rows. The stand-in server streams large result
// sets into it.
#include "memtable.h"

#include <QByteArray>
#include <memory>
#include <vector>

class DatasetStreamWriter {
public:
    explicit DatasetStreamWriter(const std::vector<ColumnDef> &columns,
                                 const QString &tableName = QStringLiteral("Table"));
    ~DatasetStreamWriter();
    DatasetStreamWriter(const DatasetStreamWriter &) = delete;
    DatasetStreamWriter &operator=(const DatasetStreamWriter &) = delete;

    // The number of rows to come, when known: the buffer is sized from the
    // first rows instead of growing step by step.
    void expectRows(qint64 rows);

    // One row: its values between beginRow() and endRow(), in column order;
    // a column without a value is null. Raw forms as MemTable's setters.
    void beginRow();
    void putInt(int col, qint64 raw);  // Int, Bool (0/1), decimal units, Date (JD), Time (ms), DateTime
    void putFloat(int col, double v);
    void putText(int col, QStringView v);
    void putUtf8(int col, const char *s, size_t n);
    void putBytes(int col, const char *data, size_t n);
    void endRow();

    // The document; the writer is spent.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Asks the system for huge pages behind a large buffer not yet written:
// touching tens of megabytes page by page costs more than writing them.
void HintHugePages(char *data, size_t size);
