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
constexpr int kIdRole = Qt::UserRole + 1;
}

TFrm_Clt_StaffSelect1::TFrm_Clt_StaffSelect1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_StaffSelect1"));
    resize(642, 544);
    setMinimumSize(480, 500);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("关键词："), this));
    Edit3 = new QLineEdit(this);
    bar->addWidget(Edit3, 1);
    auto *search = new QToolButton(this);
    search->setText(QStringLiteral("查询"));
    bar->addWidget(search);
    Label1 = new QLabel(QStringLiteral("源操作员："), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forms::setTextRole(Label1, forms::TextRole::Alert);
    Box_CZY = new LookupEdit(this);
    Box_CZY->setObjectName(QStringLiteral("Box_CZY"));
    Box_CZY->setPlaceholderText(QStringLiteral("下拉选择"));
    Box_CZY->setMinimumWidth(120);
    {
        QPalette red = Box_CZY->palette();
        red.setColor(QPalette::Text, QColor(forms::colour::Alert));
        Box_CZY->setPalette(red);
    }
    PL_TwoQuery = new LookupPanel(this);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    Box_CZY->setPopupPanel(PL_TwoQuery);
    connect(Box_CZY, &LookupEdit::popupInit, this, [this] {
        Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, Box_CZY, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                     QStringLiteral("staffid,tablecode,name,namecode,by_department"),
                                     QStringLiteral("(loginflag_p=1 or loginflag_m=1)"));
    });
    bar->addWidget(Label1);
    bar->addWidget(Box_CZY);
    auto *ok = new QToolButton(this);
    ok->setText(QStringLiteral("确定"));
    auto *quit = new QToolButton(this);
    quit->setText(QStringLiteral("退出"));
    bar->addWidget(ok);
    bar->addWidget(quit);
    root->addLayout(bar);

    auto *split = new QSplitter(this);
    auto *tabs = new QTabWidget(split);
    TreeView1 = new QTreeWidget(tabs);
    TreeView1->setHeaderHidden(true);
    tabs->addTab(TreeView1, QStringLiteral("部门"));
    tabs->setMinimumWidth(145);
    ListView1 = new QTreeWidget(split);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("助记码")});
    for (int c = 0; c < 4; ++c)
        ListView1->setColumnWidth(c, 110);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setToolTip(QStringLiteral("请勾选您要选择的员工"));
    ListView1->header()->setSectionsClickable(true);
    split->addWidget(tabs);
    split->addWidget(ListView1);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    connect(search, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(Edit3, &QLineEdit::returnPressed, this, [this] { SpeedButton3Click(); });
    connect(ok, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QTreeWidget::itemChanged, this, [this] { paintPickedRows(); });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { paintPickedRows(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1ColumnClick(c); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] {
        StaffCondition = QStringLiteral("1=1");
        LoadStaff();
    });
    loadDepartments();
}

void TFrm_Clt_StaffSelect1::loadDepartments()
{
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {LangText(QStringLiteral("全部"))});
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
    TreeView1->expandAll();
}

void TFrm_Clt_StaffSelect1::paintPickedRows()
{
    const QSignalBlocker block(ListView1);   // brushes change items too
    const QBrush picked{QColor(forms::colour::PickedRow)};
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        const bool on = item->checkState(0) == Qt::Checked || item == ListView1->currentItem();
        for (int c = 0; c < ListView1->columnCount(); ++c)
            item->setBackground(c, on ? picked : QBrush());
    }
}

void TFrm_Clt_StaffSelect1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(LangText(StaffSelectTitle(SelectMode)));
    Label1->setVisible(SelectMode == 2);
    Box_CZY->setVisible(SelectMode == 2);
    if (SelectMode == 2)
        Box_CZY->setPick(int(Session().OpId), Session().OpName);
    StaffCondition = QStringLiteral("1=1");
    LoadStaff();
    Edit3->setFocus();
}

qint64 TFrm_Clt_StaffSelect1::sourceOperatorId() const
{
    return Box_CZY->tag();
}

void TFrm_Clt_StaffSelect1::setSourceOperatorId(qint64 id)
{
    Box_CZY->setTag(int(id));
}

void TFrm_Clt_StaffSelect1::LoadStaff()
{
    qint64 department = 0;
    if (QTreeWidgetItem *node = TreeView1->currentItem(); node && node->parent())
        department = node->data(0, kIdRole).toLongLong();
    const qint64 source = SelectMode == 2 ? sourceOperatorId() : ExcludeStaffId;
    const QString condition = StaffSelectCondition(SelectMode, StaffCondition, source, department);
    ListView1->clear();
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
        auto *item = new QTreeWidgetItem(ListView1, {t.text(r, cCode), t.text(r, cName), t.text(r, cDept), t.text(r, cMnem)});
        item->setData(0, kIdRole, t.intValue(r, cId));
        item->setCheckState(0, Qt::Unchecked);
    }
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    paintPickedRows();
}

void TFrm_Clt_StaffSelect1::SpeedButton3Click()
{
    StaffCondition = StaffSelectKeywordCondition(Edit3->text());
    LoadStaff();
    Edit3->setFocus();
    Edit3->end(false);
}

void TFrm_Clt_StaffSelect1::ListView1ColumnClick(int column)
{
    SortColumn = column;
    SortAscending = SortAscending == 1 ? 0 : 1;
    ListView1->sortItems(column, SortAscending == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrm_Clt_StaffSelect1::SpeedButton2Click()
{
    if (ListView1->topLevelItemCount() == 0) {
        Confirmed = 0;
        reject();
        return;
    }
    if (SelectMode == 2 && sourceOperatorId() == 0) {
        ShowMsg(LangText(QStringLiteral("源操作员不能为空，请重新选择！")));
        return;
    }
    Confirmed = 1;
    accept();
}

QList<qint64> TFrm_Clt_StaffSelect1::checkedStaffIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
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
    dlg.ExcludeStaffId = sourceStaffId;
    dlg.exec();
    if (dlg.Confirmed != 1)
        return std::nullopt;
    return dlg.checkedStaffIds();
}
