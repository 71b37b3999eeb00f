// AA_Tree1: insert, update and delete-all of the category trees. The server
// keeps the numbers and the code paths: a child's number is its parent's
// number followed by a two-digit running number, and "levelcode" is the path
// of keys from the top ("1.3."), so a prefix selects a node with its
// sub-nodes. The client's texts are read as values only; every statement
// binds them as parameters.
#include "methods.h"
#include "server_context.h"
#include "sql_dialect.h"
#include "write_rules.h"

#include <optional>

namespace devserver {

namespace {

// The texts the client sends for "no number test".
const QString NoTestMarker = QStringLiteral("lxs2020");

struct TreeTable {
    // Holds the lower-case name from the fixed list in treeTable, which is why the statements may
    // put it into their text; a table name cannot be bound.
    QString table;
    // The key column from the same fixed list, not the text the client sent.
    QString key;
};

// Only the four category tables, with the key the request names.
std::optional<TreeTable> treeTable(Database &db, const Request &r, bool needKey, QString *refusal)
{
    TreeTable t;
    // Trimmed and lower-cased before the lookup, so " AA_GoodsType " finds its entry.
    t.table = r.text(QStringLiteral("tbname")).trimmed().toLower();
    static const QHash<QString, QString> keys = {
        {QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid")},
        {QStringLiteral("aa_companytype"), QStringLiteral("companytypeid")},
        {QStringLiteral("aa_pacttype"), QStringLiteral("pacttypeid")},
        {QStringLiteral("aa_itemtype"), QStringLiteral("itemtypeid")},
    };
    // The name must be in the list and also be a table of this database.
    if (!keys.contains(t.table) || !db.isTable(t.table)) {
        *refusal = QStringLiteral("不是分类表：%1").arg(r.text(QStringLiteral("tbname")));
        return std::nullopt;
    }
    t.key = keys.value(t.table);
    // The client's key name is only compared, never used. Deleting everything passes needKey as
    // false, as it does not address a single row.
    if (needKey && r.text(QStringLiteral("keyid")).trimmed().toLower() != t.key) {
        *refusal = QStringLiteral("分类表的主键不符：%1").arg(r.text(QStringLiteral("keyid")));
        return std::nullopt;
    }
    return t;
}

// A quoted literal's text ("'a''b'" -> "a'b"); nullopt for anything else.
std::optional<QString> textLiteral(const QString &value)
{
    const QString v = value.trimmed();
    // The length test keeps a single quote character from serving as both the opening and the
    // closing quote.
    if (v.size() < 2 || !v.startsWith(QLatin1Char('\'')) || !v.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    QString inner = v.mid(1, v.size() - 2);
    // a lone quote inside is not a literal the tokenizer would give
    if (inner.replace(QStringLiteral("''"), QStringLiteral("\x01")).contains(QLatin1Char('\'')))
        return std::nullopt;
    // Doubled quotes were swapped for a marker character, so that any quote left over was a lone
    // one; here each marker becomes one quote.
    return inner.replace(QChar(1), QLatin1Char('\''));
}

// Runs a counting statement. Table and column names stand in its text, while the client's values
// come in through the parameters.
int countWhere(Database &db, const QString &sql, const QVariantList &params, QString *error)
{
    return db.scalar(sql, params, error).toInt();
}

// The next free number under a parent: its number and two digits.
QString nextTreeNumber(Database &db, const TreeTable &t, qint64 parentId, QString *error)
{
    // Stays empty for a top node, so the numbers at the top are the two digits alone.
    QString head;
    if (parentId > 0)
        head = db.scalar(QStringLiteral("select tablecode from %1 where %2 = ?").arg(t.table, t.key), {parentId}, error)
                   .toString();
    int last = 0;
    Statement st(db.handle(), QStringLiteral("select tablecode from %1 where parentid = ?").arg(t.table));
    st.bind(1, parentId);
    while (st.next()) {
        const QString code = st.text(0);
        // Counts only numbers made of the parent's number and two more characters. Under "01",
        // "0101" and "0107" take part, while a hand-typed "01-A1" is passed over.
        if (!code.startsWith(head) || code.size() != head.size() + 2)
            continue;
        bool ok = false;
        const int n = code.mid(head.size()).toInt(&ok);
        if (ok)
            last = qMax(last, n);
    }
    // Goes on after the highest number, so gaps are not filled: after "0101" and "0107" comes
    // "0108". Each candidate is checked against the whole table, since a typed number may sit
    // under another parent. After 99 the running part grows to three digits; those are skipped
    // above, so this loop steps past the ones in use.
    for (int n = last + 1; n < 10000; ++n) {
        const QString code = head + QString::number(n).rightJustified(2, QLatin1Char('0'));
        if (countWhere(db, QStringLiteral("select count(*) from %1 where tablecode = ?").arg(t.table), {code}, error) == 0)
            return code;
    }
    *error = QStringLiteral("无法自动编号");
    // An empty number tells insertNode that none was found and that the error text is set.
    return QString();
}

// Checks the table, the right and the three values, then writes the node in two steps, because its
// code path contains its own key.
QJsonObject insertNode(ServerContext &ctx, const OperatorInfo &op, const Request &r)
{
    QString error;
    const auto t = treeTable(ctx.db, r, true, &error);
    if (!t)
        return msgAnswer(error);
    // The right depends on the table, so the same request can be allowed for one category tree and
    // refused for another.
    const TableRule rule = tableRule(ctx.db, t->table);
    if (!rule.writable || !hasRight(op, rule.addRight))
        return msgAnswer(denialText(rule.addRight, QStringLiteral("新增")));

    QStringList values;
    if (!devsql::parseValueList(r.text(QStringLiteral("fldcontent")), &values, &error))
        return msgAnswer(error);
    // The content must be name, namecode and parent, in this order. The size is tested before each
    // access, so a shorter list is refused instead of being read past its end.
    const auto name = values.size() == 3 ? textLiteral(values[0]) : std::nullopt;
    const auto namecode = values.size() == 3 ? textLiteral(values[1]) : std::nullopt;
    if (!name || !namecode)
        return msgAnswer(QStringLiteral("分类资料的内容不完整"));
    if (name->isEmpty())
        return msgAnswer(QStringLiteral("名称不能为空！"));
    bool parentOk = false;
    const qint64 parentId = r.integer(QStringLiteral("parentid"), &parentOk);
    // The parent is sent twice, as a field and as the third value; both must agree, so a node
    // cannot be checked against one parent and meant for another.
    if (!parentOk || values[2].trimmed() != QString::number(parentId))
        return msgAnswer(QStringLiteral("上级分类不符"));
    // the parent and the number are checked where the node is written
    Transaction tx(ctx.db);
    // -1 stands for the top and has no row to look up. Any other parent, 0 included, must exist.
    if (parentId != -1
        && countWhere(ctx.db, QStringLiteral("select count(*) from %1 where %2 = ?").arg(t->table, t->key), {parentId},
                      &error)
            == 0)
        return msgAnswer(QStringLiteral("上级分类不存在，可能已被删除！"));

    // the client sends the number with its quotes doubled, as in its SQL texts
    QString number = r.text(QStringLiteral("tbcode")).replace(QStringLiteral("''"), QStringLiteral("'"));
    // Without a number from the client the next free one is taken; a given number is only tested
    // for being unused.
    if (number.isEmpty()) {
        number = nextTreeNumber(ctx.db, *t, parentId, &error);
        if (number.isEmpty())
            return msgAnswer(error);
    } else if (countWhere(ctx.db, QStringLiteral("select count(*) from %1 where tablecode = ?").arg(t->table), {number},
                          &error)
               > 0) {
        return msgAnswer(QStringLiteral("编号已存在，请重新输入！"));
    }
    // Stays empty for a top node, whose path then is just its own key and a dot.
    QString parentPath;
    if (parentId > 0)
        parentPath = ctx.db.scalar(QStringLiteral("select levelcode from %1 where %2 = ?").arg(t->table, t->key),
                                   {parentId})
                         .toString();
    // levelcode is left out here, because the key it ends with is assigned by this insert.
    if (!ctx.db.run(QStringLiteral("insert into %1 (parentid, name, namecode, tablecode) values (?, ?, ?, ?)")
                        .arg(t->table),
                    {parentId, *name, *namecode, number}, &error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    // Has to be read right after the insert, before another one changes it.
    const qint64 id = ctx.db.lastInsertRowId();
    // A parent path of "1.3." and the new key 12 give "1.3.12.". The closing dot matters for the
    // prefix test: without it "1.3" would also match the node "1.31".
    if (!ctx.db.run(QStringLiteral("update %1 set levelcode = ? where %2 = ?").arg(t->table, t->key),
                    {parentPath + QString::number(id) + QLatin1Char('.'), id}, &error)
        || !tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    return msgAnswer(QString());
}

// Takes the client's set list apart and builds a new statement from the checked columns, so
// nothing but bound values comes from the request.
QJsonObject updateNode(ServerContext &ctx, const OperatorInfo &op, const Request &r)
{
    QString error;
    const auto t = treeTable(ctx.db, r, true, &error);
    if (!t)
        return msgAnswer(error);
    const TableRule rule = tableRule(ctx.db, t->table);
    if (!rule.writable || !hasRight(op, rule.editRight))
        return msgAnswer(denialText(rule.editRight, QStringLiteral("修改")));
    bool idOk = false;
    const qint64 id = r.integer(QStringLiteral("tbid"), &idOk);
    if (!idOk || id <= 0)
        return msgAnswer(QStringLiteral("要修改的分类不存在，可能已被删除！"));

    QList<devsql::Assignment> items;
    if (!devsql::parseSetList(r.text(QStringLiteral("fldcontent")), ctx.db.catalog(), &items, &error))
        return msgAnswer(error);
    QStringList columns;
    QVariantList params;
    for (const devsql::Assignment &a : items) {
        const QString column = a.column.toLower();
        // The parent and levelcode cannot be set here; changing them would leave the paths of the
        // sub-nodes pointing to the old place.
        if (column != u"name" && column != u"namecode" && column != u"tablecode")
            return msgAnswer(QStringLiteral("分类资料不能修改列 %1").arg(a.column));
        // Only a plain quoted text is taken; an expression such as a sum or another column's name
        // is refused.
        const auto value = textLiteral(a.expr);
        if (!value)
            return msgAnswer(QStringLiteral("分类资料的内容不正确"));
        if (column == u"name" && value->isEmpty())
            return msgAnswer(QStringLiteral("名称不能为空！"));
        // the code paths stay, but an empty number would leave the node unfindable by number
        if (column == u"tablecode" && value->isEmpty())
            return msgAnswer(QStringLiteral("编号不能为空！"));
        // The column is one of the three names tested above, so it may stand in the text. Columns
        // and parameters grow together, which keeps each value at its own place.
        columns.append(column + QStringLiteral(" = ?"));
        params.append(*value);
    }
    // An empty list counts as success, and no transaction is opened.
    if (columns.isEmpty())
        return msgAnswer(QString());

    Transaction tx(ctx.db);
    const auto check = textLiteral(r.text(QStringLiteral("checkfld")));
    // The node's own row is left out of the count, so saving it with its number unchanged is not
    // taken for a duplicate. The marker, or a "checkfld" that is no quoted text, skips the test.
    if (check && *check != NoTestMarker
        && countWhere(ctx.db, QStringLiteral("select count(*) from %1 where tablecode = ? and %2 <> ?").arg(t->table, t->key),
                      {*check, id}, &error)
            > 0)
        return msgAnswer(QStringLiteral("编号已存在，请重新输入！"));

    // The key comes last, because its place in the statement follows those of the set list: name,
    // namecode, then the key.
    params.append(id);
    if (!ctx.db.run(QStringLiteral("update %1 set %2 where %3 = ?").arg(t->table, columns.join(QStringLiteral(", ")), t->key),
                    params, &error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    // No changed row means that the node has gone since the client loaded it; without this test
    // the save would be reported as done.
    if (ctx.db.changes() == 0)
        return msgAnswer(QStringLiteral("要修改的分类不存在，可能已被删除！"));
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    return msgAnswer(QString());
}

// Every row goes; the records filed under them keep their data without a category.
QJsonObject deleteAll(ServerContext &ctx, const OperatorInfo &op, const Request &r)
{
    QString error;
    const auto t = treeTable(ctx.db, r, false, &error);
    if (!t)
        return msgAnswer(error);
    const TableRule rule = tableRule(ctx.db, t->table);
    if (!rule.writable || !hasRight(op, rule.delRight))
        return msgAnswer(denialText(rule.delRight, QStringLiteral("删除")));
    // Clearing the references and deleting the rows share one transaction, so a failure cannot
    // leave records without a category while the tree still stands.
    Transaction tx(ctx.db);
    for (const QString &other : ctx.db.catalog().tables) {
        // Passes over the tree's own table, names that cannot stand unquoted in a statement,
        // catalog entries that are not tables, and tables without the key column.
        if (other == t->table || !devsql::isPlainIdentifier(other) || !ctx.db.isTable(other)
            || !ctx.db.columnsOf(other).contains(t->key, Qt::CaseInsensitive))
            continue;
        // Both places of the key column are filled by the one argument. The where part leaves rows
        // without a category untouched.
        if (!ctx.db.run(QStringLiteral("update %1 set %2 = null where %2 is not null").arg(other, t->key), {}, &error))
            return msgAnswer(QStringLiteral("删除失败：%1").arg(error));
    }
    if (!ctx.db.run(QStringLiteral("delete from %1").arg(t->table), {}, &error) || !tx.commit(&error))
        return msgAnswer(QStringLiteral("删除失败：%1").arg(error));
    return msgAnswer(QString());
}

// Checks the operator once for all three actions and hands him on; each action then tests its own
// right, since inserting, changing and deleting have separate ones.
QJsonObject tree1(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    if (!op)
        return refusal;
    // 0 inserts, 1 updates and 2 deletes the whole tree. An empty or unknown flag is refused, so
    // no action is taken by default.
    const QString flag = r.text(QStringLiteral("treeflag")).trimmed();
    if (flag == u"0")
        return insertNode(ctx, *op, r);
    if (flag == u"1")
        return updateNode(ctx, *op, r);
    if (flag == u"2")
        return deleteAll(ctx, *op, r);
    return msgAnswer(QStringLiteral("未知的分类操作：%1").arg(flag));
}

} // namespace

// All three tree actions are reached through this one name; "treeflag" tells them apart.
void addTreeMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_Tree1"), tree1);
}

} // namespace devserver
