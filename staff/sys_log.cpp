/*
 * Fills a paged log list whose filter is one SQL condition, QueryCondition. A click in the date
 * tree or a keyword search overwrites that condition and asks the base class for a new query,
 * which picks it up through buildListCondition. The two therefore replace each other and are not
 * combined.
 */
#include "staff/sys_log.h"

#include "core/messages.h"
#include "platform/grid/grid_types.h"
#include "staff/op_log.h"
#include "staff/staff_conditions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Each tree node carries its finished SQL condition under this role, so a click needs no lookup by
// node text.
constexpr int kConditionRole = Qt::UserRole + 1;
}

forms::ListSpec TFrm_Clt_SysLog::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("系统日志");
    s.table = QStringLiteral("xt_log");
    s.view = QStringLiteral("v_xt_log a");
    s.keyField = QStringLiteral("logid");
    s.nameFields = {QStringLiteral("billcode"), QStringLiteral("opcontent")};
    s.sort = QStringLiteral("logid desc");
    s.columns = LogGridDefinition().columns;
    s.gridHint = true;
    s.paged = true;
    return s;
}

// listSpec() is static, so it can be called here before the base class exists.
TFrm_Clt_SysLog::TFrm_Clt_SysLog(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_SysLog"));
    SpBtAdd->hide();
    SpBtEdit->hide();

    auto *left = new QTabWidget(this);
    TreeView1 = new QTreeWidget(left);
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    auto *root = new QTreeWidgetItem(TreeView1, {LangText(QStringLiteral("全部"))});
    root->setData(0, kConditionRole, QStringLiteral("1=1"));
    for (const QString &node : SysLogPeriods()) {
        auto *item = new QTreeWidgetItem(root, {LangText(node)});
        // The condition is built from the untranslated period name; LangText affects the shown
        // text alone.
        item->setData(0, kConditionRole, SysLogPeriodCondition(node));
    }
    TreeView1->expandAll();
    left->addTab(TreeView1, QStringLiteral("日期"));
    setSidePanel(left, 160);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });

    // The inserts below rely on ToolBar1 having a horizontal box layout. Counting from 0 puts
    // label, edit and button, in that order, ahead of what the bar already holds.
    auto *row = qobject_cast<QHBoxLayout *>(ToolBar1->layout());
    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setFixedWidth(160);
    Edit1->setPlaceholderText(QStringLiteral("操作员/单据编号/事件等"));
    Edit1->setClearButtonEnabled(true);
    SpeedButton3 = new QToolButton(ToolBar1);
    SpeedButton3->setText(QStringLiteral("查询"));
    SpeedButton3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    int at = 0;
    row->insertWidget(at++, new QLabel(QStringLiteral("请输入查询关键词："), ToolBar1));
    row->insertWidget(at++, Edit1);
    row->insertWidget(at++, SpeedButton3);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_SysLog::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_SysLog::SpeedButton3Click);
}

void TFrm_Clt_SysLog::FormShow()
{
    // today's rows first, with "今日" selected
    QTreeWidgetItem *today = TreeView1->topLevelItem(0)->child(0);
    // Selecting in code does not emit itemClicked, so TreeView1Click does not run and the
    // condition is copied by hand. It is set before the base FormShow so that it is in place for a
    // query made there.
    TreeView1->setCurrentItem(today);
    QueryCondition = today->data(0, kConditionRole).toString();
    forms::ListWindow::FormShow();
}

QString TFrm_Clt_SysLog::buildListCondition()
{
    return QueryCondition;
}

void TFrm_Clt_SysLog::TreeView1Click()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    QueryCondition = item->data(0, kConditionRole).toString();
    // A node without a stored condition lists everything, like the root.
    if (QueryCondition.isEmpty())
        QueryCondition = QStringLiteral("1=1");
    pageAction(forms::PageAction::Query);
}

void TFrm_Clt_SysLog::SpeedButton3Click()
{
    QueryCondition = SysLogKeywordCondition(Edit1->text());
    // The tree keeps its highlighted period, although the keyword condition has just replaced it.
    pageAction(forms::PageAction::Query);
}
