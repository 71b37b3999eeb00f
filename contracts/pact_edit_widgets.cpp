/*
 * Adds a keyword box to the tree popup and lets the user steer the tree without leaving that box.
 * Typing only emits searchChanged; the owner loads the rows and passes them to fill(), after which
 * selectFirstFound() can mark a hit. Both selection methods work on one flat list of the nodes,
 * and Enter picks whatever is current.
 */
#include "contracts/pact_edit_widgets.h"

#include "listtools/lookup_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

PactTreePopup::PactTreePopup(LookupEdit *edit, QWidget *host, const QString &treeHint)
    : TreePickPopup(edit, host, treeHint)
{
    SearchEdit = new QLineEdit(this);
    SearchEdit->setPlaceholderText(QStringLiteral("请输入查询内容"));
    SearchEdit->setMaxLength(50);
    SearchEdit->installEventFilter(this);
    rootLayout()->insertWidget(0, SearchEdit);

    // opening empties the search; a keyword left from before reloads the tree
    connect(edit, &LookupEdit::popupInit, this, [this] { SearchEdit->clear(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, &PactTreePopup::searchChanged);
}

void PactTreePopup::fill(MemTable &rows, const QString &keyField)
{
    TreePickPopup::fill(rows, keyField);
    // With all branches open, the arrow steps below match the order the user sees.
    Tree->expandAll();
}

namespace {

QList<QTreeWidgetItem *> inOrder(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    // A parent is listed before its children. The std::function lets the lambda call itself.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *i) {
        out.append(i);
        for (int c = 0; c < i->childCount(); ++c)
            walk(i->child(c));
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
        walk(tree->topLevelItem(t));
    return out;
}

} // namespace

void PactTreePopup::selectFirstFound()
{
    const QList<QTreeWidgetItem *> nodes = inOrder(Tree);
    if (nodes.isEmpty())
        return;
    Tree->setCurrentItem(nodes.size() > 1 ? nodes[1] : nodes[0]);
}

void PactTreePopup::moveSelection(int step)
{
    const QList<QTreeWidgetItem *> nodes = inOrder(Tree);
    if (nodes.isEmpty())
        return;
    const int at = nodes.indexOf(Tree->currentItem());
    // Clamped at both ends: among 5 nodes, Down at index 4 stays on 4 and Up at 0 stays on 0. With
    // no current node the root is taken.
    const int to = at < 0 ? 0 : std::clamp(at + step, 0, int(nodes.size()) - 1);
    Tree->setCurrentItem(nodes[to]);
}

bool PactTreePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true swallows the key, so Enter picks a node and does not also reach the
            // search box.
            pickCurrent();
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveSelection(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return TreePickPopup::eventFilter(watched, event);
}
