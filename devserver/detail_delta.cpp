/*
 * Turns the numbered members of a save request into DeltaTable lists and writes one such list to
 * the database. readDetailDelta() only parses and checks the form; applyDetailDelta() first
 * resolves the conditions of all deletes and edits into target rows, then changes data. Both stop
 * at the first failure with a text in `error`. Rows written before a failure stay until the caller
 * rolls back its transaction.
 */
#include "detail_delta.h"

#include "database.h"
#include "server_context.h"
#include "table_writer.h"

#include <QJsonArray>

namespace devserver {

namespace {

// Takes the first `count` items of the array and ignores further ones. Null becomes an empty text
// and a number its decimal text; a boolean, object or nested array is refused. After false, `out`
// may be partly filled.
bool readTexts(const Request &r, const QString &key, int count, QStringList *out, QString *error)
{
    const QJsonValue v = r.body().value(key);
    if (!v.isArray() || v.toArray().size() < count) {
        *error = QStringLiteral("保存内容不完整：缺少 %1").arg(key);
        return false;
    }
    const QJsonArray a = v.toArray();
    out->clear();
    for (int i = 0; i < count; ++i) {
        const QJsonValue item = a.at(i);
        if (!item.isString() && !item.isDouble() && !item.isNull()) {
            *error = QStringLiteral("保存内容格式不正确：%1").arg(key);
            return false;
        }
        // 17 significant digits are enough to restore a double exactly: 12345678 stays "12345678",
        // while 0.1 becomes "0.10000000000000001".
        out->append(item.isDouble() ? QString::number(item.toDouble(), 'g', 17) : item.toString());
    }
    return true;
}

} // namespace

bool readDetailDelta(const Request &r, int tableCount, QList<DeltaTable> *tables, QString *error)
{
    tables->clear();
    // These counters stay outside the table loop on purpose. If table 0 has two inserts, it reads
    // insertdata0 and insertdata1, and table 1 begins at insertdata2.
    int insertNo = 0;
    int editNo = 0;
    int delNo = 0;
    for (int n = 0; n < tableCount; ++n) {
        const QString suffix = QString::number(n);
        DeltaTable t;
        t.table = r.text(QStringLiteral("detailtbname") + suffix).trimmed();
        if (t.table.isEmpty()) {
            *error = QStringLiteral("保存内容不完整：缺少 detailtbname%1").arg(suffix);
            return false;
        }
        bool ok1 = false, ok2 = false, ok3 = false;
        const qint64 inserts = r.integer(QStringLiteral("insertcnt") + suffix, &ok1);
        const qint64 edits = r.integer(QStringLiteral("editcnt") + suffix, &ok2);
        const qint64 deletes = r.integer(QStringLiteral("delcnt") + suffix, &ok3);
        // A count of 0 is valid, so a table may come with no changes; a negative one would
        // otherwise pass as an empty loop.
        if (!ok1 || !ok2 || !ok3 || inserts < 0 || edits < 0 || deletes < 0) {
            *error = QStringLiteral("保存内容不完整：%1 的行数不正确").arg(t.table);
            return false;
        }
        QStringList texts;
        for (qint64 i = 0; i < inserts; ++i) {
            if (!readTexts(r, QStringLiteral("insertdata%1").arg(insertNo++), 5, &texts, error))
                return false;
            t.inserts.append({texts[0], texts[1], texts[2], texts[3], texts[4]});
        }
        for (qint64 i = 0; i < edits; ++i) {
            if (!readTexts(r, QStringLiteral("editdata%1").arg(editNo++), 4, &texts, error))
                return false;
            t.edits.append({texts[0], texts[1], texts[2], texts[3]});
        }
        for (qint64 i = 0; i < deletes; ++i) {
            if (!readTexts(r, QStringLiteral("deldata%1").arg(delNo++), 1, &texts, error))
                return false;
            t.deletes.append(texts[0]);
        }
        tables->append(t);
    }
    return true;
}

bool applyDetailDelta(Database &db, const OperatorInfo &op, const DeltaTable &delta, QString *error,
                      const QString &linkColumn, qint64 linkValue)
{
    // Each condition is read once: the rows it names now are checked to
    // belong to the master row and written by their keys.
    auto resolve = [&](const QString &rows, RowsFor purpose, TargetRows *target) {
        const WriteResult r = resolveRows(db, delta.table, rows, purpose, target);
        if (!r.ok) {
            *error = r.msg;
            return false;
        }
        if (linkColumn.isEmpty())
            return true;
        QString failure;
        // "is not" also counts rows whose link column is null, which "<>" would pass over. With
        // linkValue 7 and rows holding 7, 7 and null the count is 1 and the save is refused. The
        // brackets keep an "or" inside the condition from escaping the link test. A failed query
        // is told from a count of 0 by `failure`.
        const int others = db.scalar(QStringLiteral("select count(*) from %1 where (%2) and %3 is not ?")
                                         .arg(target->table, target->where, linkColumn),
                                     {linkValue}, &failure)
                               .toInt();
        if (!failure.isEmpty())
            *error = QStringLiteral("保存失败：%1").arg(failure);
        else if (others > 0)
            *error = QStringLiteral("明细行不属于当前单据，不能保存！");
        return failure.isEmpty() && others == 0;
    };
    // Everything is resolved before the first write, so a delete cannot change which rows an
    // edit's condition finds. edits[i] must stay parallel to delta.edits[i], since the loop below
    // pairs them by index.
    QList<TargetRows> deletes, edits;
    for (const QString &rows : delta.deletes) {
        if (!resolve(rows, RowsFor::Delete, &deletes.emplace_back()))
            return false;
    }
    for (const DeltaEdit &e : delta.edits) {
        if (!resolve(e.rows, RowsFor::Update, &edits.emplace_back()))
            return false;
    }
    // Deletes go first, so the duplicate tests of later edits and inserts no longer meet the rows
    // that this save removes.
    for (const TargetRows &rows : deletes) {
        const WriteResult r = deleteRows(db, op, rows);
        if (!r.ok) {
            *error = r.msg;
            return false;
        }
    }
    for (qsizetype i = 0; i < delta.edits.size(); ++i) {
        const DeltaEdit &e = delta.edits[i];
        const WriteResult r = updateRows(db, op, edits[i], e.setList, e.duplicateTest, e.self);
        if (!r.ok) {
            *error = r.msg;
            return false;
        }
    }
    for (const DeltaInsert &i : delta.inserts) {
        NewRow row;
        row.table = delta.table;
        row.columns = i.columns;
        row.values = i.values;
        row.duplicateTest = i.duplicateTest;
        row.caption = i.caption;
        row.keyColumn = i.keyColumn;
        row.linkColumn = linkColumn;
        row.linkValue = linkValue;
        const WriteResult r = insertRow(db, op, row);
        if (!r.ok) {
            *error = r.msg;
            return false;
        }
    }
    return true;
}

} // namespace devserver
