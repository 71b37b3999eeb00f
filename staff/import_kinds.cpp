/*
 * Holds the fixed descriptions of the import kinds and the text rules for a single row.
 * ImportKindOf supplies the captions, PairImportColumns matches them with sheet columns and
 * FirstUnpairedRequired finds a required one left without a column. For each row ImportRowBody
 * packs the request, ImportReplyText reduces the answer to a failure text, empty when the row was
 * stored, and ImportResultLine words the outcome. A "*" in a caption marks it as required and also
 * takes part in the matching.
 */
#include "staff/import_kinds.h"

#include "core/right_codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList productFields()
{
    return {"*产品编号", "*产品名称", "规格型号", "原厂编号", "类别", "材质", "产地", "单位", "品牌", "颜色",
            "保质期", "条码", "默认仓库", "最大库存", "最小库存", "进货价", "销售价", "成本价", "备注"};
}

QStringList contractFields()
{
    QStringList f {"*合同编号", "*合同名称", "合同类别", "合同项目", "合同金额", "结算币种", "结算方式", "结算类型",
                   "签订日期", "开始日期", "截止日期", "业务部门", "业务员", "录入日期", "录入人"};
    // Gives 2 x 8 = 16 captions, 甲方单位 to 甲方开户行 and then the same eight for 乙方.
    for (const QString &side : {QStringLiteral("甲方"), QStringLiteral("乙方")})
        for (const char *w : {"单位", "负责人", "地址", "电话", "传真", "税号", "帐号", "开户行"})
            f << side + QString::fromUtf8(w);
    f << QStringList {"运费方式", "定金方式", "货款方式", "执行节点", "回款节点", "回款比例", "执行异常", "质保比例",
                      "质保金额", "质保到期日期", "质保到期已提醒", "印花税率", "印花税额", "实物存放", "收付类型",
                      "合同状态", "合同属性", "备注", "合同归档"};
    // The numbered captions count from 1: 字符型1 to 字符型18, then six of 数字型 and three of 日期型, 27
    // together.
    for (int i = 1; i <= 18; ++i)
        f << QStringLiteral("字符型%1").arg(i);
    for (int i = 1; i <= 6; ++i)
        f << QStringLiteral("数字型%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        f << QStringLiteral("日期型%1").arg(i);
    return f;
}

// Only the captions that differ carry the side: 收款 gives 收款单号 and 收款日期, 付款 gives 付款单号 and 付款日期.
QStringList billFields(const QString &side)
{
    return {"*合同编号",   side + "单号",    side + "日期", side + "人", "关联计划单号", side + "金额", side + "币种",
            side + "方式", "关联开票单号", "凭证号",      "说明",      "录入时间",     "录入人"};
}

QStringList invoiceFields()
{
    return {"*合同编号", "开票单号", "开票日期", "开票人", "开票金额", "发票类别", "发票号码", "说明", "录入时间", "录入人"};
}

QList<ImportKindInfo> makeKinds()
{
    auto k = [](int kind, const QString &command, QLatin1StringView right, const QString &module, const QString &box,
                const QString &caption, const QString &file, QStringList fields) {
        ImportKindInfo i;
        i.kind = kind;
        i.command = command;
        i.right = right;
        i.moduleName = module;
        i.boxItem = box;
        i.caption = caption;
        i.templateFile = file;
        i.fields = std::move(fields);
        return i;
    };
    QStringList goods = productFields();
    // Reuses the product captions, so a change in productFields reaches kinds 0 and 7 alike, and a
    // starred product caption is required in both.
    QStringList pactGoods = QStringList {"*合同编号"} + goods
                            + QStringList {"合同数量", "单价", "金额", "含税单价", "含税金额", "说明", "序列号"};
    // An entry's position must equal its kind number, because ImportKindOf looks it up by index
    // and the lines after the list address kinds[7].
    QList<ImportKindInfo> kinds = {
        k(0, QStringLiteral("导入产品"), Rights::GoodsImportAdd, QStringLiteral("导入产品资料"), QStringLiteral("产品资料"),
          QStringLiteral("导入产品资料"), QStringLiteral("产品资料导入模板.xls"), goods),
        k(1, QStringLiteral("导入客户"), Rights::CustomerImportAdd, QStringLiteral("导入客户资料"), QStringLiteral("客户资料"),
          QStringLiteral("导入客户资料"), QStringLiteral("客户资料导入模板.xls"),
          {"*客户编号", "*客户名称", "联系电话", "类别", "联系人", "微信", "邮编", "地址", "网址", "邮箱", "QQ", "传真", "税号",
           "开户帐号", "开户行", "备注"}),
        k(2, QStringLiteral("导入合同资料"), Rights::PactImportAdd, QStringLiteral("导入合同资料"), QStringLiteral("合同资料1"),
          QStringLiteral("导入合同资料"), QStringLiteral("合同资料导入模板.xls"), contractFields()),
        k(3, QStringLiteral("导入收款单"), Rights::ReceiptImportAdd, QStringLiteral("导入收款单"), QStringLiteral("收款单"),
          QStringLiteral("导入收款单资料"), QStringLiteral("收款单导入模板.xls"), billFields(QStringLiteral("收款"))),
        k(4, QStringLiteral("导入付款单"), Rights::PaymentImportAdd, QStringLiteral("导入付款单"), QStringLiteral("付款单"),
          QStringLiteral("导入付款单资料"), QStringLiteral("付款单导入模板.xls"), billFields(QStringLiteral("付款"))),
        k(5, QStringLiteral("导入收款发票"), Rights::ReceiptInvoiceImportAdd, QStringLiteral("导入收款发票"),
          QStringLiteral("收款发票"), QStringLiteral("导入收款发票资料"), QStringLiteral("收款发票导入模板.xls"),
          invoiceFields()),
        k(6, QStringLiteral("导入付款发票"), Rights::PaymentInvoiceImportAdd, QStringLiteral("导入付款发票"),
          QStringLiteral("付款发票"), QStringLiteral("导入付款发票资料"), QStringLiteral("付款发票导入模板.xls"),
          invoiceFields()),
        k(7, QStringLiteral("导入合同产品"), Rights::PactGoodsImportAdd, QStringLiteral("导入合同产品"),
          QStringLiteral("合同产品"), QStringLiteral("导入合同产品资料"), QStringLiteral("合同产品导入模板.xls"), pactGoods),
    };
    // Both settings go by the exact caption; if 合同数量 is renamed in the field list, it must be
    // renamed here too or neither takes effect.
    kinds[7].needed = {QStringLiteral("合同数量")};
    kinds[7].shortForms = {{QStringLiteral("合同数量"), {QStringLiteral("数量")}}};
    return kinds;
}

} // namespace

const ImportKindInfo &ImportKindOf(int kind)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ImportKindInfo> kinds = makeKinds();
    return kinds.at(kind >= 0 && kind < kinds.size() ? kind : 0);
}

namespace {

// The first column that names the caption `k` (as the pairing rules say), or -1.
int columnNaming(const QString &k, const QStringList &columns)
{
    // For *产品编号 this is 产品编号, so a column 编码(产品编号) is found as well as 编码(*产品编号).
    const QString bare = k.startsWith(QLatin1Char('*')) ? k.mid(1) : k;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &col = columns.at(c);
        auto wrapped = [&](const QString &open, const QString &close) {
            return col.contains(open + k + close) || col.contains(open + bare + close);
        };
        // The star is forgiven in one direction only: caption *合同编号 takes a column 合同编号, but
        // caption 备注 does not take a column *备注. Both brackets must be of the same sort.
        if (col == k || QLatin1Char('*') + col == k || wrapped(QStringLiteral("("), QStringLiteral(")"))
            || wrapped(QStringLiteral("（"), QStringLiteral("）")) || wrapped(QStringLiteral("["), QStringLiteral("]"))
            || wrapped(QStringLiteral("【"), QStringLiteral("】")))
            return c;
    }
    return -1;
}

} // namespace

QList<int> PairImportColumns(const QStringList &captions, const QStringList &columns,
                             const QHash<QString, QStringList> &shortForms)
{
    QList<int> pairing;
    // Each caption adds one entry, so pairing[i] belongs to captions[i]. Columns are not reserved,
    // so two captions can point to the same one.
    for (const QString &k : captions)
        pairing << columnNaming(k, columns);
    for (int i = 0; i < captions.size(); ++i) {
        for (const QString &s : shortForms.value(captions.at(i))) {
            // A column already found is kept. With only a column 数量 in the sheet, 合同数量 gets -1 in
            // the first pass and 0 here; if 合同数量 is there too, that one stays.
            if (pairing[i] >= 0)
                break;
            pairing[i] = columnNaming(s, columns);
        }
    }
    return pairing;
}

int FirstUnpairedRequired(const QStringList &captions, const QList<int> &pairing, const QStringList &needed)
{
    // A pairing shorter than the captions counts as unpaired from its end on, so a required
    // caption there is still reported.
    for (int i = 0; i < captions.size(); ++i)
        if ((captions.at(i).contains(QLatin1Char('*')) || needed.contains(captions.at(i))) && pairing.value(i, -1) < 0)
            return i;
    return -1;
}

QString ImportCaptionShown(const ImportKindInfo &kind, const QString &caption)
{
    // For display only: `needed` and `shortForms` are keyed by the caption without this added
    // star, so the shown text must not be used to look them up.
    return kind.needed.contains(caption) ? QLatin1Char('*') + caption : caption;
}

QString ImportCellText(const QString &cell)
{
    qsizetype b = 0;
    qsizetype e = cell.size();
    // The first test covers the ASCII controls and the space, isSpace adds others such as the
    // full-width space U+3000, and the category adds the controls from U+0080 to U+009F.
    auto cut = [](QChar c) { return c.unicode() <= 32 || c.isSpace() || c.category() == QChar::Other_Control; };
    // Blanks inside the text stay. In a cell of blanks alone b reaches e, the second loop does not
    // run and the result is empty.
    while (b < e && cut(cell.at(b)))
        ++b;
    while (e > b && cut(cell.at(e - 1)))
        --e;
    return cell.mid(b, e - b);
}

JsonRequest ImportRowBody(const JsonRequest &head, int kind, int rowIndex, const QStringList &fields,
                          const QStringList &values)
{
    // The row's members go into a local object, as the same head is used for each row. values[i]
    // must belong to fields[i], since the request carries them as two parallel arrays.
    JsonRequest body = head;
    body.addInt(QStringLiteral("inflag"), kind);
    body.addInt(QStringLiteral("fldcnt"), fields.size());
    body.addInt(QStringLiteral("rowindex"), rowIndex);
    body.addStringArray(QStringLiteral("inputfld"), fields);
    body.addStringArray(QStringLiteral("inputdata"), values);
    return body;
}

QString ImportReplyText(const QByteArray &reply)
{
    const QString failed = QStringLiteral("导入失败！");
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    // Text that does not parse gives a null document and ends here too, as does an array or an
    // empty object.
    if (!doc.isObject() || doc.object().isEmpty())
        return failed;
    // the first member in the text's order
    const QJsonObject o = doc.object();
    // QJsonObject sorts its keys, so the order sent is only visible in the raw bytes. For
    // {"b":[...],"a":1} the text between the first two quotes is b, while keys().first() would be
    // a.
    const qsizetype open = reply.indexOf('"');
    const qsizetype close = open < 0 ? -1 : reply.indexOf('"', open + 1);
    const QString firstKey = close > open ? QString::fromUtf8(reply.mid(open + 1, close - open - 1)) : o.keys().first();
    // A key the object does not hold gives an undefined value, which is no array and so ends in
    // the generic failure.
    const QJsonValue first = o.value(firstKey);
    if (!first.isArray() || first.toArray().isEmpty() || !first.toArray().at(0).isObject())
        return failed;
    const QJsonObject answer = first.toArray().at(0).toObject();
    if (!answer.contains(QStringLiteral("msg")))
        return failed;
    const QJsonValue msg = answer.value(QStringLiteral("msg"));
    // An empty string is returned as it is and means the row was stored.
    if (msg.isString())
        return msg.toString();
    // A number becomes text, so even 0 comes back as "0", which is not empty and counts as a
    // failure. Null, true or an object falls through to the generic text.
    if (msg.isDouble())
        return QString::number(msg.toDouble());
    return failed;
}

QString ImportResultLine(bool failed, int rowIndex, const QString &text)
{
    if (!failed)
        return QStringLiteral("导入成功！行(%1)").arg(rowIndex);
    // Row 5 with the text 编号重复 gives 导入失败！行(5)编号重复; with the generic text it gives just 导入失败！行(5).
    const QString reason = text == QStringLiteral("导入失败！") ? QString() : text;
    return QStringLiteral("导入失败！行(%1)").arg(rowIndex) + reason;
}
