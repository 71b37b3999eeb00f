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

bool truthy(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("false");
}

} // namespace

// --- LoginPickerEdit

LoginPickerEdit::LoginPickerEdit(QWidget *parent) : QLineEdit(parent)
{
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
    if (event->key() == Qt::Key_Down && isEnabled()) {
        Q_EMIT dropDownRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LoginPickerEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())
        && !hasSelectedText())
        Q_EMIT dropDownRequested();
}

// --- TFrm_Clt_LoginUser

TFrm_Clt_LoginUser::TFrm_Clt_LoginUser(QWidget *owner) : LoginFrameDialog(owner, Session().LoginAtStartup)
{
    setObjectName(QStringLiteral("Frm_Clt_LoginUser"));
    setWindowTitle(QStringLiteral("系统登陆"));
    EditSession().LoginOk = false;
    PickerKind = 0;
    for (HttpClient *c : {&NHP_User, &NHP_Pop}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }

    LB_Ver = new ClickLabel(QString(), Image1);
    LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    LB_Ver->setStyleSheet(QStringLiteral("color: %1;").arg(forms::css(forms::colour::LoginVersion)));
    LB_Ver->move(12, 10);
    connect(LB_Ver, &ClickLabel::clicked, this, [this] { ShowMsg(LB_Ver->text()); });

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    Box_LoginAct = new LoginPickerEdit(this);
    Box_LoginAct->setObjectName(QStringLiteral("Box_LoginAct"));
    Box_LoginUser = new LoginPickerEdit(this);
    Box_LoginUser->setObjectName(QStringLiteral("Box_LoginUser"));
    Box_LoginUser->setPlaceholderText(QStringLiteral("请选择操作员"));
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setPlaceholderText(QStringLiteral("请输入密码"));
    const QList<QPair<QString, QWidget *>> rows = {
        {QStringLiteral("账   套："), Box_LoginAct},
        {QStringLiteral("操作员："), Box_LoginUser},
        {QStringLiteral("密   码："), MaskEdit1},
    };
    addFieldRows(grid, rows);
    CheckBox1 = new QCheckBox(QStringLiteral("记住密码"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(CheckBox1, int(rows.size()), 1);
    contentLayout()->addSpacing(6);
    contentLayout()->addLayout(grid);

    BitBtn1 = new QPushButton(QStringLiteral("登陆(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setMinimumHeight(32);
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    contentLayout()->addSpacing(4);
    contentLayout()->addLayout(buttons);

    SpeedButton1 = MakeRedLinkButton(QStringLiteral("修改服务器配置"), QStringLiteral("点击修改服务器配置"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setVisible(false);
    auto *server = new QHBoxLayout;
    server->addStretch(1);
    server->addWidget(SpeedButton1);
    contentLayout()->addLayout(server);

    setTabOrder(Box_LoginAct, Box_LoginUser);
    setTabOrder(Box_LoginUser, MaskEdit1);
    setTabOrder(MaskEdit1, CheckBox1);
    setTabOrder(CheckBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // Enter signs in from any field that does not use it itself (记住密码).
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::BitBtn2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::SpeedButton1Click);
    connect(Box_LoginAct, &LoginPickerEdit::dropDownRequested, this, [this] { OpenPicker(0); });
    connect(Box_LoginUser, &LoginPickerEdit::dropDownRequested, this, [this] { OpenPicker(1); });

    buildPicker();
}

TFrm_Clt_LoginUser::~TFrm_Clt_LoginUser() = default;

void TFrm_Clt_LoginUser::buildPicker()
{
    PL_Login = new QFrame(this, Qt::Popup);
    PL_Login->setObjectName(QStringLiteral("PL_Login"));
    PL_Login->setFrameShape(QFrame::Box);
    PL_Login->resize(300, 260);
    auto *col = new QVBoxLayout(PL_Login);
    col->setContentsMargins(3, 3, 3, 3);
    col->setSpacing(3);

    auto *top = new QHBoxLayout;
    Edit1 = new QLineEdit(PL_Login);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
    Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    Edit1->installEventFilter(this);
    SpBtClear = new QPushButton(QStringLiteral("清空数据"), PL_Login);
    SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(Edit1, 1);
    top->addWidget(SpBtClear);
    col->addLayout(top);

    cxGrid1 = new QTableWidget(PL_Login);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    cxGrid1->horizontalHeader()->setVisible(false);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->verticalHeader()->setFixedWidth(25);
    cxGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGrid1->verticalHeader()->setDefaultSectionSize(22);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->installEventFilter(this);
    col->addWidget(cxGrid1, 1);

    auto *bottom = new QHBoxLayout;
    SpBtRefresh = new QPushButton(QStringLiteral("刷新"), PL_Login);
    SpBtRefresh->setObjectName(QStringLiteral("SpBtRefresh"));
    SpBtClose = new QPushButton(QStringLiteral("退出"), PL_Login);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    bottom->addStretch(1);
    bottom->addWidget(SpBtRefresh);
    bottom->addWidget(SpBtClose);
    col->addLayout(bottom);

    AID_PopData = new WaitSpinner(PL_Login);
    AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    AID_PopData->setColor(QColor(78, 124, 181));
    AID_PopData->setFixedSize(48, 48);
    AID_PopData->move((300 - 48) / 2, (260 - 48) / 2);
    AID_PopData->stop();
    AID_PopData->hide();

    connect(Edit1, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        cxGrid1->selectRow(row);
        PickCurrent();
    });
    connect(SpBtRefresh, &QPushButton::clicked, this, [this] {
        if (PickerKind == 1 && Box_LoginAct->tag() < 1) {
            ShowWarningMsg(QStringLiteral("请先选择账套！"));
            return;
        }
        LoadPicker();
    });
    connect(SpBtClear, &QPushButton::clicked, this, [this] {
        clearPicked();
        ClosePicker();
    });
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_LoginUser::ClosePicker);
}

void TFrm_Clt_LoginUser::showEvent(QShowEvent *event)
{
    LoginFrameDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    cxGrid1->setMouseTracking(true);
    SpeedButton1->setVisible(LoginMode == 1);
    LB_Ver->setText(QStringLiteral("V") + VersionText(Session().ClientVersion) + QStringLiteral("(Build")
                    + QString::number(Session().ClientBuild) + QStringLiteral(")") + QStringLiteral("[A")
                    + QString::number(Session().SrvActDbVer) + QStringLiteral("-S") + QString::number(Session().SrvSysDbVer)
                    + QStringLiteral("]"));
    LB_Ver->adjustSize();

    if (LoginMode == 3) {
        setWindowTitle(LangText(QStringLiteral("离开锁定")));
        static_cast<LoginSidePicture *>(Image1)->setSubtitle(LangText(QStringLiteral("离开锁定")));
        Box_LoginAct->setPick(Session().AccountId, Session().AccountName);
        Box_LoginAct->setEnabled(false);
        Box_LoginUser->setPick(Session().OpId, Session().OpName);
        Box_LoginUser->setEnabled(false);
        MaskEdit1->clear();
        CheckBox1->setEnabled(false);
        MaskEdit1->setFocus();
        return;
    }
    static_cast<LoginSidePicture *>(Image1)->setSubtitle(QStringLiteral("系统登陆"));
    Box_LoginAct->clearPick();
    Box_LoginUser->clearPick();
    MaskEdit1->clear();
    const RememberedLogin remembered = ReadRememberedLogin();
    RememberedAccountId = remembered.dbid;
    RememberedAccountName = remembered.dbname;
    RememberedOpId = remembered.myid;
    RememberedOpName = remembered.myname;
    RememberedPassword = remembered.mypwd;
    if (LoginMode == 2) {
        Box_LoginAct->setPick(Session().AccountId, Session().AccountName);
        RememberedAccountId = Session().AccountId;
        Box_LoginUser->setFocus();
    } else if (LoginMode == 1 && RememberedAccountId > 0) {
        Box_LoginAct->setPick(RememberedAccountId, RememberedAccountName);
        if (RememberedOpId < 1) {
            Box_LoginUser->setFocus();
        } else {
            Box_LoginUser->setPick(RememberedOpId, RememberedOpName);
            MaskEdit1->setText(RememberedPassword);
            CheckBox1->setChecked(true);
            BitBtn1->setFocus();
        }
    } else {
        Box_LoginAct->setFocus();
        if (LoginMode == 1)
            preselectOnlyAccount();
    }
}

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
        ctx.sync([&] {
            // the user may have picked or started picking meanwhile
            if (!self || self->Box_LoginAct->tag() > 0 || !self->Box_LoginAct->text().isEmpty()
                || self->isPickerOpen() || id <= 0)
                return;
            self->Box_LoginAct->setPick(id, name);
            if (self->Box_LoginAct->hasFocus())
                self->Box_LoginUser->setFocus();
        });
    });
}

void TFrm_Clt_LoginUser::done(int result)
{
    ClosePicker();
    EditSession().LoginAtStartup = false;
    LoginFrameDialog::done(result);
}

// --- sign-in

void TFrm_Clt_LoginUser::BitBtn1Click()
{
    if (m_signingIn)
        return;
    if (Box_LoginAct->text().isEmpty()) {
        ShowWarningMsg(QStringLiteral("账套不能为空，请重新选择！"));
        return;
    }
    if (Box_LoginUser->text().isEmpty()) {
        ShowWarningMsg(QStringLiteral("操作员不能为空，请重新选择！"));
        return;
    }
    SrvLoginUser();
}

void TFrm_Clt_LoginUser::SrvLoginUser()
{
    m_signingIn = true;
    LoginRequest request;
    request.accountId = Box_LoginAct->tag();
    request.loginMode = LoginMode;
    request.newOpId = Box_LoginUser->tag();
    request.oldOpId = LoginMode == 2 ? Session().OpId : request.newOpId;
    request.password = MaskEdit1->text();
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
        self->setEnabled(!busy);
        if (busy)
            return;
        self->m_signingIn = false;
        self->activateWindow();
        self->setFocus();
        if (answer->signedIn()) {
            self->commitSignIn(*answer, password);
            return;
        }
        // Refused: the server's text; no or a malformed answer: the text read
        // so far, else the default one.
        QString text = answer->msgRead ? answer->msg : QString();
        if (text.isEmpty())
            text = LangText(QStringLiteral("登陆错误！"));
        ShowErrorMsg(text);
        if (self && self->MaskEdit1->isEnabled())
            self->MaskEdit1->setFocus();
    };

    RunWorker(this, std::move(options), [answer, client, request](WorkerContext &) mutable {
        *answer = SrvXtLoginUser(client, request);
    });
}

namespace {

// The session globals, kept while a forced password change decides whether
// the new sign-in stands.
struct SessionGlobals {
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

void TFrm_Clt_LoginUser::commitSignIn(const LoginAnswer &answer, const QString &typedPassword)
{
    QString password = typedPassword;
    const SessionGlobals before;
    if (!answer.msg.isEmpty())
        ShowMsg(answer.msg);
    const int accountId = Box_LoginAct->tag();
    const int opId = Box_LoginUser->tag();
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
    EditSession().AccountName = Box_LoginAct->text();
    EditSession().AccountId = accountId;
    EditSession().OpName = Box_LoginUser->text();
    EditSession().OpId = opId;
    if (answer.passwordReset) {
        // The one-time password of an administrator's reset opens nothing
        // until the operator has chosen his own.
        TFrm_Clt_UserChangePWD change(this);
        change.setForcedChange(password);
        if (change.exec() != QDialog::Accepted) {
            SrvSignOut(NHP_User);
            before.restore();
            ShowWarningMsg(QStringLiteral("必须修改登陆密码后才能进入系统！"));
            MaskEdit1->clear();
            MaskEdit1->setFocus();
            return;
        }
        password = change.ChangedPassword;
    }
    EditSession().LoginOk = true;
    if (LoginMode != 3) {
        RememberedLogin remembered;
        if (CheckBox1->isChecked()) {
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
    if (m_signingIn)
        return;
    const QString question = LoginMode == 2 ? QStringLiteral("是否确定取消更换操作员？")
                                            : QStringLiteral("是否确定退出系统？");
    if (!AskYesNo(LangText(question), this))
        return;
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
    EditSession().ConnectOk = false;
    hide();
    {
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
    return PickerKind == 0 ? Box_LoginAct : Box_LoginUser;
}

bool TFrm_Clt_LoginUser::isPickerOpen() const
{
    return PL_Login && PL_Login->isVisible();
}

void TFrm_Clt_LoginUser::OpenPicker(int kind)
{
    if (m_signingIn)
        return;
    PickerKind = kind;
    PickerSearch = QStringLiteral(" 1=1");
    PickerBuilding = true;
    Edit1->clear();
    PickerBuilding = false;
    if (kind == 1 && Box_LoginAct->tag() < 1) {
        Box_LoginAct->setFocus();
        ShowWarningMsg(QStringLiteral("请先选择账套！"));
        return;
    }
    LoginPickerEdit *picker = currentPicker();
    PL_Login->move(picker->mapToGlobal(QPoint(0, picker->height())));
    PL_Login->show();
    Edit1->setFocus();
    SetupPicker();
}

void TFrm_Clt_LoginUser::SetupPicker()
{
    PickerBuilding = true;
    FDM_Pop.close();
    cxGrid1->clear();
    cxGrid1->setRowCount(0);
    const PickerColumn *cols = PickerKind == 0 ? kAccountColumns : kOperatorColumns;
    const int count = PickerKind == 0 ? int(std::size(kAccountColumns)) : int(std::size(kOperatorColumns));
    cxGrid1->setColumnCount(count);
    for (int i = 0; i < count; ++i) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(cols[i].caption));
        header->setTextAlignment(Qt::AlignCenter);
        cxGrid1->setHorizontalHeaderItem(i, header);
        cxGrid1->setColumnWidth(i, cols[i].width);
    }
    LoadPicker();
    PickerBuilding = false;
}

void TFrm_Clt_LoginUser::searchChanged()
{
    if (PickerBuilding)
        return;
    PickerSearch = LoginPickerSearch(PickerKind, Edit1->text());
    LoadPicker();
}

void TFrm_Clt_LoginUser::setPickerBusy(bool busy)
{
    if (busy) {
        cxGrid1->setUpdatesEnabled(false);
        AID_PopData->raise();
        AID_PopData->show();
        AID_PopData->start();
        return;
    }
    cxGrid1->setUpdatesEnabled(true);
    if (cxGrid1->rowCount() > 0)
        cxGrid1->selectRow(0);
    AID_PopData->stop();
    AID_PopData->hide();
}

void TFrm_Clt_LoginUser::LoadPicker()
{
    PickerCondition = LoginPickerCondition(PickerKind, PickerSearch);
    const quint64 seq = ++m_pickerSeq;
    const int kind = PickerKind;
    const int accountId = Box_LoginAct->tag();
    const int opId = Box_LoginUser->tag();
    const QString condition = PickerCondition;
    HttpClient client = NHP_Pop;
    QPointer<TFrm_Clt_LoginUser> self(this);
    auto result = std::make_shared<QString>();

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
                      if (seq != self->m_pickerSeq || kind != self->PickerKind)
                          return;
                      self->FDM_Pop = std::move(table);
                      self->PickerResult = *result;
                      self->fillPickerGrid();
                  });
              });
}

void TFrm_Clt_LoginUser::fillPickerGrid()
{
    const PickerColumn *cols = PickerKind == 0 ? kAccountColumns : kOperatorColumns;
    const int count = PickerKind == 0 ? int(std::size(kAccountColumns)) : int(std::size(kOperatorColumns));
    const int keyCol = FDM_Pop.isOpen() ? FDM_Pop.findColumn(PickerKind == 0 ? u"sysinfoid" : u"staffid") : -1;
    const int rows = FDM_Pop.isOpen() ? FDM_Pop.recordCount() : 0;
    cxGrid1->setRowCount(rows);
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
            if (c == 0)
                item->setData(Qt::UserRole, keyCol >= 0 ? FDM_Pop.intValue(r, keyCol) : 0);
            cxGrid1->setItem(r, c, item);
        }
    }
    for (int r = 0; r < rows; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        number->setTextAlignment(Qt::AlignCenter);
        cxGrid1->setVerticalHeaderItem(r, number);
    }
    if (rows > 0)
        cxGrid1->selectRow(0);
}

void TFrm_Clt_LoginUser::PickCurrent()
{
    const int row = cxGrid1->currentRow();
    const bool empty = cxGrid1->rowCount() == 0 || row < 0 || !FDM_Pop.isOpen();
    if (empty) {
        clearPicked();
    } else {
        const int id = cxGrid1->item(row, 0) ? cxGrid1->item(row, 0)->data(Qt::UserRole).toInt() : 0;
        const int nameCol = FDM_Pop.findColumn(PickerKind == 0 ? u"accountname" : u"name");
        const QString name = nameCol >= 0 && row < FDM_Pop.recordCount() ? FDM_Pop.text(row, nameCol) : QString();
        if (PickerKind == 1) {
            Box_LoginUser->setPick(id, name);
        } else {
            Box_LoginAct->setPick(id, name);
            Box_LoginUser->clearPick();
        }
    }
    ClosePicker();
}

void TFrm_Clt_LoginUser::clearPicked()
{
    Box_LoginUser->clearPick();
    if (PickerKind == 0)
        Box_LoginAct->clearPick();
}

void TFrm_Clt_LoginUser::focusPicker()
{
    LoginPickerEdit *picker = currentPicker();
    picker->setFocus();
    picker->setCursorPosition(picker->text().size());
}

void TFrm_Clt_LoginUser::ClosePicker()
{
    if (PL_Login && PL_Login->isVisible()) {
        PL_Login->hide();
        focusPicker();
    }
}

// --- keys

bool TFrm_Clt_LoginUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == Edit1) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                const int rows = cxGrid1->rowCount();
                if (rows > 0) {
                    int row = cxGrid1->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
                    cxGrid1->selectRow(std::clamp(row, 0, rows - 1));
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
        } else if (watched == cxGrid1 && enter) {
            PickCurrent();
            return true;
        } else if (enter) {
            if (watched == Box_LoginAct) {
                Box_LoginUser->setFocus();
                return true;
            }
            if (watched == Box_LoginUser) {
                MaskEdit1->setFocus();
                return true;
            }
            if (watched == MaskEdit1) {
                BitBtn1Click();
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        Edit1->clear(); // searches again
        return true;
    }
    return LoginFrameDialog::eventFilter(watched, event);
}
