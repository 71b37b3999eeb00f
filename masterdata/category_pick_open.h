#pragma once
// What other folders use of the category trees: the tree of one category
// table ("aa_pacttype", "aa_itemtype" …) in pick mode, for a batch update.
#include <QString>
#include <optional>

class QWidget;

struct CategoryNodePick {
    qint64 id = 0;
    QString name;
};

// Shows the tree owned by `owner`; the picked node, or nullopt when the
// picker was cancelled or its root "全部" was confirmed.
std::optional<CategoryNodePick> PickCategoryNode(QWidget *owner, const QString &table);
