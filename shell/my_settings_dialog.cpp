/*
 * Lets the signed-in operator edit the idle-lock minutes and the print way, and saves both to the
 * staff row. FormShow fills the fields from the session and starts a worker that loads the print
 * ways. BitBtn1Click turns the fields into a SET list and hands it to a second worker. The session
 * takes the new values only after the server has reported no error, and then the dialog closes.
 * Both workers report their end through onBusy, which checks a QPointer because the dialog may be
 * gone by then.
 */
#include "shell/my_settings_dialog.h"

#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/worker_road.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// Negative or unreadable text counts as 0, which means no locking: "15" gives 15, "-5" gives 0.
int IdleMinutesFromText(const QString &text)
{
    int v = 0;
    if (!ParseSettingNumber(text, &v) || v < 0)
        return 0;
    return v;
}

// For 15 minutes, print way 3 gives "idlemin=15,printwayid=3", print way 0 gives
// "idlemin=15,printwayid=null", and keepPrintWay gives just "idlemin=15".
QString MyCfgFieldContent(int minutes, int printWayId, bool keepPrintWay)
{
    QString s = QStringLiteral("idlemin=") + QString::number(minutes);
    if (keepPrintWay)
        return s;
    return s + QStringLiteral(",printwayid=")
           + (printWayId != 0 ? QString::number(printWayId) : QStringLiteral("null"));
}

TFrm_Clt_MyCfg::TFrm_Clt_MyCfg(QWidget *owner) : forms::FormWindow(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sizeToMainOnShow = false;
    leastSize = {};
    setObjectName(QStringLiteral("Frm_Clt_MyCfg"));
    setWindowTitle(QStringLiteral("我的设置"));
    for (HttpClient *c : {&NHP_Master1, &NHP_Edit1}) {
        c->setConnectionTimeout(5000);
        c->setResponseTimeout(30000);
    }

    m_Edit1 = new QLineEdit(this);
    m_Edit1->setObjectName(QStringLiteral("Edit1"));
    m_Edit1->setMinimumHeight(26);
    m_Edit1->setPlaceholderText(QStringLiteral("0 表示不锁定"));
    m_ComboBox1 = new QComboBox(this);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_ComboBox1->setEditable(false);
    m_ComboBox1->setMaxVisibleItems(20);
    m_ComboBox1->setMinimumHeight(26);
    // Both filters feed eventFilter: the edit for leaving the field, the list for the Enter key.
    m_Edit1->installEventFilter(this);
    m_ComboBox1->installEventFilter(this);
    // Enter in the list saves (below): no tail, so the chain lets it through
    chainOnEnter({m_Edit1, m_ComboBox1});

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(6);
    fields->addWidget(new QLabel(QStringLiteral("离开锁定时间："), this), 0, 0, 1, 2);
    fields->addWidget(m_Edit1, 1, 0);
    fields->addWidget(new QLabel(QStringLiteral("分钟"), this), 1, 1);
    fields->addItem(new QSpacerItem(0, 8), 2, 0);
    fields->addWidget(new QLabel(QStringLiteral("打印通道："), this), 3, 0, 1, 2);
    fields->addWidget(m_ComboBox1, 4, 0, 1, 2);

    m_BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2}) {
        // QDialog would otherwise let Enter press one of these buttons from another field.
        b->setAutoDefault(false);
        b->setMinimumSize(88, 30);
        buttons->addWidget(b);
    }

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->addLayout(fields);
    col->addStretch(1);
    col->addLayout(buttons);
    setFixedSize(320, 220);

    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_MyCfg::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_MyCfg::focusMinutes()
{
    m_Edit1->setFocus();
    m_Edit1->setCursorPosition(int(m_Edit1->text().size()));
}

// Rebuilds the list with an empty entry of id 0 on top, then selects the operator's print way.
// With ids 3 and 5 loaded, a session value of 5 selects the third entry, 0 selects the empty one,
// and 7 is not found, so the index becomes -1. BitBtn1Click reads that -1 as "leave the print way
// alone".
void TFrm_Clt_MyCfg::fillPrintWays(const MemTable &rows)
{
    m_ComboBox1->clear();
    m_ComboBox1->addItem(QString(), 0);
    const int idCol = rows.findColumn(u"printwayid");
    const int nameCol = rows.findColumn(u"name");
    if (rows.isOpen() && idCol >= 0 && nameCol >= 0) {
        for (int r = 0; r < rows.recordCount(); ++r)
            m_ComboBox1->addItem(rows.text(r, nameCol), int(rows.intValue(r, idCol)));
    }
    // No entry at all when the operator's print way is not offered (any more).
    m_ComboBox1->setCurrentIndex(m_ComboBox1->findData(Session().OpPrintWayId));
}

// Shows the session's values at once and fetches the print ways in a worker. If the load brings no
// rows, an operator with a print way keeps index -1, so saving the minutes does not clear it.
void TFrm_Clt_MyCfg::FormShow()
{
    m_Edit1->setText(QString::number(Session().IdleLockMinutes));
    // The list shows at least the empty entry while the load runs.
    fillPrintWays(MemTable());
    HttpClient client = NHP_Master1;
    const QPointer<TFrm_Clt_MyCfg> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.box = WaitBoxKind::Shared;
    o.focusWindowAfter = false;
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // A disabled widget cannot take the focus, so enabling comes first.
        self->setEnabled(true);
        self->focusMinutes();
    };
    countBusy(o);
    RunWorker(this, std::move(o), [self, client](WorkerContext &ctx) mutable {
        MemTable rows;
        SrvGetPackData(rows, client, 0, QStringLiteral("aa_printway"), QStringLiteral("printwayid,name"),
                       QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
        ctx.sync([&] {
            // The list must be filled before the move, which takes the rows out of the local
            // table.
            self->fillPrintWays(rows);
            self->FDM_Master1 = std::move(rows);
        });
    });
}

// Replaces a bad entry with "0" as soon as the field is left, so the operator sees the value that
// would be saved.
void TFrm_Clt_MyCfg::Edit1Exit()
{
    int v = 0;
    if (!ParseSettingNumber(m_Edit1->text(), &v) || v < 0)
        m_Edit1->setText(QStringLiteral("0"));
}

// Saves in a worker. The values are taken from the fields beforehand, so the worker touches no
// widget and onBusy stores exactly what was sent.
void TFrm_Clt_MyCfg::BitBtn1Click()
{
    if (isBusy())
        return;
    // The Alt+S shortcut can trigger the save while the edit still has the focus, so the check on
    // leaving is run here too.
    Edit1Exit();
    const int minutes = IdleMinutesFromText(m_Edit1->text());
    // No selection means the print way is left out of the SET list, and id and name are taken from
    // the session so that writing them back changes nothing.
    const bool keep = m_ComboBox1->currentIndex() < 0;
    const int printWayId = keep ? Session().OpPrintWayId : m_ComboBox1->currentData().toInt();
    const QString printWayName = keep ? Session().OpPrintWayName : (printWayId != 0 ? m_ComboBox1->currentText() : QString());
    const QString fldcontent = MyCfgFieldContent(minutes, printWayId, keep);
    const QString opCondition = QStringLiteral("staffid=") + QString::number(Session().OpId);

    HttpClient client = NHP_Edit1;
    // Shared by the worker, which writes the server's answer, and onBusy, which reads it; it lives
    // until both lambdas are gone. An empty text means success.
    auto result = std::make_shared<QString>();
    const QPointer<TFrm_Clt_MyCfg> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitSavingText;
    o.box = WaitBoxKind::Shared;
    o.focusWindowAfter = false;
    o.onBusy = [self, result, minutes, printWayId, printWayName](bool busy) {
        if (!self || busy)
            return;
        self->setEnabled(true);
        // After an error the dialog stays open with its entries and the session keeps its old
        // values, still matching the last successful save.
        if (!result->isEmpty()) {
            self->focusMinutes();
            return;
        }
        EditSession().IdleLockMinutes = minutes;
        EditSession().OpPrintWayId = printWayId;
        EditSession().OpPrintWayName = printWayName;
        self->accept();
    };
    countBusy(o);
    RunWorker(this, std::move(o), [client, result, fldcontent, opCondition](WorkerContext &ctx) mutable {
        MemTable edit;
        *result = SrvUpdate1(0, edit, client, QStringLiteral("aa_staff"), fldcontent, opCondition,
                             QStringLiteral("staffid=0"), opCondition, QStringLiteral("aa_staff"),
                             QStringLiteral("staffid"));
        if (!result->isEmpty())
            ctx.setMessage(*result);
    });
}

// FocusOut is only observed and goes on to the base class. Enter in the list is consumed after
// starting the save, so neither the list nor the base class handles it again.
bool TFrm_Clt_MyCfg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit();
    if (watched == m_ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn1Click();
            return true;
        }
    }
    return forms::FormWindow::eventFilter(watched, event);
}
