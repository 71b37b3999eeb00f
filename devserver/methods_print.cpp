// PR_Print (the data sets of the report kinds) and PR_File (an uploaded
// print style with its template), and the demonstration report styles.
#include "core/right_codes.h"
#include "dataset_builder.h"
#include "methods.h"
#include "report_sources.h"
#include "server_context.h"
#include "sql_functions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

// The compiled-in templates; called outside any namespace, as Qt wants.
static void initPrintTemplates()
{
    // Registers the resources explicitly. If they are linked from a static library, the linker may
    // drop the automatic registration, and the paths under ":/print_templates/" would not open.
    Q_INIT_RESOURCE(print_templates);
}

namespace devserver {

namespace {

// Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
QJsonObject dataAnswer(const MemTable &table)
{
    QJsonObject a = msgAnswer(QString());
    a.insert(QStringLiteral("datacontent"), QString::fromLatin1(datasetBase64(table)));
    return a;
}

// Keeps datacontent in the answer, as an empty string. printData also uses it with an empty
// message for a kind or set it does not know: no data, but no error either.
QJsonObject printNoData(const QString &msg)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("datacontent"), QString());
    return a;
}

// The client's condition is " a.<key>=<id>" joined by " or ": only the ids
// are taken from it, never its text. False for anything else.
bool conditionIds(const QString &condition, const QString &key, QList<qint64> *ids)
{
    // Matches one term at the start of the text, with an optional leading "or". At most 18 digits
    // always fit a qint64; of a 19-digit number the last digit is left over, fails the next match
    // and makes the whole condition invalid.
    static const QRegularExpression part(QStringLiteral(R"(^\s*(?:or\s+)?a\.(\w+)\s*=\s*(\d{1,18})\s*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Each round cuts one term off the front: " a.pactid=12 or a.pactid=15" leaves "or
    // a.pactid=15" after the first round and gives 12 and 15.
    QString rest = condition;
    while (!rest.trimmed().isEmpty()) {
        const auto m = part.match(rest);
        // A term on another column is refused, and so is an "or" before the first id. The ids
        // found so far stay in the list, so a caller must not use them after false.
        if (!m.hasMatch() || m.captured(1).compare(key, Qt::CaseInsensitive) != 0
            || (ids->isEmpty() && rest.trimmed().startsWith(u"or", Qt::CaseInsensitive)))
            return false;
        ids->append(m.captured(2).toLongLong());
        rest = rest.mid(m.capturedLength());
    }
    // An empty condition is valid and yields no ids; printData may then choose a sample.
    return true;
}

// Holds only digits and commas, such as "12,15", so it can stand directly inside "in (...)".
QString idList(const QList<qint64> &ids)
{
    QStringList s;
    for (qint64 id : ids)
        s << QString::number(id);
    return s.join(u',');
}

// Columns of each kind's data sets, as our sample templates read them.
const char *kGoods = "select a.goodsid, a.tablecode, a.name, a.goodsmodal, a.by_goodsunit as by_unit, a.barcode, "
                     "a.outprice, a.printqty from v_aa_goodslist a";
const char *kPactList = "select a.pactid, a.tablecode, a.name, a.by_pacttype, a.by_jcompany, a.by_ycompany, a.signdate, "
                        "a.enddate, a.amt, a.by_salesman, a.printqty, '' as 文件名称, cast(null as blob) as 图片 "
                        "from v_aa_pactlist a";
// The left joins keep a contract without goods as one row with empty line columns; a contract with
// three lines gives three rows that repeat its head.
const char *kPactDetail = "select a.pactid, a.tablecode, a.name, a.by_jcompany, a.by_ycompany, a.jlinkman, a.ylinkman, "
                          "a.signdate, a.amt, a.remark, x.tablecode as goodscode, x.name as goodsname, x.goodsmodal, "
                          "u.name as by_unit, g.qty, g.price, g.amt as lineamt from v_aa_pactlist a "
                          "left join aa_pactgoods g on g.pactid = a.pactid left join aa_goods x on x.goodsid = g.goodsid "
                          "left join aa_unit u on u.unitid = x.unitid";
// Data set 0 of kind 3; kPactLines below is set 1 of the same report.
const char *kPactHead = "select a.pactid, a.tablecode, a.name, a.by_jcompany, a.by_ycompany, a.signdate, a.amt "
                        "from v_aa_pactlist a";
// Has no contract view of its own, so printData has to add the scope through a subquery.
const char *kPactLines = "select x.tablecode as goodscode, x.name as goodsname, x.goodsmodal, u.name as by_unit, g.qty, "
                         "g.price, g.amt as lineamt from aa_pactgoods g left join aa_goods x on x.goodsid = g.goodsid "
                         "left join aa_unit u on u.unitid = x.unitid";

// The kind in flag1 and the data set in flag2 choose a fixed select. Parsed ids or tbid, the
// operator's scope, an order and a limit are then added to it, and the rows go back as one encoded
// table.
QJsonObject printData(ServerContext &ctx, const Request &r)
{
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, refusal);
    // Only the message is taken from the refusal, so that the answer still has its datacontent
    // field.
    if (!op)
        return printNoData(refusal.value(QStringLiteral("msg")).toString());
    const int kind = int(r.integer(QStringLiteral("flag1")));
    const int set = int(r.integer(QStringLiteral("flag2")));
    const qint64 tbid = r.integer(QStringLiteral("tbid"));
    const QString condition = r.text(QStringLiteral("condition"));
    QList<qint64> ids;
    // Goods conditions must name goodsid, those of all other kinds pactid; a condition on the
    // wrong key is refused just below.
    const QString key = kind == 0 ? QStringLiteral("goodsid") : QStringLiteral("pactid");
    if (!conditionIds(condition, key, &ids))
        return printNoData(QStringLiteral("打印条件无效：%1").arg(condition));

    QString sql;
    QString where;
    // Appended straight after a finished condition, so it has to bring its own leading "and"; this
    // is why the samples start with "where 1=1". Each query that uses it gives v_aa_pactlist the
    // alias a.
    const QString scope = contractScope(*op);
    // No record and no condition (designing, previewing a style): a sample.
    const bool sample = ids.isEmpty() && tbid == 0;
    const QString limit = sample ? QStringLiteral(" limit 20") : QString();
    switch (kind) {
    case 0:
        if (set != 0)
            return printNoData(QString());
        // Goods do not belong to a contract, so the contract scope is not added here.
        sql = QString::fromUtf8(kGoods);
        where = sample ? QStringLiteral(" where 1=1") : QStringLiteral(" where a.goodsid in (%1)").arg(idList(ids));
        sql += where + QStringLiteral(" order by a.tablecode") + limit;
        break;
    case 1:
    case 2:
        if (set != 0)
            return printNoData(QString());
        sql = QString::fromUtf8(kind == 1 ? kPactList : kPactDetail);
        where = sample ? QStringLiteral(" where 1=1") : QStringLiteral(" where a.pactid in (%1)").arg(idList(ids));
        // Ordering by contract and then by line keeps the lines of one contract together. The
        // detail sample takes 40 rows instead of 20, since its limit counts lines, not contracts.
        sql += where + scope + (kind == 1 ? QStringLiteral(" order by a.tablecode") : QStringLiteral(" order by a.pactid, g.pactgoodsid"))
            + (sample ? (kind == 1 ? limit : QStringLiteral(" limit 40")) : QString());
        break;
    // The braces are needed: without them the jump to default would cross the initialisation of
    // pact, which C++ forbids.
    case 3: {
        // tbid names the contract; a sample takes the first one there is
        qint64 pact = tbid;
        // The sample contract is picked within the operator's scope too.
        if (pact == 0)
            pact = ctx.db.scalar(QStringLiteral("select a.pactid from v_aa_pactlist a where 1=1") + scope
                                 + QStringLiteral(" order by a.pactid limit 1"))
                       .toLongLong();
        // Both sets repeat the scope, because tbid comes from the client and may name a contract
        // outside it; the query then simply finds no rows. In set 1 the scope is filled in after
        // the id.
        if (set == 0)
            sql = QString::fromUtf8(kPactHead) + QStringLiteral(" where a.pactid = %1").arg(pact) + scope;
        else if (set == 1)
            sql = QString::fromUtf8(kPactLines) + QStringLiteral(" where g.pactid = %1 and exists (select 1 from v_aa_pactlist a "
                                                                 "where a.pactid = g.pactid%2) order by g.pactgoodsid")
                                                      .arg(pact)
                                                      .arg(scope);
        else
            return printNoData(QString());
        break;
    }
    default: return printNoData(QString());
    }
    Statement st(ctx.db.handle(), sql);
    MemTable table;
    QString error;
    // The statement can fail when it is prepared or while its rows are read; the message takes the
    // text from whichever step failed.
    if (!st.ok() || !tableFromStatement(ctx.db, st, table, &error))
        return printNoData(QStringLiteral("查询失败：%1").arg(st.ok() ? error : st.error()));
    return dataAnswer(table);
}

// A plain file name for the template folder, or empty.
QString plainName(const QString &name)
{
    // The trimmed name is what gets returned, stored and used on disk. Separators and colons are
    // refused, so the name cannot carry a folder or a drive.
    const QString n = name.trimmed();
    // no hidden files (".", "..", ".htaccess") either
    if (n.isEmpty() || n.startsWith(u'.') || n.contains(u'/') || n.contains(u'\\') || n.contains(u':'))
        return QString();
    // A control character makes the whole name invalid; it is not cut out.
    for (QChar c : n)
        if (c.unicode() < 0x20)
            return QString();
    return n;
}

// The template file is written first and its pr_printcfg row second. The file name identifies
// both, so uploading the same name again replaces the template and updates the row.
QJsonObject printFile(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    // the right of the print style list's upload command
    if (!hasRight(*op, Rights::PrintStyleAdd))
        return msgAnswer(denialText(Rights::PrintStyleAdd, QStringLiteral("新增")));
    const QString file = plainName(r.text(QStringLiteral("printfile")));
    if (file.isEmpty())
        return msgAnswer(QStringLiteral("打印文件名称无效！"));
    // By default Qt skips characters that are not Base64, so the test below catches content from
    // which nothing could be decoded.
    const QByteArray content = QByteArray::fromBase64(r.text(QStringLiteral("filedata")).toLatin1());
    if (content.isEmpty())
        return msgAnswer(QStringLiteral("样式文件为空！"));
    QDir().mkpath(ctx.templateDir());
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed upload
    // leaves an existing template as it was.
    QSaveFile f(QDir(ctx.templateDir()).filePath(file));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        return msgAnswer(QStringLiteral("样式文件保存失败！"));
    const QString now = devsql::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The order serves both statements below. The file name comes last because it is the where
    // value of the update and the last column of the insert; a new column needs its value at the
    // same position in all three places.
    const QVariantList values{r.text(QStringLiteral("stylename")), r.text(QStringLiteral("defaultname")),
                              r.text(QStringLiteral("mydefinename")), r.integer(QStringLiteral("curno")),
                              r.integer(QStringLiteral("flag1")), r.integer(QStringLiteral("flag2")),
                              r.integer(QStringLiteral("qty")), r.integer(QStringLiteral("defaultstyle")) != 0 ? 1 : 0,
                              r.text(QStringLiteral("remark")), op->name, r.accountId(), now, file};
    QString error;
    // Decides between update and insert, so an upload under a known name does not add a second
    // row.
    const bool exists = ctx.db.scalar(QStringLiteral("select count(*) from pr_printcfg where PrintFile = ?"), {file}).toInt() > 0;
    const bool ok = exists
        ? ctx.db.run(QStringLiteral("update pr_printcfg set stylename=?, DefaultName=?, MydefineName=?, curno=?, flag1=?, "
                                    "flag2=?, qty=?, defaultstyle=?, remark=?, postop=?, postaccountid=?, postdatetime=? "
                                    "where PrintFile=?"),
                     values, &error)
        : ctx.db.run(QStringLiteral("insert into pr_printcfg (stylename, DefaultName, MydefineName, curno, flag1, flag2, qty, "
                                    "defaultstyle, remark, postop, postaccountid, postdatetime, PrintFile) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     values, &error);
    if (!ok)
        return msgAnswer(QStringLiteral("样式保存失败：%1").arg(error));
    ctx.log(op->staffId, QStringLiteral("上传打印样式：%1").arg(file));
    answer = msgAnswer(QString());
    // The same time string that was stored in the row.
    answer.insert(QStringLiteral("postdatetime"), now);
    return answer;
}

} // namespace

void addPrintMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("PR_Print"), printData);
    methods.insert(QStringLiteral("PR_File"), printFile);
}

// Copies each compiled-in sample to the template folder and then adds its row. It stops at the
// first failure and does not undo the styles already done. Unlike printFile it does not look for
// existing rows, so it expects a table without these styles; error must not be null.
bool loadDemoReportStyles(Database &db, const QString &templateDir, QString *error)
{
    struct Style {
        const char16_t *name;
        // Also the index into kinds, so it must stay between 0 and 3. The row stores it in flag2,
        // while flag1 is 0.
        int kind;
        // Name inside the compiled-in resources; file below is the name on disk and in PrintFile.
        const char *sample;
        const char *file;
        int qty;
    };
    static const Style styles[] = {
        {u"产品标签（条码）", 0, "Sample_barcode.fr3", "aa_barcode1.fr3", 1},
        {u"合同列表", 1, "Sample_pactlist.fr3", "aa_pactlist1.fr3", 1},
        {u"合同明细", 2, "Sample_pactdetail.fr3", "aa_pactdetail1.fr3", 1},
        {u"合同产品清单", 3, "Sample_pactgoods.fr3", "aa_pactgoods1.fr3", 2},
    };
    // Indexed by Style::kind; the text fills both DefaultName and MydefineName.
    static const char16_t *kinds[] = {u"产品标签", u"合同列表", u"合同明细", u"合同产品"};
    initPrintTemplates();
    QDir().mkpath(templateDir);
    for (const Style &s : styles) {
        QFile in(QStringLiteral(":/print_templates/") + QString::fromLatin1(s.sample));
        QSaveFile out(QDir(templateDir).filePath(QString::fromLatin1(s.file)));
        // The order matters: both files must be open before the copy, and the template appears
        // under its name only with the commit. The row is added after that, so it never points to
        // a template that was not written.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
            *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(s.sample), out.errorString());
            return false;
        }
        if (!db.run(QStringLiteral("insert into pr_printcfg (stylename, DefaultName, MydefineName, PrintFile, curno, "
                                   "flag1, flag2, qty, defaultstyle, remark, postop, postaccountid, postdatetime) "
                                   "values (?, ?, ?, ?, 1, 0, ?, ?, 1, '', 'admin', 1, ?)"),
                    {QString::fromUtf16(s.name), QString::fromUtf16(kinds[s.kind]), QString::fromUtf16(kinds[s.kind]),
                     QString::fromLatin1(s.file), s.kind, s.qty,
                     devsql::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                    error))
            return false;
    }
    return true;
}

} // namespace devserver
