// XT_ColCfg, XT_ColCopy: an operator's grid layouts in aa_stafflvcfg.
#include "core/right_codes.h"
#include "methods.h"
#include "server_context.h"

#include <QJsonArray>

namespace devserver {

namespace {

// Takes only the first element of the array a row field arrives in; anything that is not an array,
// or is empty, gives an empty string. Numbers go through qint64 because formatting the double
// directly would turn 1234567 into "1.23457e+06", which no longer parses as an id.
QString firstText(const QJsonValue &v)
{
    if (!v.isArray() || v.toArray().isEmpty())
        return QString();
    const QJsonValue item = v.toArray().at(0);
    return item.isDouble() ? QString::number(qint64(item.toDouble())) : item.toString();
}

// Replaces the operator's rows of a grid (or, with qrcodeflag 1, the shared
// rows of one QR content style) with the rows sent.
QJsonObject colCfg(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    // This flag decides three things together: the right that is needed, the owner each row must
    // carry and which rows the delete removes.
    const bool qrStyle = r.text(QStringLiteral("qrcodeflag")).trimmed() == u"1";
    const QString right = qrStyle ? Rights::PrintStyleBrowse : Rights::GridColumnsAdd;
    if (!hasRight(*op, right))
        return msgAnswer(denialText(right, QStringLiteral("新增")));
    const QString grid = r.text(QStringLiteral("gridname"));
    if (grid.trimmed().isEmpty())
        return msgAnswer(QStringLiteral("表格名称不能为空"));
    const QString style = r.text(QStringLiteral("qrcodestyle")).trimmed();

    QStringList columns;
    QString error;
    if (!devsql::parseColumnList(r.text(QStringLiteral("fldname")), &columns, &error))
        return msgAnswer(error);
    // The first two positions are fixed because the row checks below read the owner from values[0]
    // and the grid from values[1].
    if (columns.size() < 2 || columns[0].compare(QLatin1String("staffid"), Qt::CaseInsensitive) != 0
        || columns[1].compare(QLatin1String("gridname"), Qt::CaseInsensitive) != 0)
        return msgAnswer(QStringLiteral("列配置的列名应以 staffid,gridname 开头"));
    // Column names are joined into the insert text and cannot be bound as parameters, so only
    // names the table really has may pass.
    const QStringList known = ctx.db.columnsOf(QStringLiteral("aa_stafflvcfg"));
    for (const QString &c : columns) {
        if (!known.contains(c, Qt::CaseInsensitive) || c.compare(QLatin1String("stafflvcfgid"), Qt::CaseInsensitive) == 0)
            return msgAnswer(QStringLiteral("列配置中没有列 %1").arg(c));
    }
    const int styleColumn = columns.indexOf(QStringLiteral("s_bycolname"));
    bool ok = false;
    const qint64 rows = r.integer(QStringLiteral("rowcnt"), &ok);
    if (!ok || rows < 0)
        return msgAnswer(QStringLiteral("行数不正确"));

    QList<QStringList> valueRows;
    // Compared as literal text with the first value of each row: operator 12 must send 12, and a
    // shared row must send NULL.
    const QString owner = qrStyle ? QStringLiteral("NULL") : QString::number(op->staffId);
    // A rowcnt of 2 reads insertdata0 and insertdata1, while messages count rows from 1.
    for (qint64 i = 0; i < rows; ++i) {
        QStringList values;
        if (!devsql::parseValueList(firstText(r.body().value(QStringLiteral("insertdata%1").arg(i))), &values, &error))
            return msgAnswer(QStringLiteral("第%1行：%2").arg(i + 1).arg(error));
        if (values.size() != columns.size())
            return msgAnswer(QStringLiteral("第%1行：列数与值的个数不一致").arg(i + 1));
        if (values[0].compare(owner, Qt::CaseInsensitive) != 0)
            return msgAnswer(QStringLiteral("只能保存自己的列配置！"));
        // The parsed values are still SQL literals, so the plain grid name is quoted before
        // comparing. This keeps the inserted rows within the grid that the delete clears.
        if (values[1] != devsql::quoteText(grid))
            return msgAnswer(QStringLiteral("第%1行：表格名称不一致").arg(i + 1));
        // The request's style overrides the one in the row, so the new rows match the delete's
        // filter and the next save can replace them.
        if (qrStyle && styleColumn >= 0)
            values[styleColumn] = devsql::quoteText(style);
        valueRows.append(values);
    }
    // Column list and rows grow together: 5 names with 5 values become 6 with 6.
    if (qrStyle && styleColumn < 0) {
        columns.append(QStringLiteral("s_bycolname"));
        for (QStringList &v : valueRows)
            v.append(devsql::quoteText(style));
    }

    // Opened only after every row has passed, so a rejected request has not touched the stored
    // layout. With rowcnt 0 the delete still runs and the layout ends up empty.
    Transaction tx(ctx.db);
    // Shared rows have no staffid and need "is null", since "= NULL" matches nothing. An empty
    // style also finds rows whose s_bycolname is NULL.
    const bool cleared = qrStyle
        ? ctx.db.run(QStringLiteral("delete from aa_stafflvcfg where staffid is null and gridname = ? and "
                                    "ifnull(s_bycolname, '') = ?"),
                     {grid, style}, &error)
        : ctx.db.run(QStringLiteral("delete from aa_stafflvcfg where staffid = ? and gridname = ?"),
                     {op->staffId, grid}, &error);
    if (!cleared)
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    const QString head = QStringLiteral("insert into aa_stafflvcfg (%1) values (").arg(columns.join(QStringLiteral(", ")));
    for (const QStringList &v : valueRows) {
        if (!ctx.db.run(head + v.join(QStringLiteral(", ")) + QLatin1Char(')'), {}, &error))
            return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    }
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    return msgAnswer(QString());
}

// Gives each target operator a copy of the source operator's rows of a grid.
QJsonObject colCopy(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    if (!hasRight(*op, Rights::GridColumnsAdd))
        return msgAnswer(denialText(Rights::GridColumnsAdd, QStringLiteral("新增")));
    const QString grid = r.text(QStringLiteral("gridname"));
    const qint64 source = r.integer(QStringLiteral("souid"));
    bool ok = false;
    const qint64 count = r.integer(QStringLiteral("rowcnt"), &ok);
    if (!ok || count < 0)
        return msgAnswer(QStringLiteral("行数不正确"));
    // All targets are checked before anything is written, so one bad id refuses the whole copy.
    QList<qint64> targets;
    for (qint64 i = 0; i < count; ++i) {
        bool good = false;
        const qint64 id = firstText(r.body().value(QStringLiteral("insertdata%1").arg(i))).trimmed().toLongLong(&good);
        if (!good || !ctx.loadOperator(int(id)))
            return msgAnswer(QStringLiteral("第%1个操作员不存在").arg(i + 1));
        // Another operator's layout is replaced by administrators only.
        if (id != op->staffId && !op->admin)
            return msgAnswer(denialText(QStringLiteral("admin"), QString()));
        // The source is skipped because its rows would be deleted before the select could read
        // them.
        if (id != source)
            targets.append(id);
    }
    // Read from the table, so a column added later is copied too. The row id is not carried over,
    // and staffid is supplied as the target's.
    QStringList columns = ctx.db.columnsOf(QStringLiteral("aa_stafflvcfg"));
    columns.removeIf([](const QString &c) {
        return c.compare(QLatin1String("stafflvcfgid"), Qt::CaseInsensitive) == 0
            || c.compare(QLatin1String("staffid"), Qt::CaseInsensitive) == 0;
    });
    const QString list = columns.join(QStringLiteral(", "));
    QString error;
    Transaction tx(ctx.db);
    // The same list fills both places of %1, which keeps inserted and selected columns in step. A
    // source without rows leaves the target with none; a target listed twice just gets the same
    // copy again.
    for (qint64 target : targets) {
        if (!ctx.db.run(QStringLiteral("delete from aa_stafflvcfg where staffid = ? and gridname = ?"), {target, grid},
                        &error)
            || !ctx.db.run(QStringLiteral("insert into aa_stafflvcfg (staffid, %1) select ?, %1 from aa_stafflvcfg "
                                          "where staffid = ? and gridname = ? order by stafflvcfgid")
                               .arg(list),
                           {target, source, grid}, &error))
            return msgAnswer(QStringLiteral("复制失败：%1").arg(error));
    }
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("复制失败：%1").arg(error));
    return msgAnswer(QString());
}

} // namespace

// The handlers are local to this file and reach callers only through this table. Inserting a name
// that is already there replaces its handler.
void addLayoutMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("XT_ColCfg"), colCfg);
    methods.insert(QStringLiteral("XT_ColCopy"), colCopy);
}

} // namespace devserver
