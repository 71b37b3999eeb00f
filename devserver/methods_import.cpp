// "AA_InputData/": one spreadsheet row of an import. The captions name the
// fields; names are resolved to ids, numbers and dates checked, every value
// bound as a parameter. Audit values come from the session, never from the
// sheet ("录入人", "录入日期", "录入时间" are ignored).
#include "database.h"
#include "methods.h"
#include "pinyin.h"
#include "server_context.h"
#include "sql_functions.h"

#include <cmath>
#include <optional>

#include <QJsonArray>

namespace devserver {

namespace {

enum class Kind { Text, Number, Integer, Lookup };

struct FieldMap {
    const char16_t *caption;   // without the "*"
    const char *column;
    Kind kind = Kind::Text;
    const char *lookupTable = nullptr;   // Lookup: table whose "name" (or "tablecode") is given
    const char *lookupKey = nullptr;
};

struct TargetTable {
    const char *table;
    const char *key;
    const char16_t *codeCaption;   // the record's number
    const char16_t *nameCaption;   // its name
    const char *right;
    QList<FieldMap> fields;
    QList<QPair<const char *, int>> fixed;   // columns set to a constant
};

const TargetTable &goodsTarget()
{
    static const TargetTable t {
        "aa_goods", "goodsid", u"产品编号", u"产品名称", "0101003",
        {{u"产品编号", "tablecode"}, {u"产品名称", "name"}, {u"规格型号", "goodsmodal"}, {u"原厂编号", "providerno"},
         {u"类别", "goodstypeid", Kind::Lookup, "aa_goodstype", "goodstypeid"},
         {u"材质", "textureid", Kind::Lookup, "aa_texture", "textureid"},
         {u"产地", "pareaid", Kind::Lookup, "aa_parea", "pareaid"},
         {u"单位", "unitid", Kind::Lookup, "aa_unit", "unitid"},
         {u"品牌", "brandid", Kind::Lookup, "aa_brand", "brandid"},
         {u"颜色", "colorid", Kind::Lookup, "aa_color", "colorid"},
         {u"保质期", "pdays", Kind::Integer}, {u"条码", "barcode"},
         {u"默认仓库", "storeid", Kind::Lookup, "aa_store", "storeid"},
         {u"最大库存", "maxstock", Kind::Number}, {u"最小库存", "minstock", Kind::Number},
         {u"进货价", "inprice", Kind::Number}, {u"销售价", "outprice", Kind::Number},
         {u"成本价", "costprice", Kind::Number}, {u"备注", "remark"}},
        {{"useflag", 0}}};
    return t;
}

const TargetTable &companyTarget()
{
    static const TargetTable t {
        "aa_company", "companyid", u"客户编号", u"客户名称", "0100703",
        {{u"客户编号", "tablecode"}, {u"客户名称", "name"}, {u"联系电话", "phone"},
         {u"类别", "companytypeid", Kind::Lookup, "aa_companytype", "companytypeid"},
         {u"联系人", "linkman"}, {u"微信", "wxcode"}, {u"邮编", "zip"}, {u"地址", "adr"}, {u"网址", "url"},
         {u"邮箱", "e_mail"}, {u"QQ", "qq"}, {u"传真", "fax"}, {u"税号", "taxno"}, {u"开户帐号", "bankno"},
         {u"开户行", "bank"}, {u"备注", "remark"}},
        // an imported customer serves both sides until someone narrows it
        {{"useflag", 0}, {"jflag", 1}, {"yflag", 1}}};
    return t;
}

const char *const kImportRights[8] = {"0101003", "0100703", "0102203", "0105203",
                                      "0105303", "0105403", "0105503", "0107003"};

std::optional<QString> numberText(const QString &v)
{
    QString t = v.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return t;
}

QJsonObject importRow(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    bool ok = false;
    const qint64 kind = r.integer(QStringLiteral("inflag"), &ok);
    if (!ok || kind < 0 || kind > 7)
        return msgAnswer(QStringLiteral("导入类别不正确！"));
    if (!hasRight(*op, QString::fromLatin1(kImportRights[kind])))
        return msgAnswer(denialText(QString::fromLatin1(kImportRights[kind]), QStringLiteral("新增")));
    const QJsonArray fields = r.body().value(QStringLiteral("inputfld")).toArray();
    const QJsonArray values = r.body().value(QStringLiteral("inputdata")).toArray();
    const qint64 count = r.integer(QStringLiteral("fldcnt"));
    if (count != fields.size() || count != values.size() || count > 200)
        return msgAnswer(QStringLiteral("导入内容不完整！"));
    QHash<QString, QString> byCaption;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString caption = fields.at(i).toString().trimmed();
        if (caption.startsWith(QLatin1Char('*')))
            caption.remove(0, 1);
        if (!byCaption.contains(caption))
            byCaption.insert(caption, values.at(i).toString().trimmed());
    }
    if (kind >= 2) {
        if (!ctx.db.isTable(QStringLiteral("aa_pact")))
            return msgAnswer(QStringLiteral("本服务器尚无合同数据，不能导入！"));
        return msgAnswer(QStringLiteral("本服务器尚不支持导入此类资料！"));
    }
    const TargetTable &target = kind == 0 ? goodsTarget() : companyTarget();
    const QString code = byCaption.value(QString::fromUtf16(target.codeCaption));
    const QString name = byCaption.value(QString::fromUtf16(target.nameCaption));
    if (code.isEmpty())
        return msgAnswer(QString::fromUtf16(target.codeCaption) + QStringLiteral("不能为空！"));
    if (name.isEmpty())
        return msgAnswer(QString::fromUtf16(target.nameCaption) + QStringLiteral("不能为空！"));
    const QString table = QString::fromLatin1(target.table);
    if (ctx.db.scalar(QStringLiteral("select count(*) from %1 where tablecode = ?").arg(table), {code}).toInt() > 0)
        return msgAnswer(QString::fromUtf16(target.codeCaption) + QStringLiteral("已存在：") + code);

    const QStringList existing = ctx.db.columnsOf(table);
    QStringList columns;
    QVariantList params;
    auto put = [&](const QString &column, const QVariant &value) {
        if (existing.contains(column, Qt::CaseInsensitive) && !columns.contains(column)) {
            columns << column;
            params << value;
        }
    };
    for (const FieldMap &f : target.fields) {
        const QString caption = QString::fromUtf16(f.caption);
        if (!byCaption.contains(caption))
            continue;
        const QString v = byCaption.value(caption);
        const QString column = QString::fromLatin1(f.column);
        if (v.isEmpty())
            continue;
        switch (f.kind) {
        case Kind::Text:
            put(column, v);
            break;
        case Kind::Number: {
            const auto n = numberText(v);
            if (!n)
                return msgAnswer(caption + QStringLiteral("不是有效的数字：") + v);
            put(column, n->toDouble());
            break;
        }
        case Kind::Integer: {
            bool isInt = false;
            const qint64 n = v.toLongLong(&isInt);
            if (!isInt)
                return msgAnswer(caption + QStringLiteral("不是有效的整数：") + v);
            put(column, n);
            break;
        }
        case Kind::Lookup: {
            const QString lookup = QString::fromLatin1(f.lookupTable);
            const QString key = QString::fromLatin1(f.lookupKey);
            const QStringList cols = ctx.db.columnsOf(lookup);
            QString sql = QStringLiteral("select %1 from %2 where name = ?").arg(key, lookup);
            if (cols.contains(QStringLiteral("tablecode"), Qt::CaseInsensitive))
                sql += QStringLiteral(" or tablecode = ?1");
            const QVariant id = ctx.db.scalar(sql + QStringLiteral(" order by %1 limit 1").arg(key), {v});
            if (!id.isValid() || id.isNull())
                return msgAnswer(caption + QStringLiteral("不存在：") + v);
            put(column, id.toLongLong());
            break;
        }
        }
    }
    put(QStringLiteral("namecode"), pinyinInitials(name));
    for (const auto &[column, value] : target.fixed)
        put(QString::fromLatin1(column), value);
    const QString now = devsql::dateTimeText(devsql::now());
    put(QStringLiteral("startdate"), now.left(10));
    put(QStringLiteral("updatetime"), now);
    put(QStringLiteral("updateopid"), op->staffId);

    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    Transaction tx(ctx.db);
    QString error;
    if (!ctx.db.run(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u',')),
                    params, &error)
        || !tx.commit(&error))
        return msgAnswer(QStringLiteral("导入失败：%1").arg(error));
    const qint64 id = ctx.db.lastInsertRowId();
    ctx.log(op->staffId, QStringLiteral("导入%1：%2 %3（第%4行）")
                             .arg(kind == 0 ? QStringLiteral("产品") : QStringLiteral("客户"), code, name)
                             .arg(r.integer(QStringLiteral("rowindex"))),
            0, code, id);
    return msgAnswer(QString());
}

} // namespace

void addImportMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_InputData"), importRow);
}

} // namespace devserver
