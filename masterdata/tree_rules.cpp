/*
 * Holds the fixed list of category tables and builds the requests that change their trees. The
 * lookups for rights and denial texts all go through FindCategoryTable and have a fallback for a
 * table that is not listed. The request builders do no checking of their own, so a save should
 * pass TreeSaveMessage first. They only compose data; sending is left to the caller.
 */
#include "masterdata/tree_rules.h"

#include "core/rights.h"
#include "core/server_request.h"
#include "core/sql_text.h"
#include "core/text_utils.h"

namespace {

// The three rights differ in their last two digits: module "008" gives "0100803" to add, "0100804"
// to edit and "0100805" to delete.
CategoryTable table(const char *name, const char *key, const char16_t *title, const char *module)
{
    CategoryTable t;
    t.table = QString::fromLatin1(name);
    t.keyField = QString::fromLatin1(key);
    t.title = QString::fromUtf16(title);
    const QString m = QStringLiteral("01") + QLatin1String(module);
    t.addRight = m + QStringLiteral("03");
    t.editRight = m + QStringLiteral("04");
    t.deleteRight = m + QStringLiteral("05");
    t.menuPath = QStringLiteral("员工目录->员工资料->") + t.title;
    return t;
}

} // namespace

const std::vector<CategoryTable> &CategoryTables()
{
    // Built on the first call and kept until the program ends, so the pointers from
    // FindCategoryTable stay valid.
    static const std::vector<CategoryTable> tables = {
        table("aa_goodstype", "goodstypeid", u"产品分类", "008"),
        table("aa_companytype", "companytypeid", u"客户分类", "005"),
        table("aa_pacttype", "pacttypeid", u"合同分类", "011"),
        table("aa_itemtype", "itemtypeid", u"合同项目", "012"),
    };
    return tables;
}

const CategoryTable *FindCategoryTable(const QString &name)
{
    for (const CategoryTable &t : CategoryTables())
        if (t.table == name)
            return &t;
    return nullptr;
}

QString CategoryRight(const QString &name, const QString &operation)
{
    const CategoryTable *t = FindCategoryTable(name);
    if (!t)
        return QString();
    if (operation == u"新增")
        return t->addRight;
    if (operation == u"修改")
        return t->editRight;
    // Every operation other than the two above ends here, so an unknown word yields the delete
    // right, not an empty one.
    return t->deleteRight;
}

QString CategoryDenialText(const QString &name, const QString &operation)
{
    const CategoryTable *t = FindCategoryTable(name);
    // An unlisted table still gets a denial text, with an empty menu path.
    return RightDenialText(t ? t->menuPath : QString(), operation);
}

qint64 NewNodeParentId(NodeEditMode mode, std::optional<qint64> selectedId, std::optional<qint64> selectedParentId)
{
    if (!selectedId)
        return -1;
    if (mode == NodeEditMode::Child)
        return *selectedId;
    // With node 7 selected under parent 3, Child gives 7 and the other modes give 3. A selected
    // node without a parent gives -1.
    return selectedParentId.value_or(-1);
}

JsonRequest TreeInsertRequest(const QString &table, const QString &keyField, qint64 parentId, const TreeNodeText &typed,
                              const QString &namecode)
{
    JsonRequest r = ServerRequestHead();
    r.addString(QStringLiteral("treeflag"), QStringLiteral("0"));
    r.addString(QStringLiteral("tbname"), table);
    // Values only, without column names, so their order carries the meaning: name, namecode,
    // parent id.
    r.addString(QStringLiteral("fldcontent"),
                SqlText(typed.name) + u',' + SqlText(namecode) + u',' + SqlNumber(parentId));
    // Without a typed number the test compares with the marker instead of an empty text.
    r.addString(QStringLiteral("condition"), QStringLiteral("tablecode=")
                    + (typed.number.isEmpty() ? TreeNoNumberMarker : SqlText(typed.number)));
    r.addString(QStringLiteral("keyid"), keyField);
    r.addInt(QStringLiteral("parentid"), parentId);
    // Sent even when the number is empty, unlike the test above.
    r.addString(QStringLiteral("tbcode"), EscapeSqlQuote(typed.number));
    return r;
}

std::optional<JsonRequest> TreeUpdateRequest(const QString &table, const QString &keyField, qint64 nodeId,
                                             qint64 parentId, const TreeNodeText &baseline, const TreeNodeText &typed,
                                             const QString &namecode)
{
    if (typed.name == baseline.name && typed.number == baseline.number)
        return std::nullopt;
    QString set;
    // The namecode travels with the name, so a change of the number alone leaves the stored code
    // as it is.
    if (typed.name != baseline.name)
        set += QStringLiteral("name=") + SqlText(typed.name) + QStringLiteral(",namecode=") + SqlText(namecode) + u',';
    // Added in every case, which also means the list cannot end in the comma of the name part. A
    // rename sends name, namecode and tablecode; a new number sends just tablecode.
    set += QStringLiteral("tablecode=") + SqlText(typed.number);
    JsonRequest r = ServerRequestHead();
    r.addString(QStringLiteral("treeflag"), QStringLiteral("1"));
    r.addString(QStringLiteral("updateflag"), QStringLiteral("0"));
    r.addString(QStringLiteral("tbname"), table);
    r.addString(QStringLiteral("fldcontent"), set);
    // An unchanged number sends the marker, so there is no number to test against the other nodes.
    r.addString(QStringLiteral("checkfld"), typed.number != baseline.number ? SqlText(typed.number) : TreeNoNumberMarker);
    r.addString(QStringLiteral("keyid"), keyField);
    r.addInt(QStringLiteral("tbid"), nodeId);
    r.addInt(QStringLiteral("parentid"), parentId);
    return r;
}

JsonRequest TreeDeleteAllRequest(const QString &table)
{
    JsonRequest r = ServerRequestHead();
    // No node id goes along: the table name alone sets the scope.
    r.addString(QStringLiteral("treeflag"), QStringLiteral("2"));
    r.addString(QStringLiteral("tbname"), table);
    return r;
}

QString TreeSaveMessage(NodeEditMode mode, const TreeNodeText &typed)
{
    if (typed.name.isEmpty())
        return TreeNameMessage;
    // A number of blanks counts as empty. New nodes may go without one, which is the case
    // TreeInsertRequest covers with the marker.
    if (mode == NodeEditMode::Modify && typed.number.trimmed().isEmpty())
        return TreeNumberMessage;
    return QString();
}
