#include "change_password_dialog.h"

#include "login_senders.h"
#include "remembered_login.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "forms/form_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int kMaxPasswordLength = 50;
}

TFrm_Clt_UserChangePWD::TFrm_Clt_UserChangePWD(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frm_Clt_UserChangePWD"));
    setWindowTitle(QStringLiteral("更改登陆密码"));
    resize(347, 301);
    NHP_Edit1.setConnectionTimeout(5000);
    NHP_Edit1.setResponseTimeout(30000);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 22, 24, 18);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(14);
    grid->setHorizontalSpacing(8);
    ComboBox1 = new QLineEdit(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setReadOnly(true);
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit2 = new QLineEdit(this);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit3 = new QLineEdit(this);
    MaskEdit3->setObjectName(QStringLiteral("MaskEdit3"));
    for (QLineEdit *e : {MaskEdit1, MaskEdit2, MaskEdit3}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kMaxPasswordLength);
    }
    const QList<QPair<QString, QLineEdit *>> rows = {
        {QStringLiteral("操作员："), ComboBox1},
        {QStringLiteral("旧密码："), MaskEdit1},
        {QStringLiteral("新密码："), MaskEdit2},
        {QStringLiteral("重复新密码："), MaskEdit3},
    };
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        rows[i].second->setMinimumHeight(26);
        rows[i].second->installEventFilter(this);
        grid->addWidget(rows[i].second, i, 1);
    }
    col->addLayout(grid);

    SpeedButton1 = new QPushButton(QStringLiteral("重置密码为空"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(forms::css(forms::colour::RedLink)));
    auto *reset = new QHBoxLayout;
    reset->addStretch(1);
    reset->addWidget(SpeedButton1);
    col->addLayout(reset);
    col->addStretch(1);

    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::SpeedButton1Click);
}

void TFrm_Clt_UserChangePWD::setForcedChange(const QString &oneTimePassword)
{
    m_forced = true;
    setWindowTitle(QStringLiteral("请修改登陆密码"));
    MaskEdit1->setText(oneTimePassword);
    MaskEdit1->setReadOnly(true);
    SpeedButton1->hide();
    if (!LB_Forced) {
        LB_Forced = new QLabel(QStringLiteral("管理员已重置您的登陆密码，请设置新密码后再进入系统。"), this);
        LB_Forced->setWordWrap(true);
        forms::setTextRole(LB_Forced, forms::TextRole::UpdateLog);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, LB_Forced);
    }
}

void TFrm_Clt_UserChangePWD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ComboBox1->setText(Session().OpName);
    if (m_forced)
        MaskEdit2->setFocus();
    else
        MaskEdit1->setFocus();
}

void TFrm_Clt_UserChangePWD::BitBtn1Click()
{
    if (m_saving)
        return;
    if (MaskEdit3->text() != MaskEdit2->text()) {
        ShowWarningMsg(QStringLiteral("两次新密码不一致，请重新输入！"));
        MaskEdit2->setFocus();
        return;
    }
    if (MaskEdit2->text().size() > kMaxPasswordLength) {
        ShowWarningMsg(QStringLiteral("新密码内容太长，请重新输入！"));
        MaskEdit2->setFocus();
        return;
    }
    if (m_forced && (MaskEdit2->text().isEmpty() || MaskEdit2->text() == MaskEdit1->text())) {
        ShowWarningMsg(QStringLiteral("请输入一个新的登陆密码（不能为空，也不能与一次性密码相同）！"));
        MaskEdit2->setFocus();
        return;
    }
    PasswordEditFlag = 2;
    SavePassword();
}

void TFrm_Clt_UserChangePWD::SpeedButton1Click()
{
    if (m_saving || m_forced)
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定重置登陆密码为空？")), this))
        return;
    PasswordEditFlag = 0;
    SavePassword();
}

void TFrm_Clt_UserChangePWD::SavePassword()
{
    m_saving = true;
    const int editflag = PasswordEditFlag;
    const QString oldpwd = MaskEdit1->text();
    const QString newpwd = MaskEdit2->text();
    const int opId = Session().OpId;
    const int accountId = Session().AccountId;
    HttpClient client = NHP_Edit1;
    auto result = std::make_shared<QString>();
    QPointer<TFrm_Clt_UserChangePWD> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitSavingText;
    options.box = WaitBoxKind::Shared;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self, result, editflag, newpwd, opId, accountId](bool busy) {
        if (!self)
            return;
        self->setEnabled(!busy);
        if (busy)
            return;
        self->m_saving = false;
        self->activateWindow();
        self->setFocus();
        if (!result->isEmpty()) {
            ShowErrorMsg(*result);
            return;
        }
        // The remembered sign-in of this operator keeps working.
        UpdateRememberedPassword(accountId, opId, editflag == 2 ? newpwd : QString());
        self->ChangedPassword = editflag == 2 ? newpwd : QString();
        self->accept();
    };
    RunWorker(this, std::move(options), [result, client, editflag, oldpwd, newpwd, opId](WorkerContext &) mutable {
        *result = SrvLoginPwd(client, editflag, oldpwd, newpwd, opId);
    });
}

bool TFrm_Clt_UserChangePWD::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on; it never saves by itself.
            QWidget *next = nullptr;
            if (watched == ComboBox1)
                next = MaskEdit1;
            else if (watched == MaskEdit1)
                next = MaskEdit2;
            else if (watched == MaskEdit2)
                next = MaskEdit3;
            else if (watched == MaskEdit3)
                next = BitBtn1;
            if (next) {
                next->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
