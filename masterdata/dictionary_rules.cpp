/*
 * Holds the fixed table of dictionaries and the rules for saving a row in any of them. The
 * dictionary tables share the columns name, namecode, defaultflag and useflag, so one insert and
 * one update function serve them all, with the table and key column passed in. The functions work
 * on plain values and return messages or plans; sending a plan is left to the caller.
 */
#include "masterdata/dictionary_rules.h"

#include "core/sql_text.h"

namespace {

DictionaryEntry entry(const char16_t *node, const char *table, const char *key, const char16_t *caption)
{
    return {QString::fromUtf16(node), QString::fromLatin1(table), QString::fromLatin1(key), QString::fromUtf16(caption)};
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

const std::vector<DictionaryEntry> &DictionaryTree()
{
    // Built on the first call and constant from then on, so references and pointers to entries
    // stay valid until the program ends. The order is also the order of the tree nodes. Captions
    // repeat, for example 方式 for both aa_chargetype and aa_freight, so an entry is identified by
    // its table and not by its caption.
    static const std::vector<DictionaryEntry> tree = {
        entry(u"材质列表", "aa_texture", "textureid", u"材质"),
        entry(u"产地列表", "aa_parea", "pareaid", u"产地"),
        entry(u"计量单位", "aa_unit", "unitid", u"单位"),
        entry(u"品牌列表", "aa_brand", "brandid", u"品牌"),
        entry(u"颜色列表", "aa_color", "colorid", u"颜色"),
        entry(u"仓库列表", "aa_store", "storeid", u"仓库"),
        entry(u"结算币种", "aa_chargecurrency", "chargecurrencyid", u"币种"),
        entry(u"结算方式", "aa_chargetype", "chargetypeid", u"方式"),
        entry(u"结算类型", "aa_chargemode", "chargemodeid", u"类型"),
        entry(u"运费方式", "aa_freight", "freightid", u"方式"),
        entry(u"定金方式", "aa_deposit", "depositid", u"方式"),
        entry(u"货款方式", "aa_payment", "paymentid", u"方式"),
        entry(u"执行节点", "aa_execnode", "execnodeid", u"节点"),
        entry(u"回款节点", "aa_collectionsnode", "collectionsnodeid", u"节点"),
        entry(u"执行异常", "aa_execabnormal", "execabnormalid", u"异常"),
        entry(u"发票类别", "aa_invoice", "invoiceid", u"类别"),
        entry(u"审批意见", "aa_advice", "adviceid", u"意见"),
        entry(u"打印通道", "aa_printway", "printwayid", u"通道"),
    };
    return tree;
}

// Compares the table name exactly, case included, and returns nullptr when no entry has it. The
// caller does not own the result.
const DictionaryEntry *FindDictionary(const QString &table)
{
    for (const DictionaryEntry &e : DictionaryTree())
        if (e.table == table)
            return &e;
    return nullptr;
}

QString DictionaryNameMessage(const QString &caption, const QString &name)
{
    if (!name.isEmpty())
        return QString();
    return caption + QStringLiteral("不能为空，请重新输入！");
}

InsertPlan DictionaryInsertPlan(const QString &table, const QString &keyField, const QString &caption,
                                const DictionaryValues &typed)
{
    InsertPlan p;
    p.tbname = table;
    p.fldname = QStringLiteral("name,namecode,defaultflag,useflag");
    // The values follow the column order in fldname; the two flags are written as bare 1 or 0.
    p.fldcontent = SqlText(typed.name) + u',' + SqlText(typed.namecode) + u',' + flagText(typed.defaultFlag) + u','
                   + flagText(typed.useFlag);
    // The condition looks for the typed name in the same table, and repeat carries the caption as
    // the word for that field.
    p.condition = QStringLiteral("name=") + SqlText(typed.name);
    p.repeat = caption;
    p.tbid = keyField;
    p.reloadView = table;
    return p;
}

UpdatePlan DictionaryUpdatePlan(const QString &table, const QString &keyField, qint64 recordId,
                                const DictionaryValues &loaded, const DictionaryValues &typed)
{
    UpdatePlan p;
    p.tbname = table;
    // For aa_unit and record 7 the condition is unitid=7, taking SqlNumber to give plain digits.
    // The same text serves as checkid and as condition.
    p.checkid = keyField + u'=' + SqlNumber(recordId);
    p.condition = p.checkid;
    p.reloadView = table;
    p.reloadKey = keyField;
    // Returning here also keeps the list of changes below from ending up empty, as at least one of
    // the four values differs past this point.
    if (loaded == typed) {
        p.unchanged = true;
        return p;
    }
    // Each part ends with a comma, and the last one is removed at the end. If only the disabled
    // flag was switched on, the text grows to useflag=1, and is stored as useflag=1.
    QString set;
    if (typed.name != loaded.name)
        set += QStringLiteral("name=") + SqlText(typed.name) + u',';
    if (typed.namecode != loaded.namecode)
        set += QStringLiteral("namecode=") + SqlText(typed.namecode) + u',';
    if (typed.defaultFlag != loaded.defaultFlag)
        set += QStringLiteral("defaultflag=") + flagText(typed.defaultFlag) + u',';
    if (typed.useFlag != loaded.useFlag)
        set += QStringLiteral("useflag=") + flagText(typed.useFlag) + u',';
    p.fldcontent = DropTrailingComma(set);
    // Only a changed name is put into the check condition. The other branch asks for a negative
    // key, for example unitid<0, which matches no row as long as keys are not negative.
    p.checkfld = typed.name != loaded.name ? QStringLiteral("name=") + SqlText(typed.name) : keyField + QStringLiteral("<0");
    return p;
}
