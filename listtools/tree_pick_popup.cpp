/*
 * Builds the tree popup of a lookup edit and carries the chosen node back to it. The constructor
 * puts this frame into a LookupPanel and hands the panel to the edit; fill must run before there
 * is a node to pick. Double click and Enter both end in pickCurrent, while the two buttons end in
 * closeBack, so the focus goes forward after a pick and back to the edit otherwise.
 */
#include "listtools/tree_pick_popup.h"

#include "core/grid_layout.h"
#include "listtools/lookup_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TreePickPopup::TreePickPopup(LookupEdit *edit, QWidget *host, const QString &treeHint) : m_edit(edit)
{
    m_panel = new LookupPanel(host);
    // As a child of the panel, this frame is destroyed together with it.
    setParent(m_panel);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(2, 2, 2, 2);
    m_root->setSpacing(2);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setToolTip(treeHint);
    Tree->installEventFilter(this);
    m_root->addWidget(Tree, 1);
    auto *buttons = new QHBoxLayout;
    SpBtClear = new QToolButton(this);
    SpBtClear->setText(QStringLiteral("清空数据"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = new QToolButton(this);
    SpBtClose->setText(QStringLiteral("退出"));
    buttons->addWidget(SpBtClear);
    buttons->addStretch(1);
    buttons->addWidget(SpBtClose);
    m_root->addLayout(buttons);
    m_panel->setFrame(this);
    m_panel->resize(LookupPanel::kDefaultWidth, LookupPanel::kDefaultHeight);
    edit->setPopupPanel(m_panel);
    edit->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));

    // The lambda drops the signal's item because a double click has already made that item the
    // current one.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { pickCurrent(); });
    connect(SpBtClear, &QToolButton::clicked, this, &TreePickPopup::clearPick);
    connect(SpBtClose, &QToolButton::clicked, this, &TreePickPopup::closeBack);
}

void TreePickPopup::fill(MemTable &rows, const QString &keyField)
{
    FillTreeFromDataSet(rows, true, Tree, keyField);
}

void TreePickPopup::pickCurrent()
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item || !m_edit)
        return;
    // An id above 0 is a real node: id 7 is set as the pick, while 0 or less clears it.
    const NODEDATA d = NodeData(item);
    if (d.id > 0)
        m_edit->setPick(d.id, d.name);
    else
        m_edit->clearPick();
    m_panel->closePopup();
    if (m_next)
        m_next->setFocus();
}

void TreePickPopup::clearPick()
{
    if (m_edit)
        m_edit->clearPick();
    closeBack();
}

void TreePickPopup::closeBack()
{
    m_panel->closePopup();
    if (m_edit) {
        m_edit->setFocus();
        m_edit->end(false);
    }
}

bool TreePickPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            // Returning true keeps the tree from handling the key a second time.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
