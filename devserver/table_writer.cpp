/*
 * Carries out the inserts, updates and deletes that clients describe with text fragments.
 * Fragments are parsed or translated by devsql, and a write is tested against the table's rule,
 * the operator's rights, ownership and the contract rules. Updates and deletes first pass through
 * resolveRows, which turns the condition into a list of keys, so that the checks and the write
 * itself address the same rows. Some refusals are found only after a statement has run, so the
 * caller must hold a transaction and roll it back when the result is not ok.
 */
#include "table_writer.h"

#include "core/right_codes.h"
#include "database.h"
#include "numbering.h"
#include "pact_scope.h"
#include "server_context.h"
#include "sql_dialect.h"
#include "sql_functions.h"
#include "write_rules.h"

#include <algorithm>

namespace devserver {

namespace {

WriteResult refused(const QString &msg)
{
    WriteResult r;
    r.msg = msg;
    return r;
}

// The text of a literal value as the client wrote it ("3" or "'3'").
QString literalText(const QString &value)
{
    // 'it''s' becomes it's. The size test keeps a lone quote from serving as both the opening and
    // the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// Only 0, '0' and a bare NULL count as false. Expressions are not evaluated, so 1-1 counts as true
// and a caller guarding a flag refuses it.
bool isFalseLiteral(const QString &value)
{
    const QString t = literalText(value).trimmed();
    return t == u"0" || value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}

int indexOfColumn(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool condition(Database &db, const QString &text, QString *sql, QString *error)
{
    const devsql::Translation t = devsql::translateCondition(text, db.catalog());
    if (!t.ok) {
        *error = t.error;
        return false;
    }
    *sql = t.sql;
    return true;
}

// Counts only rows the operator may read: a duplicate test or an ownership
// check must not tell him about rows hidden from him.
int countRows(Database &db, const QString &table, const QString &where, QString *error)
{
    // A failed query is reported through error, so callers look at that before they use the count.
    return db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(db.readSource(table), where), {}, error)
        .toInt();
}

// Staff flags that decide who signs in and who is an administrator.
const QStringList &signInFlags()
{
    // Kept in lower case because updateRows looks them up among lowercased column names.
    static const QStringList flags = {QStringLiteral("gly_flag"), QStringLiteral("loginflag_p"),
                                      QStringLiteral("loginflag_m")};
    return flags;
}

// Amounts, prices and quantities beyond the 14 integer digits the client
// shows (DECIMAL(18,4), Currency) would read there as 0 or as nonsense.
QString rangeRefusal(Database &db, const QString &table, const QString &where)
{
    for (const QString &column : db.decimalColumnsOf(table)) {
        QString error;
        // Tests the values as stored, so the result of an expression such as price * 2 is covered
        // as well as a literal. 99999999999999 passes, 1e14 does not, and NULL is not counted.
        const int beyond = db.scalar(QStringLiteral("select count(*) from %1 where (%2) and abs(%3) >= 1e14")
                                         .arg(table, where, column),
                                     {}, &error)
                               .toInt();
        if (!error.isEmpty())
            return QStringLiteral("保存失败：%1").arg(error);
        if (beyond > 0)
            return QStringLiteral("数值超出允许的范围：%1").arg(column);
    }
    return QString();
}

// Only administrators change an administrator's row.
QString adminRowRefusal(Database &db, const OperatorInfo &op, const QString &table, const QString &where)
{
    if (table != u"aa_staff" || op.admin)
        return QString();
    QString error;
    // Appending with "and" works because resolveRows writes the condition as a single term, "key
    // in (...)" or "0". A condition with a bare "or" would need brackets here.
    const int admins = countRows(db, table, where + QStringLiteral(" and gly_flag <> 0"), &error);
    if (!error.isEmpty())
        return QStringLiteral("操作失败：%1").arg(error);
    return admins > 0 ? denialText(QStringLiteral("admin"), QString()) : QString();
}

} // namespace

// The lists of columns and values grow step by step: number, owner and link column are filled in
// before the statement is built, and the checks on contracts and amounts follow once the row
// exists. newKey starts as the rowid and becomes the value of keyColumn if the table has that
// column.
WriteResult insertRow(Database &db, const OperatorInfo &op, const NewRow &row)
{
    const QString table = row.table.trimmed().toLower();
    const TableRule rule = tableRule(db, table);
    // The name is pasted into the SQL below, where no bound parameter can stand, so it has to be a
    // plain identifier.
    if (!devsql::isPlainIdentifier(table) || !rule.writable)
        return refused(QStringLiteral("不允许向该表保存数据：%1").arg(row.table));
    if (!hasRight(op, rule.addRight))
        return refused(denialText(rule.addRight, QStringLiteral("新增")));

    QStringList columns;
    QStringList values;
    QString error;
    // A detail row whose every column was left out comes with two empty lists.
    const bool noColumns = row.columns.trimmed().isEmpty() && row.values.trimmed().isEmpty();
    if (!noColumns
        && (!devsql::parseColumnList(row.columns, &columns, &error)
            || !devsql::parseValueList(row.values, &values, &error)))
        return refused(error);
    const QStringList known = db.columnsOf(table);
    for (const QString &c : columns) {
        if (!known.contains(c, Qt::CaseInsensitive))
            return refused(QStringLiteral("表 %1 没有列 %2").arg(table, c));
    }

    if (row.numberSeries > 0) {
        const auto numberRule = loadNumberRule(db, row.numberSeries);
        if (!numberRule)
            return refused(QStringLiteral("没有编号规则：%1").arg(row.numberSeries));
        QString number;
        {
            Database::WriteTarget target(db, table);  // numbers of every row, hidden ones too
            number = nextNumber(db, *numberRule, table, op.departmentMark, devsql::now().date(), &error);
        }
        if (number.isEmpty())
            return refused(error);
        const int at = indexOfColumn(columns, QStringLiteral("tablecode"));
        // With columns (name, tablecode) and the single value 'x', the number is appended; a value
        // already given for tablecode is replaced; without the column, both lists grow. Two empty
        // lists also make at equal size() - 1, but a value count of -1 is impossible, so they
        // reach the last branch. Other mismatches are left to the count test below.
        if (at == columns.size() - 1 && values.size() == columns.size() - 1) {
            values.append(devsql::quoteText(number));  // the valueless trailing number column
        } else if (at >= 0 && values.size() == columns.size()) {
            values[at] = devsql::quoteText(number);
        } else if (at < 0) {
            columns.append(QStringLiteral("tablecode"));
            values.append(devsql::quoteText(number));
        }
    }
    // Has to follow the numbering, which may supply the one missing value.
    if (values.size() != columns.size())
        return refused(QStringLiteral("列数与值的个数不一致"));

    if (row.numberSeries <= 0 && !row.duplicateTest.trimmed().isEmpty()) {
        QString where;
        if (!condition(db, row.duplicateTest, &where, &error))
            return refused(error);
        // Runs before the insert, so the new row cannot be found as its own duplicate.
        const int found = countRows(db, table, QLatin1Char('(') + where + QLatin1Char(')'), &error);
        if (!error.isEmpty())
            return refused(QStringLiteral("保存失败：%1").arg(error));
        if (found > 0)
            return refused((row.caption.trimmed().isEmpty() ? QStringLiteral("数据") : row.caption.trimmed())
                           + QStringLiteral("已存在，请重新输入！"));
    }

    if (!rule.ownerCol.isEmpty()) {
        // A missing owner column is filled with the operator's id. A given one must spell that id,
        // as 3 or '3'; an expression such as 1+2 is not evaluated and is refused.
        const int at = indexOfColumn(columns, rule.ownerCol);
        if (at < 0) {
            columns.append(rule.ownerCol);
            values.append(QString::number(op.staffId));
        } else if (literalText(values[at]).trimmed() != QString::number(op.staffId)) {
            return refused(QStringLiteral("不能以其他操作员的名义保存%1！").arg(rule.ownerWord));
        }
    }
    if (table == u"aa_staff" && !op.admin) {
        for (const QString &flag : signInFlags()) {
            // Naming a flag is allowed as long as it is set to false, and a flag left out passes.
            const int at = indexOfColumn(columns, flag);
            if (at >= 0 && !isFalseLiteral(values[at]))
                return refused(denialText(QStringLiteral("admin"), QString()));
        }
    }
    if (!row.linkColumn.isEmpty()) {
        if (!devsql::isPlainIdentifier(row.linkColumn) || !known.contains(row.linkColumn, Qt::CaseInsensitive))
            return refused(QStringLiteral("表 %1 没有列 %2").arg(table, row.linkColumn));
        // linkValue wins over a value the client sent for the same column.
        const int at = indexOfColumn(columns, row.linkColumn);
        if (at < 0) {
            columns.append(row.linkColumn);
            values.append(QString::number(row.linkValue));
        } else {
            values[at] = QString::number(row.linkValue);
        }
    }

    // SQLite accepts no empty column list, so a row without columns needs the "default values"
    // form.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(table)
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    if (!db.run(sql, {}, &error))
        return refused(QStringLiteral("保存失败：%1").arg(error));
    WriteResult r;
    r.ok = true;
    // Read straight after the insert, before another statement could change it; the checks below
    // use it to address the new row.
    r.newKey = db.lastInsertRowId();
    // checked on the row as written; the caller's transaction drops it when refused
    const QString written = QStringLiteral("rowid = %1").arg(r.newKey);
    if (const QString refusal = pactOwnedRowsRefusal(db, table, written, op, PactWrite::Insert); !refusal.isEmpty())
        return refused(refusal);
    if (const QString refusal = pactReferenceRefusal(db, table, written); !refusal.isEmpty())
        return refused(refusal);
    if (const QString refusal = pactArchivedRowsRefusal(db, table, written, op); !refusal.isEmpty())
        return refused(refusal);
    if (const QString refusal = rangeRefusal(db, table, written); !refusal.isEmpty())
        return refused(refusal);
    const QString key = row.keyColumn.trimmed();
    // A missing or unknown key column is no error: newKey then remains the rowid.
    if (!key.isEmpty() && devsql::isPlainIdentifier(key) && known.contains(key, Qt::CaseInsensitive)) {
        Database::WriteTarget target(db, table);  // the row just written, also of a row-scoped table
        r.newKey = db.scalar(QStringLiteral("select %1 from %2 where rowid = ?").arg(key, table), {r.newKey})
                       .toLongLong();
    }
    return r;
}

// Runs the client's condition once and records the keys it matched. Later steps address rows by
// key, because an update may change the very column the condition tests: after "state = 2" is set
// on the rows with "state = 1", the original condition would no longer find them.
WriteResult resolveRows(Database &db, const QString &tableName, const QString &rows, RowsFor purpose, TargetRows *target)
{
    const QString table = tableName.trimmed().toLower();
    const bool update = purpose == RowsFor::Update;
    if (!devsql::isPlainIdentifier(table) || !tableRule(db, table).writable)
        return refused(
            (update ? QStringLiteral("不允许修改该表的数据：%1") : QStringLiteral("不允许删除该表的数据：%1")).arg(tableName));
    // An empty condition is refused and does not stand for the whole table.
    if (rows.trimmed().isEmpty())
        return refused(update ? QStringLiteral("更新条件不能为空") : QStringLiteral("删除条件不能为空"));
    QString where;
    QString error;
    if (!condition(db, rows, &where, &error))
        return refused(error);
    QString key = db.keyColumn(table);
    // A table without a key column is addressed by rowid, except a row-scoped one, which is
    // refused.
    if (key.isEmpty()) {
        if (db.isRowScoped(table))
            return refused(QStringLiteral("表 %1 没有主键").arg(table));
        key = QStringLiteral("rowid");
    }
    target->table = table;
    target->keys.clear();
    QStringList ids;
    // Selecting from the read source leaves out rows the operator may not read, so hidden rows
    // that match the condition are skipped without a message.
    Statement st(db.handle(), QStringLiteral("select %1 from %2 where (%3)").arg(key, db.readSource(table), where));
    while (st.next()) {
        target->keys.append(st.int64(0));
        ids.append(QString::number(target->keys.last()));
    }
    if (!st.ok() || st.failed())
        return refused((update ? QStringLiteral("保存失败：%1") : QStringLiteral("删除失败：%1")).arg(st.error()));
    // Keys 4 and 9 give "staffid in (4,9)" for a table keyed by staffid. No match is still ok: "0"
    // is false for each row, so a later update ends in a refusal, while a delete can succeed with
    // nothing removed.
    target->where = ids.isEmpty() ? QStringLiteral("0") : QStringLiteral("%1 in (%2)").arg(key, ids.join(QLatin1Char(',')));
    WriteResult r;
    r.ok = true;
    return r;
}

// Refusals that need no write come first: contract rules, columns, sign-in flags, rights,
// ownership and duplicates. Two snapshots are then taken just before the update and compared after
// it. A refusal past that point leaves changed rows behind for the caller's rollback.
WriteResult updateRows(Database &db, const OperatorInfo &op, const TargetRows &rows, const QString &setList,
                       const QString &duplicateTest, const QString &self)
{
    const QString &table = rows.table;
    const TableRule rule = tableRule(db, table);
    if (!devsql::isPlainIdentifier(table) || !rule.writable)
        return refused(QStringLiteral("不允许修改该表的数据：%1").arg(table));
    const QString &where = rows.where;
    // Contracts and their rows: the scope, the approval lock and the rights
    // of a side, on the rows as they are before the write.
    if (const QString refusal = pactWriteRefusal(db, table, where, op, PactWrite::Update); !refusal.isEmpty())
        return refused(refusal);
    QList<devsql::Assignment> items;
    QString error;
    if (!devsql::parseSetList(setList, db.catalog(), &items, &error))
        return refused(error);
    const QStringList known = db.columnsOf(table);
    QStringList setColumns;
    // The lowercased names serve the comparisons below; the statement itself uses the column as
    // parsed.
    for (const devsql::Assignment &a : items) {
        if (!known.contains(a.column, Qt::CaseInsensitive))
            return refused(QStringLiteral("表 %1 没有列 %2").arg(table, a.column));
        setColumns.append(a.column.toLower());
    }

    // Reading a notice counts for everybody; operators keep their own
    // lock minutes and print way without a staff right.
    const bool readingCount = table == u"oa_callboard" && items.size() == 1 && setColumns[0] == u"viewcnt"
        && items[0].expr.simplified().remove(QLatin1Char(' ')).compare(QLatin1String("viewcnt+1"), Qt::CaseInsensitive) == 0;
    bool ownSettings = false;
    if (table == u"aa_staff") {
        ownSettings = std::all_of(setColumns.begin(), setColumns.end(), [](const QString &c) {
            return c == u"idlemin" || c == u"printwayid";
        });
        if (ownSettings) {
            // "is not" also counts rows whose staffid is NULL, which "<>" would pass over. One row
            // of somebody else, or a failed count, withdraws the exemption.
            const int others = countRows(db, table, where + QStringLiteral(" and staffid is not %1").arg(op.staffId),
                                         &error);
            ownSettings = error.isEmpty() && others == 0;
        }
        // Stricter than insertRow: naming a flag is refused whatever its value, as setting 0 would
        // also alter an existing member.
        if (!op.admin && std::any_of(signInFlags().begin(), signInFlags().end(),
                                     [&](const QString &f) { return setColumns.contains(f); }))
            return refused(denialText(QStringLiteral("admin"), QString()));
        const QString adminRow = adminRowRefusal(db, op, table, where);
        if (!adminRow.isEmpty())
            return refused(adminRow);
    }
    // The key must stay fixed because rows.where addresses the rows by it; after a change, the
    // checks behind the update would look for the old keys and miss the rows.
    const QString key = db.keyColumn(table).toLower();
    if (!key.isEmpty() && setColumns.contains(key))
        return refused(QStringLiteral("不能修改关键列：%1").arg(key));
    // The exemption covers exactly viewcnt = viewcnt + 1, with spaces and case ignored. Setting
    // viewcnt = 5 takes the normal path through right and ownership.
    if (!readingCount) {
        if (!ownSettings && !hasRight(op, rule.editRight))
            return refused(denialText(rule.editRight, QStringLiteral("修改")));
        // Naming the owner column is enough for a refusal, even if the value would stay the same.
        if (!rule.ownerCol.isEmpty() && setColumns.contains(rule.ownerCol.toLower()))
            return refused(QStringLiteral("不能修改%1的作者！").arg(rule.ownerWord));
        const QString notOwn = ownershipRefusal(db, rule, table, where, op.staffId, QStringLiteral("修改"));
        if (!notOwn.isEmpty())
            return refused(notOwn);
    }

    if (!duplicateTest.trimmed().isEmpty()) {
        QString dup;
        if (!condition(db, duplicateTest, &dup, &error))
            return refused(error);
        QString selfWhere;
        if (!self.trimmed().isEmpty() && !condition(db, self, &selfWhere, &error))
            return refused(error);
        // self describes the row being edited, which would otherwise collide with itself: "(code =
        // 'A') and not (id = 7)" finds other rows with code A only.
        const QString test = QStringLiteral("(%1)").arg(dup)
            + (selfWhere.isEmpty() ? QString() : QStringLiteral(" and not (%1)").arg(selfWhere));
        const int found = countRows(db, table, test, &error);
        if (!error.isEmpty())
            return refused(QStringLiteral("保存失败：%1").arg(error));
        if (found > 0)
            return refused(QStringLiteral("已存在相同的数据，请重新输入！"));
    }

    QStringList sets;
    for (const devsql::Assignment &a : items)
        sets.append(a.column + QStringLiteral(" = ") + a.expr);
    // Rows of a contract stay with their owner: the same rows are checked
    // before and after the write.
    const bool owned = isPactOwnedTable(table);
    const bool amounts = !db.decimalColumnsOf(table).isEmpty();
    QString ownersBefore;
    if (owned && !pactOwnerSnapshot(db, table, where, &ownersBefore))
        return refused(QStringLiteral("保存失败：%1").arg(db.lastError()));
    QString archiveBefore;
    // An empty snapshot means there is nothing to compare, and the test after the write is
    // skipped.
    if (!pactArchiveSnapshot(db, table, where, setColumns, op, &archiveBefore))
        return refused(QStringLiteral("保存失败：%1").arg(db.lastError()));
    bool updated = false;
    {
        Database::WriteTarget target(db, table);
        // The write target covers the update alone; the block ends it before the checks below run.
        updated = db.run(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where),
                         {}, &error);
    }
    if (!updated)
        return refused(QStringLiteral("保存失败：%1").arg(error));
    // Zero means that the condition matched no row or that the rows went away after they were
    // resolved. It is asked before the checks below run statements of their own.
    if (db.changes() == 0)
        return refused(QStringLiteral("要修改的记录不存在，可能已被删除！"));
    if (const QString refusal = amounts ? rangeRefusal(db, table, where) : QString(); !refusal.isEmpty())
        return refused(refusal);
    if (owned) {
        QString ownersAfter;
        // Comparing the owners before and after catches a moved row whatever column or expression
        // moved it.
        if (!pactOwnerSnapshot(db, table, where, &ownersAfter) || ownersAfter != ownersBefore)
            return refused(QStringLiteral("不能把明细改到其他单据！"));
        if (const QString refusal = pactOwnedRowsRefusal(db, table, where, op, PactWrite::Update); !refusal.isEmpty())
            return refused(refusal);
        if (const QString refusal = pactReferenceRefusal(db, table, where); !refusal.isEmpty())
            return refused(refusal);
    }
    if (!archiveBefore.isEmpty()) {
        QString archiveAfter;
        if (!pactArchiveSnapshot(db, table, where, setColumns, op, &archiveAfter) || archiveAfter != archiveBefore)
            return refused(denialText(Rights::PactArchiveModify, QStringLiteral("修改")));
    }
    WriteResult r;
    r.ok = true;
    return r;
}

WriteResult deleteRows(Database &db, const OperatorInfo &op, const TargetRows &rows)
{
    const QString &table = rows.table;
    const TableRule rule = tableRule(db, table);
    if (!devsql::isPlainIdentifier(table) || !rule.writable)
        return refused(QStringLiteral("不允许删除该表的数据：%1").arg(table));
    const QString &where = rows.where;
    // The first refusal found is kept and the remaining checks are skipped, so their order decides
    // which message the user sees: contract rules, delete right, ownership, administrator row,
    // references from other data.
    QString refusal = pactWriteRefusal(db, table, where, op, PactWrite::Delete);
    if (refusal.isEmpty() && !hasRight(op, rule.delRight))
        refusal = denialText(rule.delRight, QStringLiteral("删除"));
    if (refusal.isEmpty())
        refusal = ownershipRefusal(db, rule, table, where, op.staffId, QStringLiteral("删除"));
    if (refusal.isEmpty())
        refusal = adminRowRefusal(db, op, table, where);
    if (refusal.isEmpty())
        refusal = referenceRefusal(db, table, where);
    if (!refusal.isEmpty())
        return refused(refusal);
    QString error;
    // Runs after the refusals, so dependent rows are touched only for a member who may be deleted.
    // The resolved keys are used as staffid values, which requires staffid to be the key column of
    // aa_staff. Without keys there is nobody to clean up after, and the list would be empty.
    if (table == u"aa_staff" && !rows.keys.isEmpty()) {
        // A staff member takes his password, rights and layouts with him.
        QStringList ids;
        for (const qint64 k : rows.keys)
            ids.append(QString::number(k));
        Database::Trusted trusted(db);
        for (const char *dependent : {"xt_staffpwd", "dev_pwdreset", "xt_authoritydetail", "aa_stafflvcfg"}) {
            // A failure here returns with the earlier deletes already done, leaving them to the
            // caller's rollback.
            if (!db.run(QStringLiteral("delete from %1 where staffid in (%2)")
                            .arg(QLatin1String(dependent), ids.join(QLatin1Char(','))),
                        {}, &error))
                return refused(QStringLiteral("删除失败：%1").arg(error));
        }
    }
    bool deleted = false;
    {
        Database::WriteTarget target(db, table);
        // The number of deleted rows is not examined, unlike in updateRows: rows that are already
        // gone still give ok.
        deleted = db.run(QStringLiteral("delete from %1 where %2").arg(table, where), {}, &error);
    }
    if (!deleted)
        return refused(QStringLiteral("删除失败：%1").arg(error));
    WriteResult r;
    r.ok = true;
    return r;
}

// For callers that hold the condition as text: resolves it and writes at once. A failed resolve is
// returned as it is, so its message reaches the client.
WriteResult updateRows(Database &db, const OperatorInfo &op, const QString &table, const QString &setList, const QString &rows,
                       const QString &duplicateTest, const QString &self)
{
    TargetRows target;
    const WriteResult resolved = resolveRows(db, table, rows, RowsFor::Update, &target);
    return resolved.ok ? updateRows(db, op, target, setList, duplicateTest, self) : resolved;
}

// The same pairing for deletes; RowsFor::Delete only selects the wording of the refusals in
// resolveRows.
WriteResult deleteRows(Database &db, const OperatorInfo &op, const QString &table, const QString &rows)
{
    TargetRows target;
    const WriteResult resolved = resolveRows(db, table, rows, RowsFor::Delete, &target);
    return resolved.ok ? deleteRows(db, op, target) : resolved;
}

} // namespace devserver
