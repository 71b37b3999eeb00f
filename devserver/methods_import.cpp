// "AA_InputData/": one spreadsheet row of an import. The captions name the
// fields; names are resolved to ids, numbers, dates and fixed words checked,
// every value bound as a parameter. Audit values come from the session,
// never from the sheet ("录入人", "录入日期", "录入时间" are ignored).
//
// Kinds: 0 products, 1 customers, 2 contracts, 3 receipts, 4 payments,
// 5 receiving invoices, 6 paying invoices, 7 product lines of contracts.
// Records of a contract (3-7) name it by its number and reach only the
// contracts of the operator's data scope; one out of his scope reads as
// missing.
#include "core/right_codes.h"
#include "database.h"
#include "methods.h"
#include "pact_log.h"
#include "numbering.h"
#include "pact_scope.h"
#include "pinyin.h"
#include "server_context.h"
#include "sql_functions.h"
#include "write_rules.h"

#include <cmath>
#include <optional>

#include <QJsonArray>

namespace devserver {

namespace {

// Number may be negative and Amount may not. Integer takes whole numbers only, Date drops the
// time, Lookup turns a name into a key and Choice turns a fixed word into its code.
enum class Kind { Text, Number, Amount, Integer, Date, Lookup, Choice };

struct Word {
    const char16_t *word;
    int code;
};
using Words = QList<Word>;

// One caption: the column it fills and how its text is read.
struct FieldMap {
    QString caption;  // without the "*"
    QString column;
    Kind kind = Kind::Text;
    QString lookupTable{}; // Lookup: a row whose "name" (or "tablecode") is the text
    QString lookupKey{};
    const Words *words = nullptr;  // Choice: the words and their codes
};

// Leaves the kind out and so depends on FieldMap's default staying Text.
FieldMap text(const char16_t *caption, const char *column)
{
    return {QString::fromUtf16(caption), QString::fromLatin1(column)};
}
// Despite its name it also builds the Integer, Amount and Date captions; the last argument
// decides.
FieldMap number(const char16_t *caption, const char *column, Kind kind = Kind::Number)
{
    return {QString::fromUtf16(caption), QString::fromLatin1(column), kind};
}
// The key column defaults to the column being filled, as with "brandid" in aa_brand. It must be
// given where the two differ: "salesmanid" is filled from "staffid" of aa_staff.
FieldMap lookup(const char16_t *caption, const char *column, const char *table, const char *key = nullptr)
{
    return {QString::fromUtf16(caption), QString::fromLatin1(column), Kind::Lookup, QString::fromLatin1(table),
            QString::fromLatin1(key ? key : column)};
}
// Only the pointer is kept, so the word list has to outlive the field list. The lists used here
// are constants of this namespace.
FieldMap choice(const char16_t *caption, const char *column, const Words *words)
{
    return {QString::fromUtf16(caption), QString::fromLatin1(column), Kind::Choice, {}, {}, words};
}

// The columns and values of the row being built; columns the table lacks
// are left out, and a column keeps its first value.
class RowValues {
public:
    explicit RowValues(QStringList existing) : m_existing(std::move(existing)) {}
    void put(const QString &column, const QVariant &value)
    {
        // Callers build on the first value winning: they read the sheet first and put defaults
        // afterwards, which then fill gaps only. The same rule means that a caption mapped to an
        // audit column would override the session's value, so none may be added to the field
        // lists.
        if (m_existing.contains(column, Qt::CaseInsensitive) && !m_columns.contains(column, Qt::CaseInsensitive)) {
            m_columns << column;
            m_values << value;
        }
    }
    bool has(const QString &column) const { return m_columns.contains(column, Qt::CaseInsensitive); }
    QVariant value(const QString &column) const
    {
        // An absent column gives an invalid QVariant, which reads as 0 or as an empty text. Where
        // absent and zero differ, the callers ask has() or isNull().
        const qsizetype at = m_columns.indexOf(column);
        return at < 0 ? QVariant() : m_values.at(at);
    }
    // Inserts the row; its key, or 0 with `error` set.
    qint64 insert(Database &db, const QString &table, QString *error) const
    {
        // One mark for each column, in the order of the values, so three columns give "?,?,?".
        // This holds because put() always extends both lists together. The column names are joined
        // as text and come from the code, not from the sheet.
        QStringList marks;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            marks << QStringLiteral("?");
        if (!db.run(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, m_columns.join(u','), marks.join(u',')),
                    m_values, error))
            return 0;
        return db.lastInsertRowId();
    }

private:
    QStringList m_existing;
    QStringList m_columns;
    QVariantList m_values;
};

// The bound itself is already refused: 99999999999999 passes, 100000000000000 does not. The sign
// is ignored in the comparison.
constexpr double kLargestNumber = 1e14;

// A number as the sheet gives it ("1,250.5"); nullopt when it is none.
std::optional<double> numberOf(const QString &v)
{
    QString t = v.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The id of the row of `table` whose name or number is `value`; nullopt when none.
std::optional<qint64> lookupId(Database &db, const QString &table, const QString &key, const QString &value)
{
    // The numbered parameter lets one bound value serve both comparisons. The second is added only
    // for tables that have a "tablecode" column, as the statement would fail on the others.
    QString sql = QStringLiteral("select %1 from %2 where name = ?1").arg(key, table);
    if (db.columnsOf(table).contains(QStringLiteral("tablecode"), Qt::CaseInsensitive))
        sql += QStringLiteral(" or tablecode = ?1");
    // When several rows match, by name or by number, the lowest key is taken, so repeated imports
    // resolve a name the same way.
    const QVariant id = db.scalar(sql + QStringLiteral(" order by %1 limit 1").arg(key), {value});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

// Converts the captions of `fields` present in the row into `row`; the
// refusal text of the first value that is not valid, else empty.
QString readFields(Database &db, const QList<FieldMap> &fields, const QHash<QString, QString> &byCaption, RowValues &row)
{
    for (const FieldMap &f : fields) {
        // A missing caption and an empty cell are treated alike: the column stays unset, and a
        // later put() or the table's default can fill it. Required fields therefore need their own
        // check in the callers.
        const QString v = byCaption.value(f.caption);
        if (v.isEmpty())
            continue;
        switch (f.kind) {
        case Kind::Text:
            row.put(f.column, v);
            break;
        case Kind::Number:
        case Kind::Amount: {
            const auto n = numberOf(v);
            if (!n)
                return f.caption + QStringLiteral("不是有效的数字：") + v;
            // Only Amount refuses a negative value. The contract's amounts and rates use it, while
            // bills and product lines read theirs as Number and may go below zero.
            if (f.kind == Kind::Amount && *n < 0)
                return f.caption + QStringLiteral("不能为负数：") + v;
            // beyond the 14 integer digits the client shows (DECIMAL(18,4), Currency)
            if (std::abs(*n) >= kLargestNumber)
                return f.caption + QStringLiteral("超出允许的范围：") + v;
            row.put(f.column, *n);
            break;
        }
        case Kind::Integer: {
            bool isInt = false;
            // The whole text must be an integer, so "12.0" and "1,000" are refused here although
            // numberOf accepts both.
            const qint64 n = v.toLongLong(&isInt);
            if (!isInt)
                return f.caption + QStringLiteral("不是有效的整数：") + v;
            row.put(f.column, n);
            break;
        }
        case Kind::Date: {
            QDateTime dt;
            if (!devsql::parseDateTime(v, &dt))
                return f.caption + QStringLiteral("不是有效的日期：") + v;
            // Only the date is stored; a time in the cell is parsed with it and then dropped.
            row.put(f.column, devsql::dateText(dt.date()));
            break;
        }
        case Kind::Lookup: {
            const auto id = lookupId(db, f.lookupTable, f.lookupKey, v);
            if (!id)
                return f.caption + QStringLiteral("不存在：") + v;
            row.put(f.column, *id);
            break;
        }
        case Kind::Choice: {
            std::optional<int> code;
            // The cell may hold the word or its code in digits: for the contract state both "执行中"
            // and "1" give 1.
            for (const Word &w : *f.words) {
                if (v == QString::fromUtf16(w.word) || v == QString::number(w.code))
                    code = w.code;
            }
            if (!code)
                return f.caption + QStringLiteral("不正确：") + v;
            row.put(f.column, *code);
            break;
        }
        }
    }
    return QString();
}

// --- The field lists

const QList<FieldMap> &goodsFields()
{
    // Built on the first call and shared afterwards. Names such as a unit or a brand must already
    // exist in their tables, because a lookup that finds nothing refuses the row.
    static const QList<FieldMap> f = {
        text(u"产品编号", "tablecode"), text(u"产品名称", "name"), text(u"规格型号", "goodsmodal"),
        text(u"原厂编号", "providerno"), lookup(u"类别", "goodstypeid", "aa_goodstype"),
        lookup(u"材质", "textureid", "aa_texture"), lookup(u"产地", "pareaid", "aa_parea"),
        lookup(u"单位", "unitid", "aa_unit"), lookup(u"品牌", "brandid", "aa_brand"),
        lookup(u"颜色", "colorid", "aa_color"), number(u"保质期", "pdays", Kind::Integer), text(u"条码", "barcode"),
        lookup(u"默认仓库", "storeid", "aa_store"), number(u"最大库存", "maxstock"), number(u"最小库存", "minstock"),
        number(u"进货价", "inprice"), number(u"销售价", "outprice"), number(u"成本价", "costprice"),
        text(u"备注", "remark")};
    return f;
}

const QList<FieldMap> &companyFields()
{
    static const QList<FieldMap> f = {
        text(u"客户编号", "tablecode"), text(u"客户名称", "name"), text(u"联系电话", "phone"),
        lookup(u"类别", "companytypeid", "aa_companytype"), text(u"联系人", "linkman"), text(u"微信", "wxcode"),
        text(u"邮编", "zip"), text(u"地址", "adr"), text(u"网址", "url"), text(u"邮箱", "e_mail"), text(u"QQ", "qq"),
        text(u"传真", "fax"), text(u"税号", "taxno"), text(u"开户帐号", "bankno"), text(u"开户行", "bank"),
        text(u"备注", "remark")};
    return f;
}

// These codes are stored as they stand. The sides match the "side" of importBill, where 0 is
// receiving and 1 is paying.
const Words kSides = {{u"收款", 0}, {u"付款", 1}};
const Words kStates = {{u"未开始", 0}, {u"执行中", 1}, {u"已中止", 2}, {u"已完成", 3}};
const Words kPactFlags = {{u"主合同", 0}, {u"子合同", 1}};
const Words kArchived = {{u"未归档", 0}, {u"已归档", 1}};
const Words kReminded = {{u"未提醒", 0}, {u"已提醒", 1}};

const QList<FieldMap> &contractFields()
{
    static const QList<FieldMap> f = [] {
        // The list is built once by the lambda, since the numbered user fields at its end come
        // from loops. Both parties look their company up in the same table, each into a column of
        // its own.
        QList<FieldMap> l = {
            text(u"合同编号", "tablecode"), text(u"合同名称", "name"), lookup(u"合同类别", "pacttypeid", "aa_pacttype"),
            lookup(u"合同项目", "itemtypeid", "aa_itemtype"), number(u"合同金额", "amt", Kind::Amount),
            lookup(u"结算币种", "chargecurrencyid", "aa_chargecurrency"),
            lookup(u"结算方式", "chargetypeid", "aa_chargetype"), lookup(u"结算类型", "chargemodeid", "aa_chargemode"),
            number(u"签订日期", "signdate", Kind::Date), number(u"开始日期", "newdate", Kind::Date),
            number(u"截止日期", "enddate", Kind::Date), lookup(u"业务部门", "departmentid", "aa_department"),
            lookup(u"业务员", "salesmanid", "aa_staff", "staffid"),
            lookup(u"甲方单位", "jcompanyid", "aa_company", "companyid"), text(u"甲方负责人", "jlinkman"),
            text(u"甲方地址", "jadr"), text(u"甲方电话", "jphone"), text(u"甲方传真", "jfax"),
            text(u"甲方税号", "jtaxno"), text(u"甲方帐号", "jbankno"), text(u"甲方开户行", "jbank"),
            lookup(u"乙方单位", "ycompanyid", "aa_company", "companyid"), text(u"乙方负责人", "ylinkman"),
            text(u"乙方地址", "yadr"), text(u"乙方电话", "yphone"), text(u"乙方传真", "yfax"),
            text(u"乙方税号", "ytaxno"), text(u"乙方帐号", "ybankno"), text(u"乙方开户行", "ybank"),
            lookup(u"运费方式", "freightid", "aa_freight"), lookup(u"定金方式", "depositid", "aa_deposit"),
            lookup(u"货款方式", "paymentid", "aa_payment"), lookup(u"执行节点", "execnodeid", "aa_execnode"),
            lookup(u"回款节点", "collectionsnodeid", "aa_collectionsnode"),
            number(u"回款比例", "collectionsrate", Kind::Amount),
            lookup(u"执行异常", "execabnormalid", "aa_execabnormal"), number(u"质保比例", "warrantyrate", Kind::Amount),
            number(u"质保金额", "warrantyamt", Kind::Amount), number(u"质保到期日期", "warrantydate", Kind::Date),
            choice(u"质保到期已提醒", "warrantyflag", &kReminded), number(u"印花税率", "stamprate", Kind::Amount),
            number(u"印花税额", "stampamt", Kind::Amount), text(u"实物存放", "docpath"),
            choice(u"收付类型", "balancetype", &kSides), choice(u"合同状态", "billstate", &kStates),
            choice(u"合同属性", "pactflag", &kPactFlags), text(u"备注", "remark"),
            choice(u"合同归档", "useflag", &kArchived)};
        // Caption and column share the number: i = 3 pairs "字符型3" with "suserdef3". A column that
        // aa_pact lacks is dropped later by RowValues.
        for (int i = 1; i <= 18; ++i)
            l.append({QStringLiteral("字符型%1").arg(i), QStringLiteral("suserdef%1").arg(i)});
        for (int i = 1; i <= 6; ++i)
            l.append({QStringLiteral("数字型%1").arg(i), QStringLiteral("fuserdef%1").arg(i), Kind::Number});
        for (int i = 1; i <= 3; ++i)
            l.append({QStringLiteral("日期型%1").arg(i), QStringLiteral("duserdef%1").arg(i), Kind::Date});
        return l;
    }();
    return f;
}

// Receipts (3) and payments (4): the captions differ only in their first word.
QList<FieldMap> chargeFields(bool paying)
{
    const QString side = paying ? QStringLiteral("付款") : QStringLiteral("收款");
    // Puts the side's word in front of the caption, so "单号" becomes "付款单号" or "收款单号". The list
    // depends on the argument and is therefore built on each call instead of being kept static
    // like the others.
    auto named = [&](const char16_t *rest, const char *column, Kind kind = Kind::Text) {
        return FieldMap{side + QString::fromUtf16(rest), QString::fromLatin1(column), kind};
    };
    // The key has to be named here, because "chargeopid" is not what the key column of aa_staff is
    // called.
    FieldMap agent = named(u"人", "chargeopid", Kind::Lookup);
    agent.lookupTable = QStringLiteral("aa_staff");
    agent.lookupKey = QStringLiteral("staffid");
    FieldMap currency = named(u"币种", "chargecurrencyid", Kind::Lookup);
    currency.lookupTable = QStringLiteral("aa_chargecurrency");
    currency.lookupKey = currency.column;
    FieldMap way = named(u"方式", "chargetypeid", Kind::Lookup);
    way.lookupTable = QStringLiteral("aa_chargetype");
    way.lookupKey = way.column;
    return {named(u"单号", "tablecode"), named(u"日期", "billdate", Kind::Date), agent,
            named(u"金额", "amt", Kind::Number), currency, way, text(u"凭证号", "docno"), text(u"说明", "remark")};
}

// Receiving and paying invoices use the same captions, so one list serves kinds 5 and 6; the side
// is stored separately by importBill.
const QList<FieldMap> &invoiceFields()
{
    static const QList<FieldMap> f = {
        text(u"开票单号", "tablecode"), number(u"开票日期", "billdate", Kind::Date),
        lookup(u"开票人", "invoiceopid", "aa_staff", "staffid"), number(u"开票金额", "invoiceamt", Kind::Number),
        lookup(u"发票类别", "invoiceid", "aa_invoice"), text(u"发票号码", "invoiceno"), text(u"说明", "remark")};
    return f;
}

// The product's number is not in this list. importProductLine resolves it itself, as it may have
// to create the product first.
const QList<FieldMap> &productLineFields()
{
    static const QList<FieldMap> f = {number(u"合同数量", "qty", Kind::Number), number(u"单价", "price", Kind::Number),
                                      number(u"金额", "amt", Kind::Number), text(u"说明", "d_remark"),
                                      text(u"序列号", "gsn")};
    return f;
}

// Indexed by the import kind, so the order must follow kinds 0 to 7. importRow checks the range
// before it uses the index, and importProductLine takes entry 0 when it creates a product.
const QLatin1StringView kImportRights[8] = {
    Rights::GoodsImportAdd,   Rights::CustomerImportAdd,       Rights::PactImportAdd,           Rights::ReceiptImportAdd,
    Rights::PaymentImportAdd, Rights::ReceiptInvoiceImportAdd, Rights::PaymentInvoiceImportAdd, Rights::PactGoodsImportAdd};

// Holds references to the context and the operator, so it must not outlive the importRow call that
// builds it. A caption the sheet does not have reads as an empty text, the same as an empty cell.
struct ImportRow {
    ServerContext &ctx;
    const OperatorInfo &op;
    int kind;
    qint64 rowIndex;
    QHash<QString, QString> byCaption;

    QString value(const char16_t *caption) const { return byCaption.value(QString::fromUtf16(caption)); }
    QString now() const { return devsql::dateTimeText(devsql::now()); }
    void log(const QString &what, const QString &code, qint64 id, int logflag = 0) const
    {
        // The sheet's row number goes into the text: row 5 adds "（第5行）", which leads from a log
        // entry back to its row.
        ctx.log(op.staffId, QStringLiteral("%1（第%2行）").arg(what).arg(rowIndex), logflag, code, id);
    }
};

// Commits the row's transaction; the answer of the row.
QJsonObject finish(Transaction &tx, QString error)
{
    // An error handed in skips the commit and becomes the answer. Otherwise the commit runs and
    // can fill the same text, so callers may pass on the error of their insert unchecked.
    if (error.isEmpty() && !tx.commit(&error))
        return msgAnswer(QStringLiteral("导入失败：%1").arg(error));
    return msgAnswer(error.isEmpty() ? QString() : QStringLiteral("导入失败：%1").arg(error));
}

// A product (0) or customer (1) with a new number.
QString insertMasterRecord(const ImportRow &in, bool goods, qint64 *id)
{
    // Runs inside the transaction of its caller and neither commits nor logs. importMasterRecord
    // uses it for both kinds, importProductLine only to create a missing product.
    const QString table = goods ? QStringLiteral("aa_goods") : QStringLiteral("aa_company");
    const QString codeCaption = goods ? QStringLiteral("产品编号") : QStringLiteral("客户编号");
    const QString nameCaption = goods ? QStringLiteral("产品名称") : QStringLiteral("客户名称");
    const QString code = in.byCaption.value(codeCaption);
    const QString name = in.byCaption.value(nameCaption);
    if (code.isEmpty())
        return codeCaption + QStringLiteral("不能为空！");
    if (name.isEmpty())
        return nameCaption + QStringLiteral("不能为空！");
    Database &db = in.ctx.db;
    // An existing number is refused, not updated, so sending the same row a second time does not
    // change the record.
    if (db.scalar(QStringLiteral("select count(*) from %1 where tablecode = ?").arg(table), {code}).toInt() > 0)
        return codeCaption + QStringLiteral("已存在：") + code;
    RowValues row(db.columnsOf(table));
    if (QString refusal = readFields(db, goods ? goodsFields() : companyFields(), in.byCaption, row); !refusal.isEmpty())
        return refusal;
    // The field lists map no caption to the columns set from here on, so these values always stand
    // against the sheet.
    row.put(QStringLiteral("namecode"), pinyinInitials(name));
    row.put(QStringLiteral("useflag"), 0);
    if (!goods) {
        // an imported customer serves both sides until someone narrows it
        row.put(QStringLiteral("jflag"), 1);
        row.put(QStringLiteral("yflag"), 1);
    }
    // The time is taken once so that both columns agree: "startdate" gets its first ten
    // characters, "updatetime" the whole text.
    const QString now = in.now();
    row.put(QStringLiteral("startdate"), now.left(10));
    row.put(QStringLiteral("updatetime"), now);
    row.put(QStringLiteral("updateopid"), in.op.staffId);
    QString error;
    *id = row.insert(db, table, &error);
    // The key doubles as the success flag; 0 stands for a failed insert, and the database's text
    // goes into the refusal.
    return *id ? QString() : QStringLiteral("导入失败：%1").arg(error);
}

QJsonObject importMasterRecord(const ImportRow &in)
{
    const bool goods = in.kind == 0;
    Transaction tx(in.ctx.db);
    qint64 id = 0;
    // A refusal returns before the log entry and the commit, so neither follows a rejected product
    // or customer.
    if (const QString refusal = insertMasterRecord(in, goods, &id); !refusal.isEmpty())
        return msgAnswer(refusal);
    const QString code = in.value(goods ? u"产品编号" : u"客户编号");
    in.log(QStringLiteral("导入%1：%2 %3")
               .arg(goods ? QStringLiteral("产品") : QStringLiteral("客户"), code,
                    in.value(goods ? u"产品名称" : u"客户名称")),
           code, id);
    return finish(tx, QString());
}

QJsonObject importContract(const ImportRow &in)
{
    Database &db = in.ctx.db;
    const QString code = in.value(u"合同编号");
    const QString name = in.value(u"合同名称");
    if (code.isEmpty())
        return msgAnswer(QStringLiteral("合同编号不能为空！"));
    if (name.isEmpty())
        return msgAnswer(QStringLiteral("合同名称不能为空！"));
    // Opened ahead of the duplicate check, so that the check and the insert belong to one
    // transaction.
    Transaction tx(db);
    // numbers are unique over every contract, as the table's index demands
    if (db.scalar(QStringLiteral("select count(*) from aa_pact where tablecode = ?"), {code}).toInt() > 0)
        return msgAnswer(QStringLiteral("合同编号已存在：") + code);
    RowValues row(db.columnsOf(QStringLiteral("aa_pact")));
    if (const QString refusal = readFields(db, contractFields(), in.byCaption, row); !refusal.isEmpty())
        return msgAnswer(refusal);
    // the editor's rule: a given ratio with no amount gives amount x ratio / 100
    const double amt = row.value(QStringLiteral("amt")).toDouble();
    // Rounding before the division leaves two decimals: 12345.67 at a rate of 5 gives 61728.35,
    // rounded to 61728, so 617.28. A contract without an amount counts as 0.
    for (const auto &[rate, amount] : {std::pair{"warrantyrate", "warrantyamt"}, std::pair{"stamprate", "stampamt"}}) {
        const QString r = QString::fromLatin1(rate);
        // An amount given in the sheet is kept even when it does not match the rate.
        if (row.has(r) && !row.has(QString::fromLatin1(amount)))
            row.put(QString::fromLatin1(amount), std::round(amt * row.value(r).toDouble()) / 100.0);
    }
    row.put(QStringLiteral("namecode"), pinyinInitials(name));
    const QString now = in.now();
    row.put(QStringLiteral("opdate"), now.left(10));
    row.put(QStringLiteral("startdate"), now.left(10));
    row.put(QStringLiteral("billsource"), 0);
    row.put(QStringLiteral("opid"), in.op.staffId);
    row.put(QStringLiteral("updatetime"), now);
    row.put(QStringLiteral("updateopid"), in.op.staffId);
    QString error;
    // The row is inserted before the archive check because that check finds it by its new key. Its
    // refusal returns without a commit.
    const qint64 id = row.insert(db, QStringLiteral("aa_pact"), &error);
    if (!id)
        return finish(tx, error);
    // archived on arrival only with the right of the editor's archive box
    if (const QString refusal =
            pactArchivedRowsRefusal(db, QStringLiteral("aa_pact"), QStringLiteral("pactid = %1").arg(id), in.op);
        !refusal.isEmpty())
        return msgAnswer(refusal);
    // Written after the archive check, so a refused contract does not get as far as its log entry.
    in.log(QStringLiteral("导入合同：%1 %2").arg(code, name), code, id, ContractLogFlag);
    return finish(tx, error);
}

// The contract of the row's "合同编号" within the operator's scope; 0 with
// the refusal in `refusal`.
qint64 contractOf(const ImportRow &in, QString *refusal)
{
    const QString code = in.value(u"合同编号");
    if (code.isEmpty()) {
        *refusal = QStringLiteral("合同编号不能为空！");
        return 0;
    }
    // The scope text is built for the alias "a" and has to be used with the same alias in the
    // query below.
    const QString scope = pactReadScope(QStringLiteral("aa_pact"), QStringLiteral("a"), in.op);
    const QVariant id = in.ctx.db.scalar(
        QStringLiteral("select a.pactid from aa_pact a where a.tablecode = ?%1")
            .arg(scope.isEmpty() ? QString() : QStringLiteral(" and ") + scope),
        {code});
    // The query cannot tell an unknown number from one outside the scope, and both get the same
    // message.
    if (!id.isValid() || id.isNull()) {
        *refusal = QStringLiteral("合同编号不存在：") + code;
        return 0;
    }
    return id.toLongLong();
}

// A bill's link to a plan or an invoice of the same contract and side, by its number.
QString linkBill(const ImportRow &in, RowValues &row, const char16_t *caption, const char *table, const char *key,
                 qint64 pactId, int side)
{
    // The link is optional: without a number the column stays unset and the bill is accepted.
    const QString number = in.value(caption);
    if (number.isEmpty())
        return QString();
    // Contract and side are part of the search, so the number of a plan or invoice of another
    // contract, or of the other side, reads as missing. Among equal numbers the lowest key is
    // linked.
    const QVariant id = in.ctx.db.scalar(
        QStringLiteral("select %1 from %2 where tablecode = ? and pactid = ? and billtype = ? order by %1 limit 1")
            .arg(QLatin1String(key), QLatin1String(table)),
        {number, pactId, side});
    if (!id.isValid() || id.isNull())
        return QString::fromUtf16(caption) + QStringLiteral("不存在：") + number;
    row.put(QString::fromLatin1(key), id.toLongLong());
    return QString();
}

// Receipts and payments (3, 4), receiving and paying invoices (5, 6).
QJsonObject importBill(const ImportRow &in)
{
    const bool charge = in.kind == 3 || in.kind == 4;
    // The kind decides the side, the table and the number series. Kind 3 gives side 0 and series
    // 7, kind 4 side 1 and series 8, kind 5 side 0 and series 5, kind 6 side 1 and series 6.
    const int side = (in.kind == 4 || in.kind == 6) ? 1 : 0;
    const QString table = charge ? QStringLiteral("aa_pactcharge") : QStringLiteral("aa_pactinvoice");
    const int series = charge ? 7 + side : 5 + side;
    // the contract's scope and the number are read where the row is written
    Transaction tx(in.ctx.db);
    QString refusal;
    const qint64 pactId = contractOf(in, &refusal);
    if (!pactId)
        return msgAnswer(refusal);
    Database &db = in.ctx.db;
    RowValues row(db.columnsOf(table));
    refusal = readFields(db, charge ? chargeFields(side == 1) : invoiceFields(), in.byCaption, row);
    // Only receipts and payments carry links. The second link is tried when the first raised no
    // objection, so the first refusal is the one reported.
    if (refusal.isEmpty() && charge) {
        refusal = linkBill(in, row, u"关联计划单号", "aa_pactproject", "pactprojectid", pactId, side);
        if (refusal.isEmpty())
            refusal = linkBill(in, row, u"关联开票单号", "aa_pactinvoice", "pactinvoiceid", pactId, side);
    }
    if (!refusal.isEmpty())
        return msgAnswer(refusal);
    const QString numberCaption =
        charge ? (side ? QStringLiteral("付款单号") : QStringLiteral("收款单号")) : QStringLiteral("开票单号");
    QString number = row.value(QStringLiteral("tablecode")).toString();
    if (!number.isEmpty()) {
        // A number must be unique within its side only: a receipt and a payment may share one, two
        // receipts may not.
        if (db.scalar(QStringLiteral("select count(*) from %1 where tablecode = ? and billtype = ?").arg(table),
                      {number, side})
                .toInt()
            > 0)
            return msgAnswer(numberCaption + QStringLiteral("已存在：") + number);
    } else if (const auto rule = loadNumberRule(db, series)) {
        // a row without a number is numbered as the editor's save would be
        QString error;
        // An empty result means failure and stops the row. When the series has no rule this branch
        // is not entered, and the bill is stored without a number.
        number = nextNumber(db, *rule, table, in.op.departmentMark, devsql::now().date(), &error);
        if (number.isEmpty())
            return msgAnswer(QStringLiteral("导入失败：%1").arg(error));
        // Takes effect because an empty cell never reached put(), so the column is still free.
        row.put(QStringLiteral("tablecode"), number);
    }
    const QString now = in.now();
    // Only a default: a date read from the sheet is already in the row and wins. The columns that
    // follow are in none of the bill field lists, so they always get the values set here.
    row.put(QStringLiteral("billdate"), now.left(10));
    row.put(QStringLiteral("billsource"), 0);
    row.put(QStringLiteral("billtype"), side);
    row.put(QStringLiteral("pactid"), pactId);
    row.put(QStringLiteral("opid"), in.op.staffId);
    row.put(QStringLiteral("opdate"), now);
    row.put(QStringLiteral("updatetime"), now);
    row.put(QStringLiteral("updateopid"), in.op.staffId);
    QString error;
    const qint64 id = row.insert(db, table, &error);
    if (id) {
        // Indexed by kind minus 3, so the order must follow kinds 3 to 6.
        static const char16_t *const names[] = {u"收款单", u"付款单", u"收款发票", u"付款发票"};
        in.log(QStringLiteral("导入%1：%2 %3").arg(QString::fromUtf16(names[in.kind - 3]), in.value(u"合同编号"), number),
               number, id);
    }
    return finish(tx, error);
}

// A product line (7): the product by its number, made from the row's
// product captions when it does not exist yet.
QJsonObject importProductLine(const ImportRow &in)
{
    // the contract's scope and approval lock are read where the line is written
    Transaction tx(in.ctx.db);
    QString refusal;
    const qint64 pactId = contractOf(in, &refusal);
    if (!pactId)
        return msgAnswer(refusal);
    Database &db = in.ctx.db;
    // a line changes the contract: not while it is submitted, nor once approved without the right
    refusal = pactWriteRefusal(db, QStringLiteral("aa_pact"), QStringLiteral("pactid = %1").arg(pactId), in.op,
                               PactWrite::Update);
    if (!refusal.isEmpty())
        return msgAnswer(refusal);
    const QString goodsCode = in.value(u"产品编号");
    if (goodsCode.isEmpty())
        return msgAnswer(QStringLiteral("产品编号不能为空！"));
    RowValues row(db.columnsOf(QStringLiteral("aa_pactgoods")));
    refusal = readFields(db, productLineFields(), in.byCaption, row);
    if (!refusal.isEmpty())
        return msgAnswer(refusal);
    // the price with tax stands in for a missing price, and the amount follows
    if (!row.has(QStringLiteral("price")) || !row.has(QStringLiteral("amt"))) {
        // A scratch row with just these two columns, so the captions with tax can use the same
        // column names without touching the values already read.
        RowValues taxed({QStringLiteral("price"), QStringLiteral("amt")});
        refusal = readFields(db, {number(u"含税单价", "price"), number(u"含税金额", "amt")}, in.byCaption, taxed);
        if (!refusal.isEmpty())
            return msgAnswer(refusal);
        // put() keeps a price or amount that is already there. A sheet with a price but no amount
        // takes only the amount from the captions with tax.
        for (const QString &c : {QStringLiteral("price"), QStringLiteral("amt")}) {
            if (taxed.has(c))
                row.put(c, taxed.value(c));
        }
    }
    // a line's quantity comes from the sheet, never made up
    if (!row.has(QStringLiteral("qty")))
        return msgAnswer(QStringLiteral("合同数量不能为空！"));
    const double qty = row.value(QStringLiteral("qty")).toDouble();
    // Worked out only when there is a price and still no amount, and rounded to two decimals: 1.5
    // at 2.25 gives 3.375, stored as 3.38. With neither of them the amount stays unset.
    if (row.value(QStringLiteral("amt")).isNull() && !row.value(QStringLiteral("price")).isNull())
        row.put(QStringLiteral("amt"), std::round(qty * row.value(QStringLiteral("price")).toDouble() * 100.0) / 100.0);

    QVariant goodsId = db.scalar(QStringLiteral("select goodsid from aa_goods where tablecode = ? order by goodsid limit 1"),
                                 {goodsCode});
    if (!goodsId.isValid() || goodsId.isNull()) {
        // Creating a product on the way needs more than the right to import lines: the product
        // import right and the add right from the table's rule go into the check together.
        const TableRule goodsRule = tableRule(db, QStringLiteral("aa_goods"));
        const QString right = QStringLiteral("%1|%2").arg(kImportRights[0], goodsRule.addRight);
        if (!hasRight(in.op, right))
            return msgAnswer(QStringLiteral("产品编号不存在：%1\r\n").arg(goodsCode) + denialText(right, QStringLiteral("新增")));
        qint64 id = 0;
        // The product is created in the line's own transaction, so it is not committed when the
        // line fails afterwards. The row must bring a product name as well, because
        // insertMasterRecord refuses an empty one.
        if (const QString r = insertMasterRecord(in, true, &id); !r.isEmpty())
            return msgAnswer(r);
        goodsId = id;
    }
    row.put(QStringLiteral("goodsid"), goodsId.toLongLong());
    row.put(QStringLiteral("pactid"), pactId);
    QString error;
    const qint64 id = row.insert(db, QStringLiteral("aa_pactgoods"), &error);
    // The entry carries the number and key of the contract, not those of the line, so it belongs
    // to the contract's log.
    if (id)
        in.log(QStringLiteral("导入合同产品：%1 %2").arg(in.value(u"合同编号"), goodsCode), in.value(u"合同编号"), pactId,
               ContractLogFlag);
    return finish(tx, error);
}

QJsonObject importRow(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    bool ok = false;
    // Kind 0 is a real kind, so text that is not a number has to be told apart by the flag and not
    // by the value.
    const qint64 kind = r.integer(QStringLiteral("inflag"), &ok);
    if (!ok || kind < 0 || kind > 7)
        return msgAnswer(QStringLiteral("导入类别不正确！"));
    if (!hasRight(*op, QString(kImportRights[kind])))
        return msgAnswer(denialText(QString(kImportRights[kind]), QStringLiteral("新增")));
    const QJsonArray fields = r.body().value(QStringLiteral("inputfld")).toArray();
    const QJsonArray values = r.body().value(QStringLiteral("inputdata")).toArray();
    // Captions and values are paired by position, so a differing count means a cut or shifted row.
    // The declared count has to match both lists, and more than 200 fields are refused.
    const qint64 count = r.integer(QStringLiteral("fldcnt"));
    if (count != fields.size() || count != values.size() || count > 200)
        return msgAnswer(QStringLiteral("导入内容不完整！"));
    ImportRow in{ctx, *op, int(kind), r.integer(QStringLiteral("rowindex")), {}};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString caption = fields.at(i).toString().trimmed();
        // One leading "*" is dropped, so "*合同编号" is found as "合同编号". Trimming comes first, as a
        // space in front would hide the star.
        if (caption.startsWith(QLatin1Char('*')))
            caption.remove(0, 1);
        // The first of two equal captions wins. A cell has to arrive as a JSON string, since
        // toString() gives an empty text for a JSON number, and the field would then count as not
        // filled in.
        if (!in.byCaption.contains(caption))
            in.byCaption.insert(caption, values.at(i).toString().trimmed());
    }
    // Products and customers do not touch the contract table; every kind from 2 up reads or writes
    // it.
    if (kind >= 2 && !ctx.db.isTable(QStringLiteral("aa_pact")))
        return msgAnswer(QStringLiteral("本服务器尚无合同数据，不能导入！"));
    switch (kind) {
    case 0:
    case 1:
        return importMasterRecord(in);
    case 2:
        return importContract(in);
    case 7:
        return importProductLine(in);
    // The range check above leaves only kinds 3 to 6 for this branch. A new kind would land here
    // as a bill unless it gets a case of its own.
    default:
        return importBill(in);
    }
}

} // namespace

void addImportMethods(QHash<QString, MethodHandler> &methods)
{
    // One method serves all eight kinds, and importRow picks the importer from "inflag".
    methods.insert(QStringLiteral("AA_InputData"), importRow);
}

} // namespace devserver
