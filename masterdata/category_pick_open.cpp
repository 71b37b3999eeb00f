/*
 * Turns the TreePick of PickCategory into the public CategoryNodePick and passes nullopt through
 * unchanged.
 */
#include "masterdata/category_pick_open.h"

#include "masterdata/category_tree_list.h"

std::optional<CategoryNodePick> PickCategoryNode(QWidget *owner, const QString &table)
{
    const std::optional<TreePick> pick = PickCategory(owner, table);
    if (!pick)
        return std::nullopt;
    return CategoryNodePick{pick->id, pick->name};
}
