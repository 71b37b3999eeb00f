#pragma once
// The four category tables with their rights, and the requests of the tree
// method "AA_Tree1/" (insert "0", update "1", delete all "2").
#include "platform/net/json_request.h"

#include <QString>
#include <optional>
#include <vector>

struct CategoryTable {
    QString table;       // "aa_goodstype"
    QString keyField;    // "goodstypeid"
    QString title;       // "产品分类"
    QString addRight, editRight, deleteRight;
    QString menuPath;    // of the denial messages
};
const std::vector<CategoryTable> &CategoryTables();
// nullptr for a table outside the four: no right is tested for it.
const CategoryTable *FindCategoryTable(const QString &table);

// The right of an operation on a table ("新增", "修改", "删除"); empty
// for a table outside the four.
QString CategoryRight(const QString &table, const QString &operation);
QString CategoryDenialText(const QString &table, const QString &operation);

// The marker that stands for "no number to test".
inline const QString TreeNoNumberMarker = QStringLiteral("'lxs2020'");
inline const QString TreeNameMessage = QStringLiteral("名称不能为空！");
// A modified node keeps a number: its sub-nodes' numbers derive from it.
inline const QString TreeNumberMessage = QStringLiteral("编号不能为空！");
inline const QString TreeHasChildrenMessage = QStringLiteral("该类别包含下级分类，请先删除下级分类！");
inline const QString TreePickMessage = QStringLiteral("请先选择类别！");

// Editor modes: 0 same level, 1 below, 2 modify.
enum class NodeEditMode { Sibling = 0, Child = 1, Modify = 2 };

// The parent id of a new node: "新增同级" the selected node's parent,
// "新增下级" the selected node; -1 when nothing is selected (or at the top).
// selectedId/selectedParentId are nullopt when no node is selected.
qint64 NewNodeParentId(NodeEditMode mode, std::optional<qint64> selectedId, std::optional<qint64> selectedParentId);

struct TreeNodeText {
    QString name;
    QString number;
};

// treeflag "0". namecode is the pinyin code of the name.
JsonRequest TreeInsertRequest(const QString &table, const QString &keyField, qint64 parentId, const TreeNodeText &typed,
                              const QString &namecode);
// treeflag "1"; nullopt when name and number equal the baseline (nothing sent).
std::optional<JsonRequest> TreeUpdateRequest(const QString &table, const QString &keyField, qint64 nodeId,
                                             qint64 parentId, const TreeNodeText &baseline, const TreeNodeText &typed,
                                             const QString &namecode);
// treeflag "2".
JsonRequest TreeDeleteAllRequest(const QString &table);

// The check before a save; empty when it may be sent. The number is
// required in mode 2 (a node once numbered keeps a number).
QString TreeSaveMessage(NodeEditMode mode, const TreeNodeText &typed);

// What the picker hands back: the node id, -1 for the root "全部" and
// nullopt without a selected node.
struct TreePick {
    qint64 id = -1;
    QString name;
};
// True when a pick names a real category (the root and no pick update nothing).
inline bool IsCategoryPicked(const std::optional<TreePick> &pick)
{
    return pick && pick->id != -1;
}
