/*
 * Runs the sign-in dialog in several modes: 1 fills in the remembered login, 2 changes the
 * operator, 3 unlocks. The user picks an account and then an operator from one shared pop-up list;
 * a worker loads its rows, and a typed search starts a new load. Signing in sends the picked ids
 * and the password from another worker, and a granted answer is written into the session globals
 * before the dialog accepts. PickerKind says which box the pop-up serves, so it must be set before
 * a load starts, and a running number keeps overlapping loads apart.
 */
#include "login_dialog.h"

#include "change_password_dialog.h"
#include "conn_config_dialog.h"
#include "login_senders.h"
#include "remembered_login.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/worker_road.h"
#include "forms/form_style.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/wait_spinner.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// One column of the pop-up grid: field is the column looked up in the loaded table, caption the
// header text. With checkBox set the value passes through truthy and appears as a tick instead of
// text.
struct PickerColumn {
    const char *field;
    const char *caption;
    int width;
    bool checkBox;
};

const PickerColumn kAccountColumns[] = {
    {"accountname", "账套名称", 500, false},
};
const PickerColumn kOperatorColumns[] = {
    {"tablecode", "员工编号", 100, false},
    {"name", "员工姓名", 100, false},
    {"namecode", "助记码", 100, false},
    {"by_department", "业务部门", 100, false},
    {"gly_flag", "管理员", 100, true},
};

// Reads a flag that arrives as text. After trimming and lower-casing, an empty text, "0" and
// "false" mean no and everything else yes: " FALSE " gives false, "1" gives true.
bool truthy(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("false");
}

} // namespace

// --- LoginPickerEdit

LoginPickerEdit::LoginPickerEdit(QWidget *parent) : QLineEdit(parent)
{
    // Typing is off because it would change the shown name without changing the id that goes to
    // the server.
    setReadOnly(true);
    QAction *drop = addAction(DropDownArrowIcon(), QLineEdit::TrailingPosition);
    connect(drop, &QAction::triggered, this, &LoginPickerEdit::dropDownRequested);
}

void LoginPickerEdit::setPick(int id, const QString &name)
{
    m_tag = id;
    setText(name);
}

void LoginPickerEdit::keyPressEvent(QKeyEvent *event)
{
    // Down does the same as the arrow button and is consumed here, so the line edit does not
    // handle it as well.
    if (event->key() == Qt::Key_Down && isEnabled()) {
        Q_EMIT dropDownRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LoginPickerEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // The list opens only when the left button is released inside the box and no text is selected,
    // so dragging over the name to copy it does not pop the list up.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())
        && !hasSelectedText())
        Q_EMIT dropDownRequested();
}

// --- TFrm_Clt_LoginUser

TFrm_Clt_LoginUser::TFrm_Clt_LoginUser(QWidget *owner) : LoginFrameDialog(owner, Session().LoginAtStartup)
{
    setObjectName(QStringLiteral("Frm_Clt_LoginUser"));
    setWindowTitle(QStringLiteral("系统登陆"));
    // Set to true only at the end of commitSignIn, after a forced password change has gone through
    // as well.
    EditSession().LoginOk = false;
    PickerKind = 0;
    for (HttpClient *c : {&NHP_User, &NHP_Pop}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }

    m_LB_Ver = new ClickLabel(QString(), Image1());
    m_LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    m_LB_Ver->setStyleSheet(QStringLiteral("color: %1;").arg(forms::css(forms::colour::LoginVersion)));
    m_LB_Ver->move(12, 10);
    connect(m_LB_Ver, &ClickLabel::clicked, this, [this] { ShowMsg(m_LB_Ver->text()); });

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    m_Box_LoginAct = new LoginPickerEdit(this);
    m_Box_LoginAct->setObjectName(QStringLiteral("Box_LoginAct"));
    m_Box_LoginUser = new LoginPickerEdit(this);
    m_Box_LoginUser->setObjectName(QStringLiteral("Box_LoginUser"));
    m_Box_LoginUser->setPlaceholderText(QStringLiteral("请选择操作员"));
    m_MaskEdit1 = new QLineEdit(this);
    m_MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    m_MaskEdit1->setEchoMode(QLineEdit::Password);
    m_MaskEdit1->setPlaceholderText(QStringLiteral("请输入密码"));
    const QList<QPair<QString, QWidget *>> rows = {
        {QStringLiteral("账   套："), m_Box_LoginAct},
        {QStringLiteral("操作员："), m_Box_LoginUser},
        {QStringLiteral("密   码："), m_MaskEdit1},
    };
    addFieldRows(grid, rows);
    m_CheckBox1 = new QCheckBox(QStringLiteral("记住密码"), this);
    m_CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(m_CheckBox1, int(rows.size()), 1);
    contentLayout()->addSpacing(6);
    contentLayout()->addLayout(grid);

    m_BitBtn1 = new QPushButton(QStringLiteral("登陆(&O)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2}) {
        b->setMinimumHeight(32);
        // With autoDefault on, a button that gets the focus would become the dialog's default
        // button; switched off, the default chosen further down stays in force.
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    contentLayout()->addSpacing(4);
    contentLayout()->addLayout(buttons);

    m_SpeedButton1 = MakeRedLinkButton(QStringLiteral("修改服务器配置"), QStringLiteral("点击修改服务器配置"), this);
    m_SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // FormShow shows the button in mode 1 only. It reads LoginMode at that time, so the opener has
    // to set the mode before the dialog is shown.
    m_SpeedButton1->setVisible(false);
    auto *server = new QHBoxLayout;
    server->addStretch(1);
    server->addWidget(m_SpeedButton1);
    contentLayout()->addLayout(server);

    setTabOrder(m_Box_LoginAct, m_Box_LoginUser);
    setTabOrder(m_Box_LoginUser, m_MaskEdit1);
    setTabOrder(m_MaskEdit1, m_CheckBox1);
    setTabOrder(m_CheckBox1, m_BitBtn1);
    setTabOrder(m_BitBtn1, m_BitBtn2);

    // Enter signs in from any field that does not use it itself (记住密码).
    m_BitBtn1->setDefault(true);
    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn2Click);
    connect(m_SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::SpeedButton1Click);
    // The argument becomes PickerKind: 0 lists accounts, 1 lists operators.
    connect(m_Box_LoginAct, &LoginPickerEdit::dropDownRequested, this, [this] { OpenPicker(0); });
    connect(m_Box_LoginUser, &LoginPickerEdit::dropDownRequested, this, [this] { OpenPicker(1); });

    buildPicker();
}

TFrm_Clt_LoginUser::~TFrm_Clt_LoginUser() = default;

void TFrm_Clt_LoginUser::buildPicker()
{
    // As a Qt::Popup the frame is a window of its own, which Qt closes at a click outside. That
    // way does not pass through ClosePicker, which serves the keys, the buttons and a pick.
    m_PL_Login = new QFrame(this, Qt::Popup);
    m_PL_Login->setObjectName(QStringLiteral("PL_Login"));
    m_PL_Login->setFrameShape(QFrame::Box);
    m_PL_Login->resize(300, 260);
    auto *col = new QVBoxLayout(m_PL_Login);
    col->setContentsMargins(3, 3, 3, 3);
    col->setSpacing(3);

    auto *top = new QHBoxLayout;
    m_Edit1 = new QLineEdit(m_PL_Login);
    m_Edit1->setObjectName(QStringLiteral("Edit1"));
    m_Edit1->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
    m_Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    // The search line and the grid both send their events through eventFilter: Enter picks in
    // either one, and the arrow keys pressed in the search line move the grid's row.
    m_Edit1->installEventFilter(this);
    m_SpBtClear = new QPushButton(QStringLiteral("清空数据"), m_PL_Login);
    m_SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
    m_SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(m_Edit1, 1);
    top->addWidget(m_SpBtClear);
    col->addLayout(top);

    m_cxGrid1 = new QTableWidget(m_PL_Login);
    m_cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    m_cxGrid1->horizontalHeader()->setVisible(false);
    m_cxGrid1->horizontalHeader()->setSectionsMovable(false);
    m_cxGrid1->verticalHeader()->setFixedWidth(25);
    m_cxGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_cxGrid1->verticalHeader()->setDefaultSectionSize(22);
    m_cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cxGrid1->installEventFilter(this);
    col->addWidget(m_cxGrid1, 1);

    auto *bottom = new QHBoxLayout;
    m_SpBtRefresh = new QPushButton(QStringLiteral("刷新"), m_PL_Login);
    m_SpBtRefresh->setObjectName(QStringLiteral("SpBtRefresh"));
    m_SpBtClose = new QPushButton(QStringLiteral("退出"), m_PL_Login);
    m_SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    bottom->addStretch(1);
    bottom->addWidget(m_SpBtRefresh);
    bottom->addWidget(m_SpBtClose);
    col->addLayout(bottom);

    m_AID_PopData = new WaitSpinner(m_PL_Login);
    m_AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    m_AID_PopData->setColor(QColor(forms::colour::LoginBlue));
    m_AID_PopData->setFixedSize(48, 48);
    // The spinner is in no layout, so it is centred by hand over the 300 by 260 frame: x = 126, y
    // = 106. Whoever changes the frame's size has to change these numbers too.
    m_AID_PopData->move((300 - 48) / 2, (260 - 48) / 2);
    m_AID_PopData->stop();
    m_AID_PopData->hide();

    connect(m_Edit1, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(m_cxGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        m_cxGrid1->selectRow(row);
        PickCurrent();
    });
    connect(m_SpBtRefresh, &QPushButton::clicked, this, [this] {
        // The operator request carries the account id, so a refresh without an account has nothing
        // to ask for; OpenPicker makes the same test.
        if (PickerKind == 1 && m_Box_LoginAct->tag() < 1) {
            ShowMsg(QStringLiteral("请先选择账套！"));
            return;
        }
        LoadPicker();
    });
    connect(m_SpBtClear, &QPushButton::clicked, this, [this] {
        clearPicked();
        ClosePicker();
    });
    connect(m_SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::ClosePicker);
}

// Prepares the fields according to LoginMode. Mode 3 shows the session's account and operator
// disabled and asks for the password alone; mode 2 presets the session's account; mode 1 restores
// the remembered login or, without one, tries preselectOnlyAccount. Any other mode starts with
// empty boxes.
void TFrm_Clt_LoginUser::FormShow()
{
    m_cxGrid1->setMouseTracking(true);
    m_SpeedButton1->setVisible(LoginMode == 1);
    // With client build 120, SrvActDbVer 35 and SrvSysDbVer 12 the text ends in
    // "(Build120)[A35-S12]".
    m_LB_Ver->setText(QStringLiteral("V") + VersionText(Session().ClientVersion) + QStringLiteral("(Build")
                      + QString::number(Session().ClientBuild) + QStringLiteral(")") + QStringLiteral("[A")
                      + QString::number(Session().SrvActDbVer) + QStringLiteral("-S") + QString::number(Session().SrvSysDbVer)
                      + QStringLiteral("]"));
    m_LB_Ver->adjustSize();

    if (LoginMode == 3) {
        setWindowTitle(LangText(QStringLiteral("离开锁定")));
        // The cast is unchecked: it relies on Image1 being a LoginSidePicture.
        static_cast<LoginSidePicture *>(Image1())->setSubtitle(LangText(QStringLiteral("离开锁定")));
        m_Box_LoginAct->setPick(Session().AccountId, Session().AccountName);
        m_Box_LoginAct->setEnabled(false);
        m_Box_LoginUser->setPick(Session().OpId, Session().OpName);
        m_Box_LoginUser->setEnabled(false);
        m_MaskEdit1->clear();
        m_CheckBox1->setEnabled(false);
        m_MaskEdit1->setFocus();
        // Leaving here keeps the remembered login out of mode 3; the code below would overwrite
        // the disabled boxes.
        return;
    }
    static_cast<LoginSidePicture *>(Image1())->setSubtitle(QStringLiteral("系统登陆"));
    m_Box_LoginAct->clearPick();
    m_Box_LoginUser->clearPick();
    m_MaskEdit1->clear();
    const RememberedLogin remembered = ReadRememberedLogin();
    RememberedAccountId = remembered.dbid;
    RememberedAccountName = remembered.dbname;
    RememberedOpId = remembered.myid;
    RememberedOpName = remembered.myname;
    RememberedPassword = remembered.mypwd;
    if (LoginMode == 2) {
        m_Box_LoginAct->setPick(Session().AccountId, Session().AccountName);
        // In mode 2 the account in force takes the place of the remembered one, and the operator
        // box stays empty for the new choice.
        RememberedAccountId = Session().AccountId;
        m_Box_LoginUser->setFocus();
    } else if (LoginMode == 1 && RememberedAccountId > 0) {
        m_Box_LoginAct->setPick(RememberedAccountId, RememberedAccountName);
        // An account remembered without an operator fills the account box only, and the focus goes
        // to the operator. With both, the password is filled in too and the focus lands on the
        // sign-in button, so Enter is enough.
        if (RememberedOpId < 1) {
            m_Box_LoginUser->setFocus();
        } else {
            m_Box_LoginUser->setPick(RememberedOpId, RememberedOpName);
            m_MaskEdit1->setText(RememberedPassword);
            m_CheckBox1->setChecked(true);
            m_BitBtn1->setFocus();
        }
    } else {
        m_Box_LoginAct->setFocus();
        if (LoginMode == 1)
            preselectOnlyAccount();
    }
}

// Asks the server for the account list on a worker and fills the account box when exactly one row
// comes back. With no row or with two there is nothing to decide for the user, and the box stays
// empty.
void TFrm_Clt_LoginUser::preselectOnlyAccount()
{
    const QString condition = LoginPickerCondition(0, LoginPickerSearch(0, QString()));
    HttpClient client = NHP_Pop;
    QPointer<TFrm_Clt_LoginUser> self(this);
    WorkerOptions options;
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    // Quiet: a failure here only leaves the choice to the user.
    RunWorker(this, std::move(options), [self, condition, client](WorkerContext &ctx) mutable {
        MemTable table;
        if (SrvGetLoginDataList(client, table, 0, 0, 0, condition) != QLatin1String("ok") || !table.isOpen()
            || table.recordCount() != 1)
            return;
        const int idCol = table.findColumn(u"sysinfoid");
        const int nameCol = table.findColumn(u"accountname");
        if (idCol < 0 || nameCol < 0)
            return;
        const int id = int(table.intValue(0, idCol));
        const QString name = table.text(0, nameCol);
        // The tests stand inside the synchronised part because the user can act right up to this
        // moment. The lambda refers to id and name on the worker's stack, so it has to finish
        // before the worker goes on.
        ctx.sync([&] {
            // the user may have picked or started picking meanwhile
            if (!self || self->m_Box_LoginAct->tag() > 0 || !self->m_Box_LoginAct->text().isEmpty() || self->isPickerOpen()
                || id <= 0)
                return;
            self->m_Box_LoginAct->setPick(id, name);
            // The focus moves on only if it still waits in the account box; a user already busy in
            // another field is not interrupted.
            if (self->m_Box_LoginAct->hasFocus())
                self->m_Box_LoginUser->setFocus();
        });
    });
}

void TFrm_Clt_LoginUser::FormClose()
{
    ClosePicker();
    // The constructor hands this flag to the base class, so a sign-in dialog built after this one
    // is no longer treated as the start-up one.
    EditSession().LoginAtStartup = false;
}

// --- sign-in

void TFrm_Clt_LoginUser::BitBtn1Click()
{
    // The button and Enter in the password field both lead here; the flag makes a second call do
    // nothing while an attempt is running.
    if (m_signingIn)
        return;
    if (m_Box_LoginAct->text().isEmpty()) {
        ShowMsg(QStringLiteral("账套不能为空，请重新选择！"));
        return;
    }
    if (m_Box_LoginUser->text().isEmpty()) {
        ShowMsg(QStringLiteral("操作员不能为空，请重新选择！"));
        return;
    }
    SrvLoginUser();
}

// Sends the sign-in on a worker and handles the reply in onBusy(false). The worker fills the
// shared answer and the callback reads it, so the callback must come after the worker's body has
// ended. The worker gets its own client and request objects and touches nothing of the dialog.
void TFrm_Clt_LoginUser::SrvLoginUser()
{
    m_signingIn = true;
    LoginRequest request;
    request.accountId = m_Box_LoginAct->tag();
    request.loginMode = LoginMode;
    request.newOpId = m_Box_LoginUser->tag();
    // If operator 7 is signed in and 9 is picked, mode 2 sends oldOpId 7 and newOpId 9; the other
    // modes send 9 for both.
    request.oldOpId = LoginMode == 2 ? Session().OpId : request.newOpId;
    request.password = m_MaskEdit1->text();
    auto answer = std::make_shared<LoginAnswer>();
    HttpClient client = NHP_User;
    QPointer<TFrm_Clt_LoginUser> self(this);

    WorkerOptions options;
    options.waitText = LangText(QStringLiteral("正在登陆系统，请稍候......"));
    options.box = WaitBoxKind::Private;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self, answer, password = request.password](bool busy) {
        if (!self)
            return;
        // disableWindow is off in the options, so the dialog disables and enables itself here. It
        // must be enabled again before the focus calls below, since a disabled widget does not
        // take the focus.
        self->setEnabled(!busy);
        if (busy)
            return;
        // Cleared before the answer is handled, so that after a refusal both buttons work again.
        self->m_signingIn = false;
        self->activateWindow();
        self->setFocus();
        if (answer->signedIn()) {
            // The password is the one captured at the start of the attempt, the same that was
            // sent, not a fresh reading of the field.
            self->commitSignIn(*answer, password);
            return;
        }
        // Refused: the server's text; no or a malformed answer: the text read
        // so far, else the default one.
        QString text = answer->msgRead ? answer->msg : QString();
        if (text.isEmpty())
            text = LangText(QStringLiteral("登陆错误！"));
        ShowErrorMsg(text);
        // The dialog may go away while the message is up, so the pointer is tested again before it
        // is used.
        if (self && self->m_MaskEdit1->isEnabled())
            self->m_MaskEdit1->setFocus();
    };

    RunWorker(this, std::move(options), [answer, client, request](WorkerContext &) mutable {
        *answer = SrvXtLoginUser(client, request);
    });
}

namespace {

// The session globals, kept while a forced password change decides whether
// the new sign-in stands.
struct SessionGlobals {
    // The initialisers read the session when the object is constructed, so declaring one takes the
    // copy. A session value that commitSignIn newly writes has to be added here and in restore, or
    // a refused password change would leave the new value behind.
    QString rightName = Session().OpRightName, rightDetail = Session().OpRightDetail;
    int idle = Session().IdleLockMinutes;
    int departmentId = Session().OpDepartmentId;
    QString departmentName = Session().OpDepartmentName;
    int printWayId = Session().OpPrintWayId;
    QString printWayName = Session().OpPrintWayName;
    QString token = Session().SessionToken;
    QString accountName = Session().AccountName;
    int accountId = Session().AccountId;
    QString opName = Session().OpName;
    int opId = Session().OpId;

    void restore() const
    {
        EditSession().OpRightName = rightName;
        EditSession().OpRightDetail = rightDetail;
        EditSession().IdleLockMinutes = idle;
        EditSession().OpDepartmentId = departmentId;
        EditSession().OpDepartmentName = departmentName;
        EditSession().OpPrintWayId = printWayId;
        EditSession().OpPrintWayName = printWayName;
        EditSession().SessionToken = token;
        EditSession().AccountName = accountName;
        EditSession().AccountId = accountId;
        EditSession().OpName = opName;
        EditSession().OpId = opId;
    }
};

} // namespace

// Turns a granted answer into the running session: rights and settings, token, names and ids, then
// a forced password change if asked for, the remembered login, and accept. The order matters,
// because the comparisons with the previous operator need the session's old ids.
void TFrm_Clt_LoginUser::commitSignIn(const LoginAnswer &answer, const QString &typedPassword)
{
    QString password = typedPassword;
    // Has to be taken before the first write to the session below.
    const SessionGlobals before;
    if (!answer.msg.isEmpty())
        ShowMsg(answer.msg);
    const int accountId = m_Box_LoginAct->tag();
    const int opId = m_Box_LoginUser->tag();
    // Three cases: data in the answer replaces the old values; no data for the same account and
    // operator, as can happen at an unlock, leaves them as they are; no data for anybody else
    // clears them.
    if (answer.hasSession) {
        EditSession().OpRightName = answer.rightName;
        EditSession().OpRightDetail = answer.rightDetail;
        EditSession().IdleLockMinutes = answer.leaveMin;
        EditSession().OpDepartmentId = answer.departmentId;
        EditSession().OpDepartmentName = answer.departmentName;
        EditSession().OpPrintWayId = answer.printWayId;
        EditSession().OpPrintWayName = answer.printWayName;
    } else if (accountId != Session().AccountId || opId != Session().OpId) {
        // Signed in without session data as somebody else: nothing of the
        // previous operator may stay, least of all his rights.
        EditSession().OpRightName.clear();
        EditSession().OpRightDetail.clear();
        EditSession().IdleLockMinutes = 0;
        EditSession().OpDepartmentId = 0;
        EditSession().OpDepartmentName.clear();
        EditSession().OpPrintWayId = 0;
        EditSession().OpPrintWayName.clear();
    }
    // The token belongs to the operator it was issued to.
    if (!answer.sessionToken.isEmpty())
        EditSession().SessionToken = answer.sessionToken;
    else if (accountId != Session().AccountId || opId != Session().OpId)
        EditSession().SessionToken.clear();
    // From here on Session() names the new operator, so any comparison with the previous one has
    // to stand above. A token already in the session survives only if account and operator are
    // unchanged and the answer brought no new one.
    EditSession().AccountName = m_Box_LoginAct->text();
    EditSession().AccountId = accountId;
    EditSession().OpName = m_Box_LoginUser->text();
    EditSession().OpId = opId;
    if (answer.passwordReset) {
        // The one-time password of an administrator's reset opens nothing
        // until the operator has chosen his own.
        TFrm_Clt_UserChangePWD change(this);
        change.setForcedChange(password);
        if (change.exec() != QDialog::Accepted) {
            // The sign-out runs while the values of the refused sign-in are still in the session;
            // only then does restore bring back the previous ones. LoginOk has not been set yet,
            // and the dialog stays open for another try.
            SrvSignOut(NHP_User);
            before.restore();
            ShowWarningMsg(QStringLiteral("必须修改登陆密码后才能进入系统！"));
            m_MaskEdit1->clear();
            m_MaskEdit1->setFocus();
            return;
        }
        // The newly chosen password counts from now on; otherwise the remembered login below would
        // keep the one-time password.
        password = change.ChangedPassword;
    }
    EditSession().LoginOk = true;
    // An unlock leaves the remembered login alone. In the other modes a ticked box hands over
    // account, operator and password, while an unticked one hands over a record without any values
    // of this sign-in.
    if (LoginMode != 3) {
        RememberedLogin remembered;
        if (m_CheckBox1->isChecked()) {
            remembered.dbid = Session().AccountId;
            remembered.dbname = Session().AccountName;
            remembered.myid = Session().OpId;
            remembered.myname = Session().OpName;
            remembered.mypwd = password;
        }
        WriteRememberedLogin(remembered);
    }
    accept();
}

void TFrm_Clt_LoginUser::BitBtn2Click()
{
    // While an attempt runs the dialog is not to be closed from here, since the callback still has
    // to deliver the answer to it.
    if (m_signingIn)
        return;
    const QString question = LoginMode == 2 ? QStringLiteral("是否确定取消更换操作员？")
                                            : QStringLiteral("是否确定退出系统？");
    if (!AskYesNo(LangText(question), this))
        return;
    // In modes 3 and 4 ExitRequested tells the opener that the user wants to leave the program; in
    // the other modes the rejected dialog is the whole answer.
    if (LoginMode == 3 || LoginMode == 4)
        ExitRequested = true;
    reject();
}

void TFrm_Clt_LoginUser::SpeedButton1Click()
{
    if (LoginMode != 1 || m_signingIn)
        return;
    ClosePicker();
    EditSession().ConCfgAtStartup = true;
    // Cleared first, so that a true value after exec means a new connection was made in this
    // dialog and is not left over from the earlier one.
    EditSession().ConnectOk = false;
    hide();
    {
        // The inner block destroys the connection dialog before its result is judged and this
        // dialog is shown again.
        TFrm_Clt_ConCfg dlg(this);
        dlg.ConfigMode = 2;
        dlg.exec();
    }
    const bool reconnected = Session().ConnectOk;
    // A cancelled connection dialog leaves the earlier connection in force.
    EditSession().ConnectOk = true;
    if (reconnected && !CheckServerBuild()) {
        // The new server does not match this client: nobody signs in there.
        reject();
        return;
    }
    show();
    if (reconnected) {
        raise();
        activateWindow();
    }
}

// --- the lists

LoginPickerEdit *TFrm_Clt_LoginUser::currentPicker() const
{
    return PickerKind == 0 ? m_Box_LoginAct : m_Box_LoginUser;
}

bool TFrm_Clt_LoginUser::isPickerOpen() const
{
    return m_PL_Login && m_PL_Login->isVisible();
}

// Places the pop-up under the box of the given kind, empties the search and lets SetupPicker build
// the columns and start the load. Operators need an account first; without one the focus goes to
// the account box and no list opens.
void TFrm_Clt_LoginUser::OpenPicker(int kind)
{
    if (m_signingIn)
        return;
    PickerKind = kind;
    // A condition that every row meets, to go with the emptied search line.
    PickerSearch = QStringLiteral(" 1=1");
    // Clearing a line that holds text emits textChanged; the flag makes searchChanged ignore it,
    // or a load would start before the grid is set up for the new kind.
    PickerBuilding = true;
    m_Edit1->clear();
    PickerBuilding = false;
    if (kind == 1 && m_Box_LoginAct->tag() < 1) {
        m_Box_LoginAct->setFocus();
        ShowMsg(QStringLiteral("请先选择账套！"));
        return;
    }
    LoginPickerEdit *picker = currentPicker();
    m_PL_Login->move(picker->mapToGlobal(QPoint(0, picker->height())));
    m_PL_Login->show();
    m_Edit1->setFocus();
    SetupPicker();
}

void TFrm_Clt_LoginUser::SetupPicker()
{
    PickerBuilding = true;
    FDM_Pop.close();
    // QTableWidget::clear removes the headers along with the items, so they are built again below:
    // one column for accounts, five for operators.
    m_cxGrid1->clear();
    m_cxGrid1->setRowCount(0);
    const PickerColumn *cols = PickerKind == 0 ? kAccountColumns : kOperatorColumns;
    const int count = PickerKind == 0 ? int(std::size(kAccountColumns)) : int(std::size(kOperatorColumns));
    m_cxGrid1->setColumnCount(count);
    for (int i = 0; i < count; ++i) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(cols[i].caption));
        header->setTextAlignment(Qt::AlignCenter);
        m_cxGrid1->setHorizontalHeaderItem(i, header);
        m_cxGrid1->setColumnWidth(i, cols[i].width);
    }
    LoadPicker();
    PickerBuilding = false;
}

void TFrm_Clt_LoginUser::searchChanged()
{
    if (PickerBuilding)
        return;
    // Every change of the text starts a load at once, without waiting for earlier ones; LoadPicker
    // sorts out the late answers.
    PickerSearch = LoginPickerSearch(PickerKind, m_Edit1->text());
    LoadPicker();
}

void TFrm_Clt_LoginUser::setPickerBusy(bool busy)
{
    if (busy) {
        // The grid is not repainted while a load runs; the matching call below has to follow, or
        // new rows would stay invisible.
        m_cxGrid1->setUpdatesEnabled(false);
        m_AID_PopData->raise();
        m_AID_PopData->show();
        m_AID_PopData->start();
        return;
    }
    m_cxGrid1->setUpdatesEnabled(true);
    // With the first row selected, Enter in the search line picks it without an arrow key being
    // pressed first.
    if (m_cxGrid1->rowCount() > 0)
        m_cxGrid1->selectRow(0);
    m_AID_PopData->stop();
    m_AID_PopData->hide();
}

// Loads the list for PickerKind and PickerSearch on a worker. What the worker needs is copied
// beforehand, because the user can type on or change the box meanwhile. Each load takes a number:
// if typing starts load 6 while load 5 is still running, the answer to 5 no longer matches
// m_pickerSeq and is dropped, whichever of the two arrives first.
void TFrm_Clt_LoginUser::LoadPicker()
{
    PickerCondition = LoginPickerCondition(PickerKind, PickerSearch);
    const quint64 seq = ++m_pickerSeq;
    const int kind = PickerKind;
    const int accountId = m_Box_LoginAct->tag();
    const int opId = m_Box_LoginUser->tag();
    const QString condition = PickerCondition;
    HttpClient client = NHP_Pop;
    QPointer<TFrm_Clt_LoginUser> self(this);
    auto result = std::make_shared<QString>();

    // Counts the running loads. With two under way the first to end brings the count to 1 and the
    // spinner stays; the second brings it to 0 and the grid is released.
    ++m_pickerLoading;
    setPickerBusy(true);
    WorkerOptions options;
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self, result, seq](bool busy) {
        if (!self || busy)
            return;
        if (--self->m_pickerLoading == 0)
            self->setPickerBusy(false);
        // Only the newest load speaks: older ones were overtaken by typing.
        if (seq == self->m_pickerSeq && *result != QLatin1String("ok"))
            ShowErrorMsg(*result);
    };
    RunWorker(this, std::move(options),
              [self, result, seq, kind, accountId, opId, condition, client](WorkerContext &ctx) mutable {
                  MemTable table;
                  *result = SrvGetLoginDataList(client, table, accountId, opId, kind, condition);
                  ctx.sync([&] {
                      // The number alone is not enough: OpenPicker can switch PickerKind to
                      // operators and return for want of an account without starting a load.
                      // Account rows arriving then would be filled in under the wrong kind.
                      if (seq != self->m_pickerSeq || kind != self->PickerKind)
                          return;
                      self->FDM_Pop = std::move(table);
                      self->PickerResult = *result;
                      self->fillPickerGrid();
                  });
              });
}

// Copies FDM_Pop into the grid, record r to row r. PickCurrent relies on this match when it takes
// the id from the grid and the name from the table. A closed table gives no rows, a missing column
// gives blank cells.
void TFrm_Clt_LoginUser::fillPickerGrid()
{
    const PickerColumn *cols = PickerKind == 0 ? kAccountColumns : kOperatorColumns;
    const int count = PickerKind == 0 ? int(std::size(kAccountColumns)) : int(std::size(kOperatorColumns));
    const int keyCol = FDM_Pop.isOpen() ? FDM_Pop.findColumn(PickerKind == 0 ? u"sysinfoid" : u"staffid") : -1;
    const int rows = FDM_Pop.isOpen() ? FDM_Pop.recordCount() : 0;
    m_cxGrid1->setRowCount(rows);
    for (int c = 0; c < count; ++c) {
        const int src = FDM_Pop.isOpen() ? FDM_Pop.findColumn(QString::fromLatin1(cols[c].field)) : -1;
        for (int r = 0; r < rows; ++r) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            const QString text = src >= 0 ? FDM_Pop.text(r, src) : QString();
            if (cols[c].checkBox) {
                item->setCheckState(truthy(text) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(text);
            }
            // The id travels in the first cell's user data. Without a key column it is 0, which
            // the tests for a tag below 1 treat as nothing chosen.
            if (c == 0)
                item->setData(Qt::UserRole, keyCol >= 0 ? FDM_Pop.intValue(r, keyCol) : 0);
            // The grid takes ownership of the item and deletes the one it replaces.
            m_cxGrid1->setItem(r, c, item);
        }
    }
    for (int r = 0; r < rows; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        number->setTextAlignment(Qt::AlignCenter);
        m_cxGrid1->setVerticalHeaderItem(r, number);
    }
    if (rows > 0)
        m_cxGrid1->selectRow(0);
}

// Takes the current row over into the box that PickerKind names and closes the list; Enter and a
// double-click both end up here. With no row to take, for example after a search without hits, the
// choice is cleared instead.
void TFrm_Clt_LoginUser::PickCurrent()
{
    const int row = m_cxGrid1->currentRow();
    const bool empty = m_cxGrid1->rowCount() == 0 || row < 0 || !FDM_Pop.isOpen();
    if (empty) {
        clearPicked();
    } else {
        const int id = m_cxGrid1->item(row, 0) ? m_cxGrid1->item(row, 0)->data(Qt::UserRole).toInt() : 0;
        const int nameCol = FDM_Pop.findColumn(PickerKind == 0 ? u"accountname" : u"name");
        const QString name = nameCol >= 0 && row < FDM_Pop.recordCount() ? FDM_Pop.text(row, nameCol) : QString();
        if (PickerKind == 1) {
            m_Box_LoginUser->setPick(id, name);
        } else {
            m_Box_LoginAct->setPick(id, name);
            // Operators are listed for one account, so an operator picked earlier may not exist in
            // the new one. Picking the same account again clears him too.
            m_Box_LoginUser->clearPick();
        }
    }
    ClosePicker();
}

void TFrm_Clt_LoginUser::clearPicked()
{
    // Clearing the account takes the operator with it; clearing the operator leaves the account in
    // place.
    m_Box_LoginUser->clearPick();
    if (PickerKind == 0)
        m_Box_LoginAct->clearPick();
}

void TFrm_Clt_LoginUser::focusPicker()
{
    LoginPickerEdit *picker = currentPicker();
    picker->setFocus();
    picker->setCursorPosition(picker->text().size());
}

void TFrm_Clt_LoginUser::ClosePicker()
{
    // FormClose and SpeedButton1Click call this without knowing whether the list is up. The test
    // keeps them from moving the focus when it is not.
    if (m_PL_Login && m_PL_Login->isVisible()) {
        m_PL_Login->hide();
        focusPicker();
    }
}

// --- keys

bool TFrm_Clt_LoginUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_Edit1) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                const int rows = m_cxGrid1->rowCount();
                if (rows > 0) {
                    int row = m_cxGrid1->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
                    // With 5 rows and row 4 current, Down gives 5, which is clamped back to 4;
                    // with no current row (-1), Up gives -2 and lands on row 0.
                    m_cxGrid1->selectRow(std::clamp(row, 0, rows - 1));
                }
                return true;
            }
            if (enter) {
                PickCurrent();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                ClosePicker();
                return true;
            }
        } else if (watched == m_cxGrid1 && enter) {
            PickCurrent();
            return true;
        } else if (enter) {
            // not the form's Enter chain: the pickers are read-only boxes that still take Enter
            if (watched == m_Box_LoginAct) {
                m_Box_LoginUser->setFocus();
                return true;
            }
            if (watched == m_Box_LoginUser) {
                m_MaskEdit1->setFocus();
                return true;
            }
            if (watched == m_MaskEdit1) {
                BitBtn1Click();
                // Consuming the key keeps it from also clicking the dialog's default button, which
                // would call BitBtn1Click a second time.
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_Edit1) {
        m_Edit1->clear(); // searches again
        return true;
    }
    return LoginFrameDialog::eventFilter(watched, event);
}
