/*
 * Edits one long text column of a contract row and writes it back through the server. The caller
 * sets the flags, TbId and NHP_Master1 before showing the form; FormShow then starts LoadBigFld,
 * whose worker brings the text and the approval state into FDM_Master1. BitBtn1Click compares the
 * memo with that row, applies the approval lock and posts the assignments made by BigFldContent.
 * m_busy spans both workers and holds back saving and closing until the running one ends.
 */
#include "contracts/big_field_edit.h"

#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/form_style.h"
#include "platform/net/json_request.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// Doubles as the test for a valid flag: LoadBigFld treats an empty name as a failed read and asks
// the server nothing.
QString BigFldColumn(int editFldFlag)
{
    switch (editFldFlag) {
    case 0: return QStringLiteral("mostlycontent");
    case 1: return QStringLiteral("abnormalcontent");
    default: return {};
    }
}

QString BigFldCaption(int editTbFlag, int editFldFlag)
{
    if (editTbFlag != 0)
        return {};
    switch (editFldFlag) {
    case 0: return QStringLiteral("合同主要内容");
    case 1: return QStringLiteral("合同异常情况");
    default: return {};
    }
}

// Builds the assignment list of an update, not a whole statement. Text abc with flag 0 and
// operator 7 gives mostlycontent='abc', then updatetime, then updateopid=7. SqlText does the
// quoting, so the text is passed raw.
QString BigFldContent(int editFldFlag, const QString &text, const QDateTime &now, int opId)
{
    return BigFldColumn(editFldFlag) + QLatin1Char('=') + SqlText(text) + QStringLiteral(",updatetime='")
        + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("',updateopid=")
        + QString::number(opId);
}

JsonRequest BigFldBody(const JsonRequest &head, int editTbFlag, int editFldFlag, const QString &content, int tbId)
{
    JsonRequest r = head;
    r.addInt(QStringLiteral("edittbflag"), editTbFlag);
    r.addInt(QStringLiteral("editfldflag"), editFldFlag);
    r.addString(QStringLiteral("fldcontent"), content);
    r.addInt(QStringLiteral("tbid"), tbId);
    return r;
}

QString BigFldCountText(const QString &text)
{
    return QStringLiteral("字符数：") + QString::number(text.size());
}

QString BigFldLockText(bool approvalOn, int passState, bool approvedEditRight)
{
    if (!approvalOn)
        return {};
    // A submitted contract is locked for everyone; the right counts only in state 2. Other states,
    // such as 0 and 3, fall through to the empty text.
    if (passState == 1)
        return QStringLiteral("合同已提交审批，不能修改！");
    if (passState == 2 && !approvedEditRight)
        return QStringLiteral("合同已审批通过，不能修改！");
    return {};
}

TFrm_Clt_EditBigFld1::TFrm_Clt_EditBigFld1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_EditBigFld1"));
    setWindowTitle(QStringLiteral("合同主要内容"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(861, 449);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(Memo1, 1);
    auto *h = new QHBoxLayout;
    LB_CharCnt = new QLabel(BigFldCountText(QString()), this);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    forms::setTextRole(LB_CharCnt, forms::TextRole::Hint);
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton *b : {BitBtn1, BitBtn3})
        b->setAutoDefault(false);
    h->addWidget(LB_CharCnt);
    h->addStretch(1);
    h->addWidget(BitBtn1);
    h->addWidget(BitBtn3);
    v->addLayout(h);
    BitBtn1->setEnabled(false);   // until the text is read
    connect(Memo1, &QPlainTextEdit::textChanged, this,
            [this] { LB_CharCnt->setText(BigFldCountText(Memo1->toPlainText())); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_EditBigFld1::BitBtn1Click);
    // reject is virtual, so this reaches the override below with its m_busy test.
    connect(BitBtn3, &QPushButton::clicked, this, &forms::FormWindow::reject);
}

void TFrm_Clt_EditBigFld1::FormShow()
{
    // Read before the load starts, because the end of the load uses it to enable 保存.
    m_mayEdit = HasRight(Rights::PactModify);
    const QString caption = BigFldCaption(EditTbFlag, EditFldFlag);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    LoadBigFld();
}

void TFrm_Clt_EditBigFld1::LoadBigFld()
{
    const QString column = EditTbFlag == 0 ? BigFldColumn(EditFldFlag) : QString();
    const QString condition = QStringLiteral("pactid=") + QString::number(TbId);
    HttpClient client = NHP_Master1;
    // Turns null when the form is destroyed, so onBusy can tell that the window is gone.
    QPointer<TFrm_Clt_EditBigFld1> self(this);
    // Raised here and lowered in onBusy(false). The pair must stay balanced: a count left above 0
    // would block saving and closing for good.
    ++m_busy;
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        --self->m_busy;
        self->Memo1->setFocus();
        emit self->loadFinished();
    };
    // The worker gets copies of the column, the condition and the client, and touches members and
    // widgets only inside ctx.sync.
    RunWorker(this, std::move(o), [self, column, condition, client](WorkerContext &ctx) mutable {
        MemTable t;
        // the approval state comes along for the lock
        const bool ok = !column.isEmpty()
            && SrvGetPackData(t, client, 0, QStringLiteral("aa_pact"), column + QStringLiteral(",pass_state"),
                              QStringLiteral("pactid desc"), 1, condition);
        ctx.sync([&] {
            self->FDM_Master1 = std::move(t);
            self->m_loaded = ok;
            if (!ok) {
                // nothing to compare with: typing would overwrite a text never seen
                self->BitBtn1->setEnabled(false);
                ShowMsg(QStringLiteral("读取失败！未能读取当前内容，不能保存。"));
                return;
            }
            const int state = self->FDM_Master1.findColumn(u"pass_state");
            // No row or no such column counts as state 0, which BigFldLockText does not lock.
            self->m_passState = state >= 0 && !self->FDM_Master1.isEmpty()
                ? int(self->FDM_Master1.intValue(0, state))
                : 0;
            self->Memo1->setPlainText(self->loadedText());
            self->BitBtn1->setEnabled(self->m_mayEdit);
        });
    });
}

// The text as last read, used both to fill the memo and to detect a change. A closed table, a
// missing column and a missing row all give an empty text.
QString TFrm_Clt_EditBigFld1::loadedText() const
{
    const int c = FDM_Master1.isOpen() ? FDM_Master1.findColumn(BigFldColumn(EditFldFlag)) : -1;
    return c < 0 || FDM_Master1.isEmpty() ? QString() : FDM_Master1.text(0, c);
}

void TFrm_Clt_EditBigFld1::BitBtn1Click()
{
    if (!BitBtn1->isEnabled() || !m_loaded || m_busy)
        return;
    // Cleared first, so closing on an unchanged text leaves FldContent empty for the caller.
    FldContent.clear();
    const QString text = Memo1->toPlainText();
    // Tested before the lock, so an untouched text closes the form without a refusal even when the
    // contract is locked.
    if (text == loadedText()) {
        accept();
        return;
    }
    const QString locked = BigFldLockText(CfgPactPassFlag != 0, m_passState, HasRight(Rights::PactApprovalModify));
    if (!locked.isEmpty()) {
        ShowMsg(locked);
        return;
    }
    FldContent = BigFldContent(EditFldFlag, text, QDateTime::currentDateTime(), Session().OpId);
    const JsonRequest body = BigFldBody(ServerRequestHead(), EditTbFlag, EditFldFlag, FldContent, TbId);
    HttpClient client = NHP_Master1;
    QPointer<TFrm_Clt_EditBigFld1> self(this);
    // Shared by the worker, which writes the outcome, and onBusy, which reads it at the end; empty
    // means saved.
    auto result = std::make_shared<QString>();
    ++m_busy;
    WorkerOptions o;
    o.waitText = Session().WaitSavingText;
    o.onBusy = [self, result](bool busy) {
        if (!self || busy)
            return;
        // Lowered before the signal and accept, so their handlers find the form idle.
        --self->m_busy;
        emit self->saveFinished(*result);
        if (result->isEmpty())
            self->accept();
        else
            self->Memo1->setFocus();
    };
    RunWorker(this, std::move(o), [body, client, result](WorkerContext &ctx) mutable {
        const ServerReply reply = PostToServer(client, QStringLiteral("AA_EditBigFld/"), body);
        *result = ReplyMessage(reply, QStringLiteral("保存失败！"));
        if (!result->isEmpty())
            ctx.setMessage(*result);
    });
}

void TFrm_Clt_EditBigFld1::reject()
{
    // m_busy counts the load too, so the window also stays open while the text is being read.
    if (m_busy)
        return;
    forms::FormWindow::reject();
}
