/*
 * Shows a modal list of staff with tick boxes and gives the ticked ids back to two callers, the
 * hook set by InstallStaffSelector and ChooseRightCopyTargets. Both set SelectMode before exec(),
 * because FormShow reads it for the title, the source lookup and the first load. StaffCondition
 * holds the keyword filter; LoadStaff combines it with the current department node and the source
 * or excluded id, then refills the list. Confirmed, not the result of exec(), tells the callers
 * whether to read the ticks.
 */
#include "staff/staff_selector.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "forms/form_style.h"
#include "listtools/editor_hooks.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "staff/staff_conditions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Role of the numeric ids kept on column 0 of both trees: department ids on the left, staff ids in
// the list.
constexpr int kIdRole = Qt::UserRole + 1;
}

TFrm_Clt_StaffSelect1::TFrm_Clt_StaffSelect1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_StaffSelect1"));
    resize(642, 544);
    sizeToMainOnShow = false;
    leastSize = {480, 500};
    setMinimumSize(leastSize);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("关键词："), this));
    m_Edit3 = new QLineEdit(this);
    bar->addWidget(m_Edit3, 1);
    auto *search = new QToolButton(this);
    search->setText(QStringLiteral("查询"));
    bar->addWidget(search);
    m_Label1 = new QLabel(QStringLiteral("源操作员："), this);
    m_Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forms::setTextRole(m_Label1, forms::TextRole::Alert);
    m_Box_CZY = new LookupEdit(this);
    m_Box_CZY->setObjectName(QStringLiteral("Box_CZY"));
    m_Box_CZY->setPlaceholderText(QStringLiteral("下拉选择"));
    m_Box_CZY->setMinimumWidth(120);
    {
        QPalette red = m_Box_CZY->palette();
        red.setColor(QPalette::Text, QColor(forms::colour::Alert));
        m_Box_CZY->setPalette(red);
    }
    m_PL_TwoQuery = new LookupPanel(this);
    m_Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(m_PL_TwoQuery);
    m_Box_CZY->setPopupPanel(m_PL_TwoQuery);
    // Supplies the lookup's view, key field, columns and filter. The parentheses keep the OR
    // together as one term if the filter is joined to others.
    connect(m_Box_CZY, &LookupEdit::popupInit, this, [this] {
        m_Frm_AA_TwoQuery1->OpenLookup(m_PL_TwoQuery, m_Box_CZY, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                       QStringLiteral("staffid,tablecode,name,namecode,by_department"),
                                       QStringLiteral("(loginflag_p=1 or loginflag_m=1)"));
    });
    bar->addWidget(m_Label1);
    bar->addWidget(m_Box_CZY);
    auto *ok = new QToolButton(this);
    ok->setText(QStringLiteral("确定"));
    auto *quit = new QToolButton(this);
    quit->setText(QStringLiteral("退出"));
    bar->addWidget(ok);
    bar->addWidget(quit);
    root->addLayout(bar);

    auto *split = new QSplitter(this);
    auto *tabs = new QTabWidget(split);
    m_TreeView1 = new QTreeWidget(tabs);
    m_TreeView1->setHeaderHidden(true);
    tabs->addTab(m_TreeView1, QStringLiteral("部门"));
    tabs->setMinimumWidth(145);
    m_ListView1 = new QTreeWidget(split);
    m_ListView1->setRootIsDecorated(false);
    m_ListView1->setHeaderLabels(
        {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("助记码")});
    for (int c = 0; c < 4; ++c)
        m_ListView1->setColumnWidth(c, 110);
    m_ListView1->setAlternatingRowColors(true);
    m_ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ListView1->setToolTip(QStringLiteral("请勾选您要选择的员工"));
    // Tree headers do not react to clicks by default, and ListView1ColumnClick depends on
    // sectionClicked.
    m_ListView1->header()->setSectionsClickable(true);
    split->addWidget(tabs);
    split->addWidget(m_ListView1);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    connect(search, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(m_Edit3, &QLineEdit::returnPressed, this, [this] { SpeedButton3Click(); });
    connect(ok, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Leaves Confirmed at 0, so the callers return nullopt.
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_ListView1, &QTreeWidget::itemChanged, this, [this] { paintPickedRows(); });
    connect(m_ListView1, &QTreeWidget::currentItemChanged, this, [this] { paintPickedRows(); });
    connect(m_ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1ColumnClick(c); });
    // A department click drops the keyword filter, though the typed text stays in m_Edit3. A
    // keyword search keeps the department, since LoadStaff reads the tree's current node on each
    // call.
    connect(m_TreeView1, &QTreeWidget::itemClicked, this, [this] {
        StaffCondition = QStringLiteral("1=1");
        LoadStaff();
    });
    loadDepartments();
}

void TFrm_Clt_StaffSelect1::loadDepartments()
{
    m_TreeView1->clear();
    // The root carries no id; LoadStaff recognises it by its missing parent. It is added before
    // the request, so a failed request still leaves this node to click.
    auto *root = new QTreeWidgetItem(m_TreeView1, {LangText(QStringLiteral("全部"))});
    HttpClient client;
    MemTable t;
    if (SrvGetPackData(t, client, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                       QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"))) {
        const int id = t.findColumn(u"departmentid");
        const int name = t.findColumn(u"name");
        for (int r = 0; r < t.recordCount(); ++r) {
            auto *item = new QTreeWidgetItem(root, {t.text(r, name)});
            item->setData(0, kIdRole, t.intValue(r, id));
        }
    }
    m_TreeView1->expandAll();
}

// Repaints the whole list instead of tracking the row that changed, so a row that lost its tick or
// the focus gets its default brush back.
void TFrm_Clt_StaffSelect1::paintPickedRows()
{
    const QSignalBlocker block(m_ListView1); // brushes change items too
    const QBrush picked{QColor(forms::colour::PickedRow)};
    for (int i = 0; i < m_ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_ListView1->topLevelItem(i);
        const bool on = item->checkState(0) == Qt::Checked || item == m_ListView1->currentItem();
        for (int c = 0; c < m_ListView1->columnCount(); ++c)
            item->setBackground(c, on ? picked : QBrush());
    }
}

void TFrm_Clt_StaffSelect1::FormShow()
{
    setWindowTitle(LangText(StaffSelectTitle(SelectMode)));
    m_Label1->setVisible(SelectMode == 2);
    m_Box_CZY->setVisible(SelectMode == 2);
    // Has to come before LoadStaff, which in mode 2 reads the source operator from this same
    // lookup.
    if (SelectMode == 2)
        m_Box_CZY->setPick(int(Session().OpId), Session().OpName);
    StaffCondition = QStringLiteral("1=1");
    LoadStaff();
    m_Edit3->setFocus();
}

qint64 TFrm_Clt_StaffSelect1::sourceOperatorId() const
{
    // The lookup's tag is the operator id; SpeedButton2Click takes 0 as no operator chosen.
    return m_Box_CZY->tag();
}

void TFrm_Clt_StaffSelect1::setSourceOperatorId(qint64 id)
{
    // The id is cast to int, so it has to fit that range.
    m_Box_CZY->setTag(int(id));
}

// Rebuilds the list from the server. Ticks are not carried over, so a new search or department
// click loses them. When the request fails the list stays empty, and confirming an empty list
// counts as cancelling.
void TFrm_Clt_StaffSelect1::LoadStaff()
{
    qint64 department = 0;
    // The root node and a tree without a current node both leave department at 0.
    if (QTreeWidgetItem *node = m_TreeView1->currentItem(); node && node->parent())
        department = node->data(0, kIdRole).toLongLong();
    const qint64 source = SelectMode == 2 ? sourceOperatorId() : ExcludeStaffId;
    const QString condition = StaffSelectCondition(SelectMode, StaffCondition, source, department);
    m_ListView1->clear();
    HttpClient client;
    MemTable t;
    if (!SrvGetPackData(t, client, 0, QStringLiteral("v_aa_stafflist"),
                        QStringLiteral("tablecode,name,by_department,namecode,staffid"), QStringLiteral("tablecode asc"),
                        1, condition))
        return;
    const int cCode = t.findColumn(u"tablecode");
    const int cName = t.findColumn(u"name");
    const int cDept = t.findColumn(u"by_department");
    const int cMnem = t.findColumn(u"namecode");
    const int cId = t.findColumn(u"staffid");
    for (int r = 0; r < t.recordCount(); ++r) {
        auto *item = new QTreeWidgetItem(m_ListView1, {t.text(r, cCode), t.text(r, cName), t.text(r, cDept), t.text(r, cMnem)});
        item->setData(0, kIdRole, t.intValue(r, cId));
        // A tree item shows its check box only once it has a check state, so the unticked state
        // must be set explicitly.
        item->setCheckState(0, Qt::Unchecked);
    }
    // The first row becomes current and is painted like a ticked one, but checkedStaffIds leaves
    // it out until it is really ticked.
    if (m_ListView1->topLevelItemCount() > 0)
        m_ListView1->setCurrentItem(m_ListView1->topLevelItem(0));
    paintPickedRows();
}

void TFrm_Clt_StaffSelect1::SpeedButton3Click()
{
    StaffCondition = StaffSelectKeywordCondition(m_Edit3->text());
    LoadStaff();
    m_Edit3->setFocus();
    // Moves the cursor behind the text without selecting it, so further typing extends the
    // keyword.
    m_Edit3->end(false);
}

void TFrm_Clt_StaffSelect1::ListView1ColumnClick(int column)
{
    SortColumn = column;
    // Flipped before use and shared by all columns: it starts at 1, so the first click sets 0 and
    // sorts descending, the second sets 1 and sorts ascending.
    SortAscending = SortAscending == 1 ? 0 : 1;
    // Cells compare as text, so "10" comes before "9". The sort is applied once to the rows at
    // hand; the next load is back in tablecode order.
    m_ListView1->sortItems(column, SortAscending == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrm_Clt_StaffSelect1::SpeedButton2Click()
{
    if (m_ListView1->topLevelItemCount() == 0) {
        Confirmed = 0;
        reject();
        return;
    }
    if (SelectMode == 2 && sourceOperatorId() == 0) {
        ShowMsg(LangText(QStringLiteral("源操作员不能为空，请重新选择！")));
        return;
    }
    // Ticks are not counted here. Confirming without one gives the caller an empty list, which is
    // not the same as nullopt.
    Confirmed = 1;
    accept();
}

// Walks the rows in their present order, so a column sort also changes the order of the returned
// ids.
QList<qint64> TFrm_Clt_StaffSelect1::checkedStaffIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_ListView1->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids << item->data(0, kIdRole).toLongLong();
    }
    return ids;
}

void InstallStaffSelector()
{
    SetStaffSelector([](QWidget *owner) -> std::optional<StaffSelection> {
        TFrm_Clt_StaffSelect1 dlg(owner);
        dlg.SelectMode = 2;
        dlg.exec();
        if (dlg.Confirmed != 1)
            return std::nullopt;
        StaffSelection s;
        // The dialog lives on the stack past exec(), so its lookup and ticks can still be read
        // after it has closed.
        s.sourceOperatorId = int(dlg.sourceOperatorId());
        for (qint64 id : dlg.checkedStaffIds())
            s.tickedStaffIds << int(id);
        return s;
    });
}

std::optional<QList<qint64>> ChooseRightCopyTargets(QWidget *owner, qint64 sourceStaffId)
{
    TFrm_Clt_StaffSelect1 dlg(owner);
    dlg.SelectMode = 3;
    // Must be set before exec(), as the list is loaded while the dialog is being shown. LoadStaff
    // uses it in modes other than 2.
    dlg.ExcludeStaffId = sourceStaffId;
    dlg.exec();
    if (dlg.Confirmed != 1)
        return std::nullopt;
    return dlg.checkedStaffIds();
}
