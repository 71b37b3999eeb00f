/*
 * Lets the signed-in operator replace his password or clear it, with the request to the server
 * running on a worker. The save and reset handlers do their checks, put 2 or 0 in PasswordEditFlag
 * and meet in SavePassword, which copies the fields and the session's ids before the worker
 * starts. The worker leaves an error text in a shared string, and the end of the busy state reads
 * it: an empty one means success and closes the dialog. setForcedChange belongs before the dialog
 * is shown, because showEvent picks the focused field by it.
 */
#include "change_password_dialog.h"

#include "login_senders.h"
#include "remembered_login.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/form_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Shared by the fields' input limit and the check in BitBtn1Click, so both change together.
constexpr int kMaxPasswordLength = 50;
}

TFrm_Clt_UserChangePWD::TFrm_Clt_UserChangePWD(QWidget *owner) : forms::FormWindow(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sizeToMainOnShow = false;
    leastSize = {};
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
    m_ComboBox1 = new QLineEdit(this);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Display only: the request identifies the operator by Session().OpId, not by this text.
    m_ComboBox1->setReadOnly(true);
    m_MaskEdit1 = new QLineEdit(this);
    m_MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    m_MaskEdit2 = new QLineEdit(this);
    m_MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    m_MaskEdit3 = new QLineEdit(this);
    m_MaskEdit3->setObjectName(QStringLiteral("MaskEdit3"));
    for (QLineEdit *e : {m_MaskEdit1, m_MaskEdit2, m_MaskEdit3}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kMaxPasswordLength);
    }
    const QList<QPair<QString, QLineEdit *>> rows = {
        {QStringLiteral("操作员："), m_ComboBox1},
        {QStringLiteral("旧密码："), m_MaskEdit1},
        {QStringLiteral("新密码："), m_MaskEdit2},
        {QStringLiteral("重复新密码："), m_MaskEdit3},
    };
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        rows[i].second->setMinimumHeight(26);
        grid->addWidget(rows[i].second, i, 1);
    }
    col->addLayout(grid);

    m_SpeedButton1 = new QPushButton(QStringLiteral("重置密码为空"), this);
    m_SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_SpeedButton1->setFlat(true);
    m_SpeedButton1->setCursor(Qt::PointingHandCursor);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field could
    // then click one. The two buttons below are set the same way.
    m_SpeedButton1->setAutoDefault(false);
    // without a frame it shows the focus (Enter would press it) by a dotted one
    m_SpeedButton1->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }"
                                                 "QPushButton:focus { border: 1px dotted %1; }")
                                      .arg(forms::css(forms::colour::RedLink)));
    auto *reset = new QHBoxLayout;
    reset->addStretch(1);
    reset->addWidget(m_SpeedButton1);
    col->addLayout(reset);
    col->addStretch(1);

    m_BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    // Enter moves on; it never saves by itself.
    chainOnEnter({m_ComboBox1, m_MaskEdit1, m_MaskEdit2, m_MaskEdit3});
    enterChain().setTail([this] { return m_BitBtn1; });

    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::SpeedButton1Click);
}

// Puts the one-time password into the old-password field and locks it, so SavePassword sends it
// like a typed one.
void TFrm_Clt_UserChangePWD::setForcedChange(const QString &oneTimePassword)
{
    m_forced = true;
    setWindowTitle(QStringLiteral("请修改登陆密码"));
    m_MaskEdit1->setText(oneTimePassword);
    m_MaskEdit1->setReadOnly(true);
    m_SpeedButton1->hide();
    // A second call replaces the password but must not add a second notice.
    if (!m_LB_Forced) {
        m_LB_Forced = new QLabel(QStringLiteral("管理员已重置您的登陆密码，请设置新密码后再进入系统。"), this);
        m_LB_Forced->setWordWrap(true);
        forms::setTextRole(m_LB_Forced, forms::TextRole::UpdateLog);
        // The cast holds because the constructor made the outer layout a QVBoxLayout; another
        // layout type there needs a change here.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_LB_Forced);
    }
}

// Fills in the operator's name at each showing, from the session as it is then. A forced change
// starts at the new password, since the old one is already filled in and read-only.
void TFrm_Clt_UserChangePWD::showEvent(QShowEvent *event)
{
    forms::FormWindow::showEvent(event);
    m_ComboBox1->setText(Session().OpName);
    if (m_forced)
        m_MaskEdit2->setFocus();
    else
        m_MaskEdit1->setFocus();
}

void TFrm_Clt_UserChangePWD::BitBtn1Click()
{
    if (isBusy())
        return;
    // Compared first, so the checks below need to look at only one of the two new-password fields.
    if (m_MaskEdit3->text() != m_MaskEdit2->text()) {
        ShowMsg(QStringLiteral("两次新密码不一致，请重新输入！"));
        m_MaskEdit2->setFocus();
        return;
    }
    if (m_MaskEdit2->text().size() > kMaxPasswordLength) {
        ShowMsg(QStringLiteral("新密码内容太长，请重新输入！"));
        m_MaskEdit2->setFocus();
        return;
    }
    // Only a forced change demands this; otherwise two empty new fields pass and are sent with
    // flag 2.
    if (m_forced && (m_MaskEdit2->text().isEmpty() || m_MaskEdit2->text() == m_MaskEdit1->text())) {
        ShowWarningMsg(QStringLiteral("请输入一个新的登陆密码（不能为空，也不能与一次性密码相同）！"));
        m_MaskEdit2->setFocus();
        return;
    }
    PasswordEditFlag = 2;
    SavePassword();
}

void TFrm_Clt_UserChangePWD::SpeedButton1Click()
{
    // The button is hidden in a forced change, but this public method can still be called.
    if (isBusy() || m_forced)
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定重置登陆密码为空？")), this))
        return;
    PasswordEditFlag = 0;
    SavePassword();
}

void TFrm_Clt_UserChangePWD::SavePassword()
{
    // Everything the request needs is copied here on the GUI thread, as the worker must not touch
    // widgets.
    const int editflag = PasswordEditFlag;
    const QString oldpwd = m_MaskEdit1->text();
    const QString newpwd = m_MaskEdit2->text();
    const int opId = Session().OpId;
    const int accountId = Session().AccountId;
    HttpClient client = NHP_Edit1;
    auto result = std::make_shared<QString>();
    // Turns null if the dialog is destroyed while the request runs; the shared result lives on
    // with the functions that hold it.
    QPointer<TFrm_Clt_UserChangePWD> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitSavingText;
    options.box = WaitBoxKind::Shared;
    // Off because onBusy disables and enables the dialog itself.
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self, result, editflag, newpwd, opId, accountId](bool busy) {
        if (!self)
            return;
        // Enabled before the focus is asked for, which a disabled widget cannot take.
        self->setEnabled(!busy);
        if (busy)
            return;
        self->activateWindow();
        self->setFocus();
        // After an error the dialog stays open with the typed passwords, ready for another try.
        if (!result->isEmpty()) {
            ShowErrorMsg(*result);
            return;
        }
        // The remembered sign-in of this operator keeps working.
        UpdateRememberedPassword(accountId, opId, editflag == 2 ? newpwd : QString());
        // Set before accept(), so that it is there when exec() returns. A reset leaves it empty
        // just as a cancelled dialog does; only the result of exec() tells them apart.
        self->ChangedPassword = editflag == 2 ? newpwd : QString();
        self->accept();
    };
    countBusy(options);
    // Captures values and the shared result but no dialog pointer, so the request itself does not
    // depend on the dialog.
    RunWorker(this, std::move(options), [result, client, editflag, oldpwd, newpwd, opId](WorkerContext &) mutable {
        *result = SrvLoginPwd(client, editflag, oldpwd, newpwd, opId);
    });
}
