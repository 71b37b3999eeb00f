/*
 * Rows of dev_tableright and dev_reference decide whether a write may go ahead. tableRule() yields
 * a table's rights and owner column, ownershipRefusal() uses them to count matching rows of other
 * authors, and referenceRefusal() counts rows that still point at the matching ones. An empty
 * string lets the write pass; a failed query comes back as a refusal text.
 */
#include "write_rules.h"

#include "database.h"
#include "sql_dialect.h"

namespace devserver {

TableRule tableRule(Database &db, const QString &table)
{
    TableRule r;
    // A table that does not exist or has no row in dev_tableright keeps writable false.
    if (!db.isTable(table))
        return r;
    Database::Trusted trusted(db);
    Statement st(db.handle(), QStringLiteral("select addright, editright, delright, ownercol, ownerword "
                                             "from dev_tableright where tbname = ?"));
    st.bind(1, table.toLower());
    if (!st.next())
        return r;
    r.writable = true;
    r.addRight = st.text(0).trimmed();
    r.editRight = st.text(1).trimmed();
    r.delRight = st.text(2).trimmed();
    r.ownerCol = st.text(3).trimmed();
    r.ownerWord = st.text(4).trimmed();
    return r;
}

QString ownershipRefusal(Database &db, const TableRule &rule, const QString &table, const QString &where, int opId,
                         const QString &verb)
{
    if (rule.ownerCol.isEmpty() || !devsql::isPlainIdentifier(rule.ownerCol))
        return QString();
    // `is not` also counts rows whose owner is null, which `<>` would pass over. The brackets
    // around the condition keep an `or` inside it from bypassing the owner test.
    QString error;
    // Within the read scope: a row hidden from the operator is answered as
    // "no such row", never as somebody else's.
    const QVariant others = db.scalar(QStringLiteral("select count(*) from %1 where (%2) and %3 is not ?")
                                          .arg(db.readSource(table), where, rule.ownerCol),
                                      {opId}, &error);
    if (!error.isEmpty())
        return QStringLiteral("操作失败：%1").arg(error);
    if (others.toInt() > 0)
        return QStringLiteral("该%1不是由您所新增，不能%2！").arg(rule.ownerWord, verb);
    return QString();
}

QString referenceRefusal(Database &db, const QString &table, const QString &where)
{
    struct Ref {
        QString keycol, reftable, refcol, message;
    };
    // Collected first, so that the Trusted scope and the statement have ended before the counting
    // queries run.
    QList<Ref> refs;
    {
        Database::Trusted trusted(db);
        Statement st(db.handle(), QStringLiteral("select keycol, reftable, refcol, message from dev_reference "
                                                 "where tbname = ?"));
        st.bind(1, table.toLower());
        while (st.next())
            refs.append({st.text(0), st.text(1), st.text(2), st.text(3)});
    }
    for (const Ref &ref : refs) {
        if (!devsql::isPlainIdentifier(ref.keycol) || !devsql::isPlainIdentifier(ref.reftable)
            || !devsql::isPlainIdentifier(ref.refcol) || !db.isTable(ref.reftable))
            continue;
        QString error;
        // With keycol pactid and the condition "pactid in (3,5)", this counts reftable rows whose
        // refcol is 3 or 5. The first rule with a hit ends the loop with its message.
        const QVariant used = db.scalar(
            QStringLiteral("select count(*) from %1 r where r.%2 in (select %3 from %4 where (%5))")
                .arg(ref.reftable, ref.refcol, ref.keycol, db.readSource(table), where),
            {}, &error);
        if (!error.isEmpty())
            return QStringLiteral("操作失败：%1").arg(error);
        if (used.toInt() > 0)
            return ref.message;
    }
    return QString();
}

} // namespace devserver
