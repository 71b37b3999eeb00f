/*
 * Asks for the date and advice of an approval step, and builds and posts the request for such a
 * step. PassAction must be set before the dialog is shown, because FormShow picks the title and
 * the visible fields from it. The confirm button sends nothing: it leaves its result in PassDate,
 * PassAdvice and Confirmed, while SrvPactPass posts a step for one contract per call. The advice
 * entries come from a worker while the dialog is already open.
 */
#include "contracts/pact_pass.h"

#include "contracts/pact_command_rules.h"
#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "platform/widgets/date_box.h"
#include "platform/widgets/wait_spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// An action outside the four gives an empty text, which FormShow would show as an empty title.
QString PactPassCaption(int action)
{
    switch (action) {
    case PassSubmit: return QStringLiteral("提交审批");
    case PassWithdraw: return QStringLiteral("撤回审批");
    case PassApprove: return QStringLiteral("审批通过");
    case PassReject: return QStringLiteral("审批未通过");
    default: return {};
    }
}

// Works on a copy of the head, so one head can serve several contracts without fields piling up.
// Date and advice are added even when empty.
JsonRequest PactPassBody(const JsonRequest &head, int action, int pactId, const QString &date, const QString &advice)
{
    JsonRequest r = head;
    r.addInt(QStringLiteral("flag"), action);
    r.addInt(QStringLiteral("pactid"), pactId);
    r.addString(QStringLiteral("opdate"), date);
    r.addString(QStringLiteral("opadvice"), advice);
    return r;
}

// Blocks on the network, so it belongs on a worker. The result is text in every case, with
// PactPassFailedText handed along for a request that failed.
QString SrvPactPass(HttpClient &client, int action, int pactId, const QString &date, const QString &advice)
{
    const ServerReply reply =
        PostToServer(client, QStringLiteral("OP_PactPass/"), PactPassBody(ServerRequestHead(), action, pactId, date, advice));
    // a request that failed is no approval step done
    return LangText(ReplyMessage(reply, PactPassFailedText));
}

TFrm_AA_PactPass1::TFrm_AA_PactPass1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactPass1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    sizeToMainOnShow = false;
    leastSize = {};
    setFixedSize(kClientWidth, kClientHeight);
    NHP_DefaultData.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_DefaultData.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    m_CheckBox1 = new QCheckBox(QStringLiteral("日期包含时间"), this);
    m_CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // the client's date box; the time of day beside it while CheckBox1 is ticked
    m_DateTimePicker1 = new DateBox(this);
    m_DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    m_TimePicker1 = new QTimeEdit(this);
    m_TimePicker1->setObjectName(QStringLiteral("TimePicker1"));
    m_TimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_Label3 = new QLabel(QStringLiteral("审批意见："), this);
    m_Label3->setObjectName(QStringLiteral("Label3"));
    m_Box_Advice = new QComboBox(this);
    m_Box_Advice->setObjectName(QStringLiteral("Box_Advice"));
    m_Box_Advice->setEditable(true);
    // Without NoInsert, Enter in an editable combo box would add the typed advice to the list as a
    // new entry. The length limit sits on the line edit because that is where free text is
    // entered.
    m_Box_Advice->setInsertPolicy(QComboBox::NoInsert);
    m_Box_Advice->lineEdit()->setMaxLength(kAdviceLength);
    m_AID_DefaultData = new WaitSpinner(this);
    m_AID_DefaultData->hide();
    m_BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    m_BitBtn3 = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Buttons in a QDialog are auto-default, so Enter in a field could press one of them at once.
    // With that off, Enter is left to the chain set up below.
    for (QPushButton *b : {m_BitBtn2, m_BitBtn3})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_CheckBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 1, 0, Qt::AlignRight);
    auto *when = new QHBoxLayout;
    when->setContentsMargins(0, 0, 0, 0);
    when->addWidget(m_DateTimePicker1, 1);
    when->addWidget(m_TimePicker1);
    grid->addLayout(when, 1, 1);
    grid->addWidget(m_Label3, 2, 0, Qt::AlignRight);
    grid->addWidget(m_Box_Advice, 2, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_AID_DefaultData, 0, Qt::AlignHCenter);
    right->addStretch(1);
    right->addWidget(m_BitBtn2);
    right->addWidget(m_BitBtn3);
    grid->addLayout(right, 0, 2, 3, 1);
    grid->setColumnStretch(1, 1);

    // Called once by hand because the box starts unticked and sends no toggled signal for that;
    // otherwise the time field would show until the first click.
    CheckBox1Click();
    connect(m_CheckBox1, &QCheckBox::toggled, this, &TFrm_AA_PactPass1::CheckBox1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PactPass1::BitBtn2Click);
    connect(m_BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Enter: the date, the advice when shown, then 确定 (取消 while 确定 is off).
    // The advice box itself takes the keys (its line edit is only its editor),
    // so the chain watches the box, before the box's own Enter picks an entry.
    chainOnEnter({m_DateTimePicker1->lineEdit(), m_TimePicker1, m_Box_Advice});
    enterChain().setTail([this]() -> QWidget * { return m_BitBtn2->isEnabled() ? m_BitBtn2 : m_BitBtn3; });
}

TFrm_AA_PactPass1::~TFrm_AA_PactPass1() = default;

void TFrm_AA_PactPass1::FormShow()
{
    // Cleared for every action, since BitBtn2Click reads the box even when it is hidden. A submit
    // or withdraw thus yields an empty PassAdvice, not text left from an earlier showing.
    m_Box_Advice->setEditText(QString());
    setWindowTitle(PactPassCaption(PassAction));
    const bool advice = PassAction == PassApprove || PassAction == PassReject;
    m_Label3->setVisible(advice);
    m_Box_Advice->setVisible(advice);
    if (advice) {
        m_Box_Advice->setEditText(DefaultAdviceName);
        startAdviceLoad();
    }
    // the time of day starts at the moment the dialog opens
    const QDateTime now = QDateTime::currentDateTime();
    m_DateTimePicker1->setDate(now.date());
    // Rebuilt from hour, minute and second to drop the milliseconds: 14:05:09.730 becomes
    // 14:05:09.
    m_TimePicker1->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_DateTimePicker1->setFocus();
    m_DateTimePicker1->lineEdit()->selectAll();
}

void TFrm_AA_PactPass1::CheckBox1Click()
{
    m_TimePicker1->setVisible(m_CheckBox1->isChecked());
}

void TFrm_AA_PactPass1::BitBtn2Click()
{
    // no date, no step: what was typed stays to be put right
    if (!m_DateTimePicker1->isAcceptable()) {
        ShowMsg(DateEntryMessage(QStringLiteral("日期")));
        m_DateTimePicker1->setFocus();
        return;
    }
    const QString day = m_DateTimePicker1->dateText();
    // Ticked, the result is the date text, one space and the time, as in "14:05:09"; unticked, it
    // is the date text alone. The three result members are written before accept() closes the
    // dialog, and a refused date leaves them all as they were.
    PassDate = m_CheckBox1->isChecked() ? day + u' ' + m_TimePicker1->time().toString(QStringLiteral("HH:mm:ss")) : day;
    PassAdvice = m_Box_Advice->currentText();
    Confirmed = 1;
    accept();
}

void TFrm_AA_PactPass1::startAdviceLoad()
{
    ShowActivityIndicator(m_AID_DefaultData, true);
    // The worker shares ownership of its own client, so the request does not depend on the
    // window's member if the dialog is destroyed meanwhile.
    auto client = std::make_shared<HttpClient>(NHP_DefaultData);
    const QPointer<TFrm_AA_PactPass1> self(this);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self](bool busy) {
        // The spinner was already started above, so only the end of the work matters here. The
        // guard also covers a dialog that is gone by then.
        if (!self || busy)
            return;
        ShowActivityIndicator(self->m_AID_DefaultData, false);
        emit self->adviceLoaded();
    };
    countBusy(o);
    RunWorker(this, o, [self, client](WorkerContext &ctx) {
        MemTable rows;
        SrvGetPackData(rows, *client, 0, QStringLiteral("aa_advice a"), QStringLiteral("name"),
                       QStringLiteral("defaultflag asc,name asc"), 1, QStringLiteral("useflag=0"));
        // The lambda captures rows by reference and moves from it, so it must have finished before
        // the worker function returns. The window is tested inside it, because it may have been
        // destroyed during the request.
        ctx.sync([&] {
            if (!self)
                return;
            // Read now rather than at the start of the load, so that text typed while waiting
            // counts. It must be saved before clear(), which empties the edit text too.
            const QString typed = self->m_Box_Advice->currentText();
            self->m_Box_Advice->clear();
            const int name = rows.findColumn(u"name");
            // When the answer has no name column the index is negative and the loop never runs:
            // the list stays empty but the typed text is still put back.
            for (int r = 0; name >= 0 && r < rows.recordCount(); ++r)
                self->m_Box_Advice->addItem(rows.text(r, name));
            // the list never replaces what is in the box: the current entry is
            // the one of that text, or none, so that the box never falls back
            // to another entry's text
            self->m_Box_Advice->setCurrentIndex(self->m_Box_Advice->findText(typed));
            // Needed after setCurrentIndex: for text that matches no entry findText gives -1, and
            // selecting -1 empties the edit field.
            self->m_Box_Advice->setEditText(typed);
            self->FDM_DefaultData = std::move(rows);
        });
    });
}
