#include "contracts/pact_pass.h"

#include "contracts/pact_command_rules.h"
#include "core/default_dict_values.h"
#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "platform/widgets/wait_spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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

JsonRequest PactPassBody(const JsonRequest &head, int action, int pactId, const QString &date, const QString &advice)
{
    JsonRequest r = head;
    r.addInt(QStringLiteral("flag"), action);
    r.addInt(QStringLiteral("pactid"), pactId);
    r.addString(QStringLiteral("opdate"), date);
    r.addString(QStringLiteral("opadvice"), advice);
    return r;
}

QString SrvPactPass(HttpClient &client, int action, int pactId, const QString &date, const QString &advice)
{
    const ServerReply reply =
        PostToServer(client, QStringLiteral("OP_PactPass/"), PactPassBody(ServerRequestHead(), action, pactId, date, advice));
    // a request that failed is no approval step done
    return LangText(ReplyMessage(reply, PactPassFailedText));
}

TFrm_AA_PactPass1::TFrm_AA_PactPass1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactPass1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    NHP_DefaultData.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_DefaultData.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    CheckBox1 = new QCheckBox(QStringLiteral("日期包含时间"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    DateTimePicker1 = new QDateTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    Label3 = new QLabel(QStringLiteral("审批意见："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Box_Advice = new QComboBox(this);
    Box_Advice->setObjectName(QStringLiteral("Box_Advice"));
    Box_Advice->setEditable(true);
    Box_Advice->setInsertPolicy(QComboBox::NoInsert);
    Box_Advice->lineEdit()->setMaxLength(kAdviceLength);
    AID_DefaultData = new WaitSpinner(this);
    AID_DefaultData->hide();
    BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton *b : {BitBtn2, BitBtn3})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(CheckBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 1, 0, Qt::AlignRight);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(Label3, 2, 0, Qt::AlignRight);
    grid->addWidget(Box_Advice, 2, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(AID_DefaultData, 0, Qt::AlignHCenter);
    right->addStretch(1);
    right->addWidget(BitBtn2);
    right->addWidget(BitBtn3);
    grid->addLayout(right, 0, 2, 3, 1);
    grid->setColumnStretch(1, 1);

    CheckBox1Click();
    connect(CheckBox1, &QCheckBox::toggled, this, &TFrm_AA_PactPass1::CheckBox1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PactPass1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    DateTimePicker1->installEventFilter(this);
    Box_Advice->lineEdit()->installEventFilter(this);
}

TFrm_AA_PactPass1::~TFrm_AA_PactPass1() = default;

void TFrm_AA_PactPass1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_PactPass1::FormShow()
{
    Box_Advice->setEditText(QString());
    setWindowTitle(PactPassCaption(PassAction));
    const bool advice = PassAction == PassApprove || PassAction == PassReject;
    Label3->setVisible(advice);
    Box_Advice->setVisible(advice);
    if (advice) {
        Box_Advice->setEditText(DefaultAdviceName);
        startAdviceLoad();
    }
    // the time of day starts at the moment the dialog opens
    DateTimePicker1->setDateTime(QDateTime::currentDateTime());
    DateTimePicker1->setFocus();
}

void TFrm_AA_PactPass1::CheckBox1Click()
{
    DateTimePicker1->setDisplayFormat(CheckBox1->isChecked() ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                            : QStringLiteral("yyyy-MM-dd"));
}

void TFrm_AA_PactPass1::BitBtn2Click()
{
    const QDateTime at = DateTimePicker1->dateTime();
    PassDate = CheckBox1->isChecked() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : at.date().toString(QStringLiteral("yyyy-MM-dd"));
    PassAdvice = Box_Advice->currentText();
    Confirmed = 1;
    accept();
}

void TFrm_AA_PactPass1::startAdviceLoad()
{
    m_loading = true;
    ShowActivityIndicator(AID_DefaultData, true);
    auto client = std::make_shared<HttpClient>(NHP_DefaultData);
    const QPointer<TFrm_AA_PactPass1> self(this);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        ShowActivityIndicator(self->AID_DefaultData, false);
        self->m_loading = false;
        emit self->adviceLoaded();
    };
    RunWorker(this, o, [self, client](WorkerContext &ctx) {
        MemTable rows;
        SrvGetPackData(rows, *client, 0, QStringLiteral("aa_advice a"), QStringLiteral("name"),
                       QStringLiteral("defaultflag asc,name asc"), 1, QStringLiteral("useflag=0"));
        ctx.sync([&] {
            if (!self)
                return;
            const QString typed = self->Box_Advice->currentText();
            self->Box_Advice->clear();
            const int name = rows.findColumn(u"name");
            for (int r = 0; name >= 0 && r < rows.recordCount(); ++r)
                self->Box_Advice->addItem(rows.text(r, name));
            // the list never replaces what is in the box
            self->Box_Advice->setEditText(typed);
            self->FDM_DefaultData = std::move(rows);
        });
    });
}

bool TFrm_AA_PactPass1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QWidget *next = BitBtn2->isEnabled() ? static_cast<QWidget *>(BitBtn2) : BitBtn3;
            if (watched != DateTimePicker1 && watched != Box_Advice->lineEdit())
                return QDialog::eventFilter(watched, event);
            if (watched == DateTimePicker1 && Box_Advice->isVisible())
                next = Box_Advice;
            next->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
