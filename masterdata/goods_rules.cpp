/*
 * Turns product values and filters into the SQL fragments and plans that saving, listing, batch
 * updating and printing use. The functions keep no state and run nothing themselves; they only
 * return text or a plan for the caller to send. An insert leaves out empty texts and zero ids,
 * while an update compares the loaded values with the edited ones and names only what changed,
 * plus the time and operator. Conditions refer to the view by the alias a and begin with a space,
 * so that they can be appended to other text.
 */
#include "masterdata/goods_rules.h"

#include "core/sql_text.h"

namespace {

// Column and value lists built side by side.
struct Lists {
    QString columns;
    QString values;
    // Both lists grow in the same call, which keeps each value at its column's position. The
    // trailing commas are removed when the plan is built.
    void add(const char *column, const QString &value)
    {
        columns += QLatin1String(column) + u',';
        values += value + u',';
    }
    void text(const char *column, const QString &value)
    {
        // An empty text is left out together with its column, so the insert says nothing about
        // that column.
        if (!value.isEmpty())
            add(column, SqlText(value));
    }
    void id(const char *column, qint64 value)
    {
        // An id of 0 means nothing was chosen and is left out in the same way.
        if (value != 0)
            add(column, SqlNumber(value));
    }
};

// Collects "column=value," pieces for an update. Unlike the insert lists it must also record a
// field that was emptied, so it compares old and new instead of testing for empty.
struct SetList {
    QString text;
    void add(const char *column, const QString &value) { text += QLatin1String(column) + u'=' + value + u','; }
    void text_(const char *column, const QString &was, const QString &now)
    {
        if (was != now)
            add(column, SqlText(now));
    }
    void id(const char *column, qint64 was, qint64 now)
    {
        // A cleared choice is stored as NULL, not as 0: a unit going from 4 to 0 gives
        // "unitid=NULL,", and one that stays 4 gives nothing.
        if (was != now)
            add(column, now == 0 ? QStringLiteral("NULL") : SqlNumber(now));
    }
    void number(const char *column, const Decimal &was, const Decimal &now)
    {
        if (!(was == now))
            add(column, SqlNumber(now));
    }
};

QString like(const char *column, const QString &typed)
{
    // For name and abc this gives " a.name like '%abc%'". The leading space lets callers join
    // parts directly; after an opening bracket they cut it off with mid(1).
    return QStringLiteral(" a.") + QLatin1String(column) + QStringLiteral(" like '%") + SqlLike(typed) + QStringLiteral("%'");
}

} // namespace

Decimal GoodsNumber(const std::optional<Decimal> &typed)
{
    // A missing and a negative number both become 0, so -5 is saved as 0 and 5 stays 5.
    if (!typed || typed->units < 0)
        return Decimal();
    return *typed;
}

QString RequiredFieldMessage(const QString &labelCaption)
{
    // Drops the caption's last character, its colon: "产品名称：" becomes "产品名称不能为空，请重新输入！". An empty
    // caption leaves just the sentence.
    return labelCaption.left(qMax<qsizetype>(0, labelCaption.size() - 1)) + QStringLiteral("不能为空，请重新输入！");
}

// Returns the message for the first missing field, or an empty text when the values may be saved.
// The name is tested before the number; a text of blanks counts as missing.
QString GoodsSaveMessage(bool modify, const GoodsValues &typed, const QString &nameCaption,
                         const QString &numberCaption, bool *numberField)
{
    // Reset first, so that a missing name or a successful check never leaves an old true in the
    // caller's variable. The pointer may be null.
    if (numberField)
        *numberField = false;
    if (typed.name.trimmed().isEmpty())
        return RequiredFieldMessage(nameCaption);
    // The number is required only when an existing product is changed; a new one may leave it to
    // the server.
    if (modify && typed.tablecode.trimmed().isEmpty()) {
        if (numberField)
            *numberField = true;
        return RequiredFieldMessage(numberCaption);
    }
    return QString();
}

InsertPlan GoodsInsertPlan(const GoodsValues &v, const QString &today, const QString &now, qint64 opId)
{
    Lists l;
    l.text("name", v.name);
    l.text("namecode", v.namecode);
    l.text("goodsmodal", v.goodsmodal);
    l.text("providerno", v.providerno);
    l.id("goodstypeid", v.goodstypeid);
    l.id("textureid", v.textureid);
    l.id("pareaid", v.pareaid);
    l.id("unitid", v.unitid);
    l.id("brandid", v.brandid);
    l.id("colorid", v.colorid);
    l.text("pdays", v.pdays);
    l.text("barcode", v.barcode);
    l.id("storeid", v.storeid);
    // Stock limits and prices are written even when they are 0, unlike the ids above.
    l.add("maxstock", SqlNumber(v.maxstock));
    l.add("minstock", SqlNumber(v.minstock));
    l.add("inprice", SqlNumber(v.inprice));
    l.add("outprice", SqlNumber(v.outprice));
    l.add("costprice", SqlNumber(v.costprice));
    l.text("remark", v.remark);
    l.add("useflag", v.useFlag ? QStringLiteral("1") : QStringLiteral("0"));
    l.add("startdate", SqlText(today));
    l.add("updatetime", SqlText(now));
    l.add("updateopid", SqlNumber(opId));
    // an empty number: the column without a value, the server supplies it
    l.columns += QStringLiteral("tablecode,");
    // As tablecode is the last column, a missing value is missing at the end and the other pairs
    // still line up.
    if (!v.tablecode.isEmpty())
        l.values += SqlText(v.tablecode) + u',';

    InsertPlan p;
    p.tbname = QStringLiteral("aa_goods");
    p.fldname = DropTrailingComma(l.columns);
    p.fldcontent = DropTrailingComma(l.values);
    p.condition = QStringLiteral("tablecode=") + SqlText(v.tablecode);
    p.repeat = QStringLiteral("产品编号");
    p.tbid = QStringLiteral("goodsid");
    // Set to 1 in exactly the case where the number's value was left out above.
    p.billflag = v.tablecode.isEmpty() ? 1 : 0;
    p.billid = 1;
    p.reloadView = QStringLiteral("v_aa_goodslist");
    return p;
}

// was must hold the values as loaded, because the differences from it decide which columns are
// written.
UpdatePlan GoodsUpdatePlan(qint64 recordId, const GoodsValues &was, const GoodsValues &v, const QString &now,
                           qint64 opId)
{
    SetList s;
    s.text_("name", was.name, v.name);
    s.text_("namecode", was.namecode, v.namecode);
    s.text_("tablecode", was.tablecode, v.tablecode);
    s.text_("goodsmodal", was.goodsmodal, v.goodsmodal);
    s.text_("providerno", was.providerno, v.providerno);
    s.id("goodstypeid", was.goodstypeid, v.goodstypeid);
    s.id("textureid", was.textureid, v.textureid);
    s.id("pareaid", was.pareaid, v.pareaid);
    s.id("unitid", was.unitid, v.unitid);
    s.id("brandid", was.brandid, v.brandid);
    s.id("colorid", was.colorid, v.colorid);
    s.text_("pdays", was.pdays, v.pdays);
    s.text_("barcode", was.barcode, v.barcode);
    s.id("storeid", was.storeid, v.storeid);
    s.number("maxstock", was.maxstock, v.maxstock);
    s.number("minstock", was.minstock, v.minstock);
    s.number("inprice", was.inprice, v.inprice);
    s.number("outprice", was.outprice, v.outprice);
    s.number("costprice", was.costprice, v.costprice);
    s.text_("remark", was.remark, v.remark);
    if (was.useFlag != v.useFlag)
        s.add("useflag", v.useFlag ? QStringLiteral("1") : QStringLiteral("0"));
    // Written without a comparison, so the list is never empty even if no field changed.
    s.add("updatetime", SqlText(now));

    UpdatePlan p;
    p.tbname = QStringLiteral("aa_goods");
    // The collected text ends in a comma, which the operator column closes; it has to stay last.
    p.fldcontent = s.text + QStringLiteral("updateopid=") + SqlNumber(opId);
    p.checkid = QStringLiteral("goodsid=") + SqlNumber(recordId);
    // A changed number yields a condition on the new number. Otherwise the condition is one that
    // no positive goodsid meets, so an unchanged number does not find the product itself.
    p.checkfld = v.tablecode != was.tablecode ? QStringLiteral("tablecode=") + SqlText(v.tablecode)
                                              : QStringLiteral("goodsid<0");
    p.condition = p.checkid;
    p.reloadView = QStringLiteral("v_aa_goodslist");
    p.reloadKey = QStringLiteral("goodsid");
    return p;
}

// Appends one " and ..." part for each filter in use to the condition passed in; a filter that is
// empty, 0 or unset adds nothing.
QString GoodsListCondition(const GoodsFilter &f, const QString &listCondition)
{
    QString c = listCondition;
    if (f.updateTime) {
        // Style 23 turns the time into yyyy-mm-dd text, which drops the time of day and sorts like
        // the date. Rows from any hour of the last day are therefore included.
        c += QStringLiteral(" and convert(nvarchar,a.updatetime,23)>=") + SqlDate(f.updateTime->first)
            + QStringLiteral(" and convert(nvarchar,a.updatetime,23)<=") + SqlDate(f.updateTime->second);
    }
    const auto text = [&c](const char *column, const QString &typed) {
        if (!typed.isEmpty())
            c += QStringLiteral(" and") + like(column, typed);
    };
    const auto id = [&c](const char *column, qint64 value) {
        if (value != 0)
            c += QStringLiteral(" and a.") + QLatin1String(column) + u'=' + SqlNumber(value);
    };
    text("tablecode", f.tablecode);
    // One typed name searches the name and the mnemonic. The brackets are needed because and binds
    // tighter than or: without them a match on namecode would ignore the other filters.
    if (!f.name.isEmpty())
        c += QStringLiteral(" and (") + like("name", f.name).mid(1) + QStringLiteral(" or") + like("namecode", f.name)
            + u')';
    text("goodsmodal", f.goodsmodal);
    text("providerno", f.providerno);
    id("textureid", f.textureid);
    id("pareaid", f.pareaid);
    id("unitid", f.unitid);
    id("brandid", f.brandid);
    id("colorid", f.colorid);
    text("pdays", f.pdays);
    id("storeid", f.storeid);
    text("barcode", f.barcode);
    text("remark", f.remark);
    if (!f.fuzzy.isEmpty()) {
        const QString &t = f.fuzzy;
        // Looks for the same text in each of these columns, with both name and code for the five
        // code tables. The outer brackets keep the long or chain from overriding the filters
        // around it.
        c += QStringLiteral(" and (") + like("tablecode", t).mid(1) + QStringLiteral(" or")
            + QStringLiteral(" (") + like("name", t).mid(1) + QStringLiteral(" or") + like("namecode", t) + QStringLiteral(") or")
            + like("goodsmodal", t) + QStringLiteral("  or") + like("providerno", t) + QStringLiteral(" or")
            + like("by_texture", t) + QStringLiteral(" or") + like("by_texturecode", t) + QStringLiteral(" or")
            + like("by_parea", t) + QStringLiteral(" or") + like("by_pareacode", t) + QStringLiteral(" or")
            + like("by_goodsunit", t) + QStringLiteral(" or") + like("by_unitcode", t) + QStringLiteral(" or")
            + like("by_goodsbrand", t) + QStringLiteral(" or") + like("by_brandcode", t) + QStringLiteral(" or")
            + like("by_goodscolor", t) + QStringLiteral(" or") + like("by_colorcode", t) + QStringLiteral(" or")
            + like("barcode", t) + QStringLiteral(" or") + like("remark", t) + u')';
    }
    // useflag 1 marks a disabled product. State 0 matches neither branch and lists both kinds.
    if (f.useState == 1)
        c += QStringLiteral(" and a.useflag=0");
    else if (f.useState == 2)
        c += QStringLiteral(" and a.useflag=1");
    // Only the end is open, so this is a prefix match: a category with level code 01 also takes
    // products under 0102.
    if (!f.levelcode.isEmpty())
        c += QStringLiteral(" and a.levelcode like '") + SqlLike(f.levelcode) + QStringLiteral("%'");
    return c;
}

QString GoodsPatchSetText(const QString &field, qint64 value, const QString &now, qint64 opId)
{
    // For the id columns a value below 1 clears the field, so unitid with 0 gives "unitid=null".
    // For useflag 0 is a real value and must be written as a number.
    const QString v = value >= 1 || field == u"useflag" ? SqlNumber(value) : QStringLiteral("null");
    return field + u'=' + v + QStringLiteral(",updatetime=") + SqlText(now) + QStringLiteral(",updateopid=")
        + SqlNumber(opId);
}

// Ids 3 and 8 give " a.goodsid=3 or a.goodsid=8", and an empty list gives empty text. The result
// has no brackets of its own, which matters when it is joined to another condition.
QString GoodsPrintCondition(const std::vector<qint64> &ids)
{
    QString c;
    for (qint64 id : ids)
        c += (c.isEmpty() ? QStringLiteral(" a.goodsid=") : QStringLiteral(" or a.goodsid=")) + SqlNumber(id);
    return c;
}
