#pragma once
// The drop-down of a read-only LookupEdit that picks one node of a category
// tree: the tree (root "全部") with "清空数据" and "退出" under it. A double
// click or Enter on a node picks it (the root clears the pick) and moves the
// focus on; "退出" and "清空数据" give the focus back to the edit.
#include <QFrame>
#include <QPointer>

class LookupEdit;
class LookupPanel;
class MemTable;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

class TreePickPopup : public QFrame {
    Q_OBJECT
public:
    // `edit` gets the pick; `treeHint` is the tree's tool tip.
    TreePickPopup(LookupEdit *edit, QWidget *host, const QString &treeHint);

    // Takes the focus after a pick.
    void setNextFocus(QWidget *next) { m_next = next; }
    // Rebuilds the tree from the loaded rows.
    void fill(MemTable &rows, const QString &keyField);
    // Picks the current node as a double click does.
    void pickCurrent();
    void clearPick();
    void closeBack();

    LookupPanel *panel() const { return m_panel; }
    QTreeWidget *Tree;
    QToolButton *SpBtClear;   // 清空数据
    QToolButton *SpBtClose;   // 退出

protected:
    // Where a subclass adds widgets above the tree.
    QVBoxLayout *rootLayout() const { return m_root; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<LookupEdit> m_edit;
    QPointer<QWidget> m_next;
    LookupPanel *m_panel;
    QVBoxLayout *m_root;
};
