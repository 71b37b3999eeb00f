/*
 * Builds the staff directory window: a department tree and employment filter at the side, a field
 * search in the tool bar and extra commands in the grid's menu. Tree, filter and search all end in
 * a page query, for which buildListCondition joins the stored SearchCondition with the current
 * state of the radio buttons and the tree. FormShow resets the search and starts the tree load
 * before handing over to the base class. Requests run through RunWorker; m_treeBusy guards the
 * tree load and isBusy the password and rights commands, and both kinds report their end by a
 * signal.
 */
#include "staff/staff_list.h"
#include "core/right_codes.h"
#include "core/save_result.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"
#include "staff/staff_edit.h"
#include "staff/staff_selector.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
// Item data role for a department's id. The root node gets no value here, so reading it there
// yields 0.
constexpr int kDepartmentRole = Qt::UserRole + 1;
const QString kMenuPath = QStringLiteral("基础数据->员工资料->员工目录");
}

// Static because the constructor passes the result to the base class before this object's own
// members exist. The menu commands treat focusedKey() as a staff id, which rests on the key field
// being staffid.
forms::ListSpec TFrm_Clt_StaffList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("员工目录");
    s.table = QStringLiteral("aa_staff");
    s.view = QStringLiteral("v_aa_stafflist a");
    s.keyField = QStringLiteral("staffid");
    s.sort = QStringLiteral("staffid asc");
    s.layoutName = QStringLiteral("员工目录主项");
    s.menuPath = kMenuPath;
    s.addRight = Rights::StaffAdd;
    s.editRight = Rights::StaffModify;
    s.deleteRight = Rights::StaffDelete;
    s.exportRight = Rights::StaffExport;
    s.gridHint = true;
    s.paged = true;
    return s;
}

TFrm_Clt_StaffList::TFrm_Clt_StaffList(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_StaffList"));
    // N3Click and N2Click call these two hooks without testing them, so a replacement must not be
    // an empty function.
    chooseCopyTargets = [](QWidget *o, qint64 source) { return ChooseRightCopyTargets(o, source); };
    makePassword = [] { return MakeOneTimePassword(); };

    // left: the department tree and the employment filter
    auto *left = new QTabWidget(this);
    auto *page = new QWidget(left);
    auto *pl = new QVBoxLayout(page);
    pl->setContentsMargins(2, 2, 2, 2);
    TreeView1 = new QTreeWidget(page);
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *treeMenu = new QMenu(this);
    connect(treeMenu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TFrm_Clt_StaffList::LoadDepartments);
    connect(treeMenu->addAction(QStringLiteral("展开")), &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(treeMenu->addAction(QStringLiteral("收拢")), &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &p) { treeMenu->popup(TreeView1->viewport()->mapToGlobal(p)); });
    pl->addWidget(TreeView1, 1);
    AID_Tree = new WaitSpinner(TreeView1);
    AID_Tree->hide();
    auto *radios = new QHBoxLayout;
    // The three buttons share one parent, which is what makes Qt treat them as mutually exclusive.
    RadioButton1 = new QRadioButton(QStringLiteral("全部"), page);
    RadioButton2 = new QRadioButton(QStringLiteral("在职"), page);
    RadioButton3 = new QRadioButton(QStringLiteral("离职"), page);
    // Employed members are the initial choice. The buttons are connected through clicked, which
    // setChecked does not emit, so changing the filter from code starts no query.
    RadioButton2->setChecked(true);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) {
        radios->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TFrm_Clt_StaffList::ReloadFromFirstPage);
    }
    pl->addLayout(radios);
    left->addTab(page, QStringLiteral("部门"));
    setSidePanel(left, 195);
    // A click has already made the node current when this runs, so selectedDepartmentId() sees the
    // new department. Clicking the same node again also queries again.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { ReloadFromFirstPage(); });

    // the search in the tool bar, before the buttons
    auto *row = qobject_cast<QHBoxLayout *>(ToolBar1->layout());
    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->addItems(StaffSearchModes());
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setFixedWidth(160);
    Edit1->setClearButtonEnabled(true);
    SpeedButton3 = new QToolButton(ToolBar1);
    SpeedButton3->setText(QStringLiteral("查询"));
    SpeedButton3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The rising index places the search controls from position 0 onwards and pushes the existing
    // buttons behind the spacing.
    int at = 0;
    row->insertWidget(at++, new QLabel(QStringLiteral("字段名："), ToolBar1));
    row->insertWidget(at++, ComboBox1);
    row->insertWidget(at++, new QLabel(QStringLiteral("条件："), ToolBar1));
    row->insertWidget(at++, Edit1);
    row->insertWidget(at++, SpeedButton3);
    row->insertSpacing(at++, 16);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_StaffList::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_StaffList::SpeedButton3Click);
    // The activated signal comes only from a choice by the user, so FormShow can reset the box
    // without a query. The last mode takes no keyword and reloads at once; the others wait in
    // Edit1 for Enter or the button.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        if (index == StaffSearchModes().size() - 1)
            ReloadFromFirstPage();
        else
            Edit1->setFocus();
    });

    // the grid's menu: the staff commands before the export
    N3 = new QAction(QStringLiteral("复制权限"), this);
    N20 = new QAction(QStringLiteral("图文管理"), this);
    N2 = new QAction(QStringLiteral("重置密码"), this);
    // N8 is the anchor for both insertions, which gives the order N3, N20, N2, separator, N8.
    AutoResfreshPop1->insertActions(N8, {N3, N20, N2});
    AutoResfreshPop1->insertSeparator(N8);
    connect(N3, &QAction::triggered, this, &TFrm_Clt_StaffList::N3Click);
    connect(N2, &QAction::triggered, this, &TFrm_Clt_StaffList::N2Click);
    connect(N20, &QAction::triggered, this, [this] {
        const qint64 staffId = focusedKey();
        if (FDM_Master1.isOpen() && !FDM_Master1.isEmpty() && staffId > 0)
            OpenPicFiles(1, int(staffId), int(staffId));
    });
}

// The search is reset on showing, while the radio buttons keep their state. The reset comes before
// the base class call so that a query made there cannot pick up an old keyword.
void TFrm_Clt_StaffList::FormShow()
{
    ComboBox1->setCurrentIndex(0);
    SearchCondition = QStringLiteral("1=1");
    LoadDepartments();
    forms::ListWindow::FormShow();
}

qint64 TFrm_Clt_StaffList::selectedDepartmentId() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    return item ? item->data(0, kDepartmentRole).toLongLong() : 0;
}

// The third button is not asked: whatever is neither of the first two counts as Left.
StaffUseFilter TFrm_Clt_StaffList::useFilter() const
{
    if (RadioButton1->isChecked())
        return StaffUseFilter::All;
    return RadioButton2->isChecked() ? StaffUseFilter::Active : StaffUseFilter::Left;
}

QString TFrm_Clt_StaffList::layoutFields(const std::vector<GridLayoutRow> &rows) const
{
    return keyWithLayoutFields(rows);
}

// Filter and department are read from the controls at the time of the call, but the keyword comes
// from SearchCondition. Text typed into Edit1 therefore has no effect on the list until a search
// is run.
QString TFrm_Clt_StaffList::buildListCondition()
{
    return StaffListCondition(SearchCondition, useFilter(), selectedDepartmentId());
}

// Drops the keyword condition, so a click on a department or a filter button lists everyone it
// covers, even while Edit1 still shows the last search text.
void TFrm_Clt_StaffList::ReloadFromFirstPage()
{
    SearchCondition = QStringLiteral("1=1");
    pageAction(forms::PageAction::Query);
}

// In the last mode there is no field to search, and choosing it has already reloaded the list, so
// the button and Enter do nothing.
void TFrm_Clt_StaffList::SpeedButton3Click()
{
    const int mode = ComboBox1->currentIndex();
    if (mode == StaffSearchModes().size() - 1)
        return;
    SearchCondition = StaffSearchCondition(mode, Edit1->text());
    pageAction(forms::PageAction::Query);
}

// Fills the tree in the background. A call during a running load is dropped, and the count is
// given back in onBusy(false). The list itself is not queried again.
void TFrm_Clt_StaffList::LoadDepartments()
{
    if (m_treeBusy)
        return;
    ++m_treeBusy;
    HttpClient client;
    client.setConnectionTimeout(5000);
    client.setResponseTimeout(30000);
    QPointer<TFrm_Clt_StaffList> self(this);
    AID_Tree->move(TreeView1->width() / 2 - 16, TreeView1->height() / 2 - 16);
    AID_Tree->show();
    AID_Tree->start();
    WorkerOptions options;
    options.box = WaitBoxKind::None;
    // The window stays usable during the load, with only the spinner over the tree. That leaves
    // the refresh command within reach, which is why m_treeBusy is needed.
    options.disableWindow = false;
    options.focusWindowAfter = false;
    // The window may be closed before the worker ends; the QPointer is then null and there is
    // nothing left to reset.
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        self->AID_Tree->stop();
        self->AID_Tree->hide();
        --self->m_treeBusy;
        emit self->departmentsLoaded();
    };
    const QString rootText = LangText(QStringLiteral("全部"));
    RunWorker(this, std::move(options), [self, client, rootText](WorkerContext &ctx) mutable {
        MemTable rows;
        // Only departments with useflag=0 are fetched, sorted by name; they become one flat level
        // below the root.
        SrvGetPackData(rows, client, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                       QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
        // The rows are fetched outside this block and the widgets are touched only inside it.
        // Clearing the tree also loses the selected department, so selectedDepartmentId() is 0
        // until a department is picked again.
        ctx.sync([&] {
            QTreeWidget *tree = self->TreeView1;
            tree->clear();
            auto *root = new QTreeWidgetItem(tree, {rootText});
            // If either column is absent from the result, the tree is left with just its root.
            const int id = rows.findColumn(u"departmentid");
            const int name = rows.findColumn(u"name");
            if (id >= 0 && name >= 0)
                for (int r = 0; r < rows.recordCount(); ++r) {
                    auto *node = new QTreeWidgetItem(root, {rows.text(r, name)});
                    node->setData(0, kDepartmentRole, rows.intValue(r, id));
                }
            tree->expandAll();
        });
    });
}

// Runs the editor modally. For a new member (isModify 0) the department selected in the tree is
// offered as the preset.
void TFrm_Clt_StaffList::openEditor(int isModify)
{
    TFrm_AA_StaffEdit1 editor(this);
    prepareEditor(editor, isModify);
    if (isModify == 0) {
        const QTreeWidgetItem *node = TreeView1->currentItem();
        const qint64 dept = selectedDepartmentId();
        editor.DefaultDepartmentId = dept;
        // On the root the id is 0 and the name must stay empty, otherwise its caption would be
        // offered as a department.
        editor.DefaultDepartmentName = dept != 0 && node ? node->text(0) : QString();
    }
    editor.exec();
}

// Shared road of the password reset and the rights copy: posts the body, turns the reply into one
// message and emits commandFinished with that text. A call while the window is busy is dropped
// without a message.
void TFrm_Clt_StaffList::postOnWorker(const QString &waitText, const QString &method, const JsonRequest &body,
                                      const QString &fallback, const QString &successText)
{
    if (isBusy())
        return;
    HttpClient client = NHP_Edit1;
    // Shared by the worker, which writes the text, and onBusy, which reads it afterwards; the
    // local variable is gone by then if RunWorker returns early.
    auto result = std::make_shared<QString>();
    QPointer<TFrm_Clt_StaffList> self(this);
    WorkerOptions options;
    options.waitText = waitText;
    options.onBusy = [self, result](bool busy) {
        if (self && !busy)
            emit self->commandFinished(*result);
    };
    RunWorker(this, std::move(options), [client, method, body, fallback, successText, result](WorkerContext &ctx) mutable {
        const ServerReply reply = PostToServer(client, method, body);
        QString msg = LangText(ReplyMessage(reply, fallback));
        // Only a reply recognised as success is replaced by the caller's text; any other message
        // is passed on as it came.
        if (IsSaveSuccess(msg))
            msg = successText;
        *result = msg;
        ctx.setMessage(msg);
    });
}

void TFrm_Clt_StaffList::N2Click()
{
    // An administrator only; the member gets a one-time password that he
    // must change when he next signs in.
    if (!IsAdministrator()) {
        ShowMsg(LangText(AdministratorDenialText));
        return;
    }
    const qint64 target = focusedKey();
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty() || target <= 0)
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定重置该员工的登陆密码？\r\n系统将生成一次性密码，该员工下次登陆时必须修改密码。")), this))
        return;
    // Made only after the confirmation. The success text containing it is composed before the
    // request, but postOnWorker uses it only when the server accepts the reset, so a failed reset
    // does not announce a password.
    const QString password = makePassword();
    postOnWorker(Session().WaitSavingText, QStringLiteral("XT_LoginPWD/"),
                 PasswordResetBody(Session().AccountId, Session().OpId, Session().OpName, target, password),
                 QStringLiteral("重置密码失败！"),
                 LangText(QStringLiteral("重置密码成功！")) + QStringLiteral("\r\n一次性密码：") + password
                     + QStringLiteral("\r\n请将它告知该员工，登陆后须立即修改密码。"));
}

void TFrm_Clt_StaffList::N3Click()
{
    // Either the right or being an administrator is enough; the denial appears only when both are
    // missing.
    if (!HasRight(Rights::RightsSettingAdd) && !IsAdministrator()) {
        ShowMsg(RightDenialText(QStringLiteral("员工目录->员工资料->权限设置"), QStringLiteral("新增")));
        return;
    }
    const qint64 source = focusedKey();
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty() || source <= 0)
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定将该操作员的权限明细复制到其他操作员？\r\n提示：复制后，其他操作员的原有权限明细将被删除！")), this))
        return;
    // No value and an empty list both end the command before anything is posted.
    const std::optional<QList<qint64>> targets = chooseCopyTargets(this, source);
    if (!targets || targets->isEmpty())
        return;
    postOnWorker(LangText(QStringLiteral("正在复制数据，请稍候......")), QStringLiteral("XT_RightCopy/"),
                 RightCopyBody(ServerRequestHead(), source, *targets), LangText(QStringLiteral("复制失败！")),
                 LangText(QStringLiteral("复制成功！")));
}
