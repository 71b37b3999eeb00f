#include "contracts/pact_edit_widgets.h"

#include "core/grid_layout.h"
#include "listtools/lookup_edit.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

PactTreePopup::PactTreePopup(LookupEdit *edit, QWidget *host, const QString &treeHint) : m_edit(edit)
{
    m_panel = new LookupPanel(host);
    setParent(m_panel);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setPlaceholderText(QStringLiteral("请输入查询内容"));
    SearchEdit->setMaxLength(50);
    SearchEdit->installEventFilter(this);
    root->addWidget(SearchEdit);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setToolTip(treeHint);
    Tree->installEventFilter(this);
    root->addWidget(Tree, 1);
    auto *buttons = new QHBoxLayout;
    SpBtClear = new QToolButton(this);
    SpBtClear->setText(QStringLiteral("清空数据"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = new QToolButton(this);
    SpBtClose->setText(QStringLiteral("退出"));
    buttons->addWidget(SpBtClear);
    buttons->addStretch(1);
    buttons->addWidget(SpBtClose);
    root->addLayout(buttons);
    m_panel->setFrame(this);
    m_panel->resize(LookupPanel::kDefaultWidth, LookupPanel::kDefaultHeight);
    edit->setPopupPanel(m_panel);
    edit->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));

    // opening empties the search; a keyword left from before reloads the tree
    connect(edit, &LookupEdit::popupInit, this, [this] { SearchEdit->clear(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, &PactTreePopup::searchChanged);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { pickCurrent(); });
    connect(SpBtClear, &QToolButton::clicked, this, &PactTreePopup::clearPick);
    connect(SpBtClose, &QToolButton::clicked, this, &PactTreePopup::closeBack);
}

void PactTreePopup::fill(MemTable &rows, const QString &keyField)
{
    FillTreeFromDataSet(rows, true, Tree, keyField);
    Tree->expandAll();
}

namespace {

QList<QTreeWidgetItem *> inOrder(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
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
    const int to = at < 0 ? 0 : std::clamp(at + step, 0, int(nodes.size()) - 1);
    Tree->setCurrentItem(nodes[to]);
}

void PactTreePopup::pickCurrent()
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item || !m_edit)
        return;
    const NODEDATA d = NodeData(item);
    if (d.id > 0)
        m_edit->setPick(d.id, d.name);
    else
        m_edit->clearPick();
    m_panel->closePopup();
    if (m_next)
        m_next->setFocus();
}

void PactTreePopup::clearPick()
{
    if (m_edit)
        m_edit->clearPick();
    closeBack();
}

void PactTreePopup::closeBack()
{
    m_panel->closePopup();
    if (m_edit) {
        m_edit->setFocus();
        m_edit->end(false);
    }
}

bool PactTreePopup::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Tree || watched == SearchEdit) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            return true;
        }
        if (watched == SearchEdit && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            moveSelection(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

PactDateBox::PactDateBox(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_edit->setMaxLength(10);
    setFocusProxy(m_edit);
    m_calendar = new QToolButton(this);
    m_calendar->setArrowType(Qt::DownArrow);
    m_calendar->setFocusPolicy(Qt::NoFocus);
    m_calendar->setToolTip(QStringLiteral("选择日期"));
    h->addWidget(m_edit, 1);
    h->addWidget(m_calendar);
    connect(m_calendar, &QToolButton::clicked, this, &PactDateBox::openCalendar);
}

QString PactDateBox::dateText() const
{
    const QDate d = QDate::fromString(m_edit->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void PactDateBox::setDateText(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    m_edit->setText(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void PactDateBox::clear()
{
    m_edit->clear();
}

void PactDateBox::openCalendar()
{
    QMenu menu(this);
    auto *calendar = new QCalendarWidget(&menu);
    const QDate now = QDate::fromString(dateText(), QStringLiteral("yyyy-MM-dd"));
    calendar->setSelectedDate(now.isValid() ? now : QDate::currentDate());
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    QAction *none = menu.addAction(QStringLiteral("清空日期"));
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate &d) {
        m_edit->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
        menu.close();
    });
    if (menu.exec(mapToGlobal(QPoint(0, height()))) == none)
        m_edit->clear();
}
