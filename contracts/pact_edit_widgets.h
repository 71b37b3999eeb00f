#pragma once
// The popup of a category box of the contract editor: search box, tree with
// the root "全部", "清空数据" and "退出".
#include "listtools/tree_pick_popup.h"

#include <QPointer>
#include <QWidget>

class LookupEdit;
class MemTable;
class QLineEdit;
class QTreeWidget;

class PactTreePopup : public TreePickPopup {
    Q_OBJECT
public:
    // `edit` gets the pick; the search box sits above the tree.
    PactTreePopup(LookupEdit *edit, QWidget *host, const QString &treeHint);

    // The tree, expanded.
    void fill(MemTable &rows, const QString &keyField);
    // After a search load: the first node after the root, else the root.
    void selectFirstFound();
    // Down and Up in the search box: one node by absolute index.
    void moveSelection(int step);

    QLineEdit *SearchEdit;    // Edit25 / Edit26

signals:
    // The search text changed (opening the popup empties it).
    void searchChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
