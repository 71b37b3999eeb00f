#include "conn_config_dialog.h"

#include "login_senders.h"

#include "core/client_identity.h"
#include "core/datamodule.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "platform/localdb/localdb.h"
#include "platform/os/data_protection.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kRefusedLogText = QStringLiteral("自定义异常处理");

// The wait box of an attempt comes up only after this long.
constexpr int kConnectBoxDelayMs = 300;

// The kinds of server address ComboBox1 offers: IP, domain name, account.
constexpr int kServerKinds = 3;

// The kind shown for a stored one: an unknown kind shows as the last.
int ShownServerFlag(int srvFlag)
{
    return srvFlag >= 0 && srvFlag < kServerKinds ? srvFlag : kServerKinds - 1;
}

// What the dialog shows of the stored connection, as its fields read.
struct ShownConfig {
    int flag = 0;
    QString address;
    QString portText;
    QString code;
};

// The stored connection, read on the worker.
struct StoredRow {
    bool present = false;
    int srvflag = 0;
    QString srvname;
    int srvport = 0;
    QString srvpwd;
};

// Opens "cltconcfg.mdb" on a connection of its own (on the worker: with its
// copy of the session).
bool openConCfg(const SessionValues &session, LocalDb &db, QString *error)
{
    if (Clt_DM1)
        return Clt_DM1->OpenPooled(session.PoolConCfgName, db, error);
    if (!db.open(session.AppPath + QLatin1Char('/') + ConCfgFileName, session.LocalDbPassword)) {
        *error = db.lastError();
        return false;
    }
    return true;
}

bool readStoredRow(LocalDb &db, StoredRow *row, QString *error)
{
    const auto rows = db.query(QStringLiteral("select rowid as srvcfg_rowid, * from srvcfg order by rowid limit 1"));
    if (!rows) {
        *error = db.lastError();
        return false;
    }
    if (rows->rows.isEmpty())
        return true;
    row->present = true;
    row->srvflag = rows->value(0, QStringLiteral("srvflag")).toInt();
    row->srvname = rows->value(0, QStringLiteral("srvname")).toString();
    row->srvport = rows->value(0, QStringLiteral("srvport")).toInt();
    const QString stored = rows->value(0, QStringLiteral("srvpwd")).toString();
    const DataProtection protection;
    const DataProtection::Unprotected code = protection.unprotect(stored);
    row->srvpwd = code.ok ? code.text : QString();
    if (code.ok && code.legacyPlain && !code.text.isEmpty()) {
        // An old file kept the code in clear: seal it now.
        QString sealed;
        if (protection.protect(code.text, &sealed))
            db.exec(QStringLiteral("update srvcfg set srvpwd=? where rowid=?"),
                    {sealed, rows->value(0, QStringLiteral("srvcfg_rowid"))});
    }
    return true;
}

bool writeStoredRow(LocalDb &db, int srvflag, const QString &srvname, int srvport, const QString &code,
                    QString *error)
{
    const auto rows =
        db.query(QStringLiteral("select rowid, srvflag, srvname, srvport, srvpwd from srvcfg order by rowid limit 1"));
    if (!rows) {
        *error = db.lastError();
        return false;
    }
    const DataProtection protection;
    if (!rows->rows.isEmpty()) {
        // Every start connects with the stored row: one that holds these
        // values already is not written again (a write waits for the disk).
        const QVariantList &row = rows->rows.first();
        const QString stored = row.value(4).toString();
        bool sameCode = code.isEmpty() && stored.isEmpty();
        if (!sameCode && !code.isEmpty()) {
            const DataProtection::Unprotected old = protection.unprotect(stored);
            sameCode = old.ok && !old.legacyPlain && old.text == code;
        }
        if (sameCode && row.value(1).toInt() == srvflag && row.value(2).toString() == srvname
            && row.value(3).toInt() == srvport)
            return true;
    }
    QString sealed;
    if (!code.isEmpty() && !protection.protect(code, &sealed, error))
        return false;
    bool ok;
    if (rows->rows.isEmpty())
        ok = db.exec(QStringLiteral("insert into srvcfg (srvflag, srvname, srvport, srvpwd) values (?, ?, ?, ?)"),
                     {srvflag, srvname, srvport, sealed});
    else
        ok = db.exec(QStringLiteral("update srvcfg set srvflag=?, srvname=?, srvport=?, srvpwd=? where rowid=?"),
                     {srvflag, srvname, srvport, sealed, rows->rows.first().value(0)});
    if (!ok)
        *error = db.lastError();
    return ok;
}

// What one attempt found; filled on the worker, read on the main thread.
struct AttemptResult {
    bool success = false;
    QString url;
    int srvflag = 0;
    QString host;
    int port = 0;
    QString code;
};

} // namespace

TFrm_Clt_ConCfg::TFrm_Clt_ConCfg(QWidget *owner) : LoginFrameDialog(owner, Session().ConCfgAtStartup)
{
    setObjectName(QStringLiteral("Frm_Clt_ConCfg"));
    setWindowTitle(QStringLiteral("服务器配置"));
    NHP_Conn.setConnectionTimeout(5000);
    NHP_Conn.setResponseTimeout(30000);
    static_cast<LoginSidePicture *>(Image1())->setSubtitle(QStringLiteral("服务器配置"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    m_ComboBox1 = new QComboBox(this);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_ComboBox1->setToolTip(QStringLiteral("*选择一种连接到服务器的方式"));
    m_Edit1 = new QLineEdit(this);
    m_Edit1->setObjectName(QStringLiteral("Edit1"));
    m_Edit1->setToolTip(QStringLiteral("*服务器IP或域名或解析帐号"));
    m_Edit1->setPlaceholderText(QStringLiteral("*服务器IP或域名或解析帐号"));
    m_Edit2 = new QLineEdit(this);
    m_Edit2->setObjectName(QStringLiteral("Edit2"));
    m_Edit3 = new QLineEdit(this);
    m_Edit3->setObjectName(QStringLiteral("Edit3"));
    m_Edit3->setEchoMode(QLineEdit::Password);
    m_Edit3->setToolTip(QStringLiteral("*在服务器中设置，默认为空"));
    m_Edit3->setPlaceholderText(QStringLiteral("*在服务器中设置，默认为空"));
    const QList<QPair<QString, QWidget *>> rows = {
        {QStringLiteral("连接方式："), m_ComboBox1},
        {QStringLiteral("连接地址："), m_Edit1},
        {QStringLiteral("端口号："), m_Edit2},
        {QStringLiteral("验证码："), m_Edit3},
    };
    addFieldRows(grid, rows);
    contentLayout()->addSpacing(6);
    contentLayout()->addLayout(grid);

    m_BitBtn1 = new QPushButton(QStringLiteral("连接服务器(&O)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn1->setMinimumHeight(32);
    m_BitBtn1->setAutoDefault(false);
    m_BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    m_BitBtn2->setMinimumHeight(32);
    m_BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_BitBtn1, 1);
    buttons->addWidget(m_BitBtn2, 1);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);

    m_SpeedButton1 = MakeRedLinkButton(QStringLiteral("点击试用"), QStringLiteral("点击连接到官方试用服务器"), this);
    m_SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    auto *trial = new QHBoxLayout;
    trial->addStretch(1);
    trial->addWidget(m_SpeedButton1);
    contentLayout()->addLayout(trial);

    setTabOrder(m_ComboBox1, m_Edit1);
    setTabOrder(m_Edit1, m_Edit2);
    setTabOrder(m_Edit2, m_Edit3);
    setTabOrder(m_Edit3, m_BitBtn1);
    setTabOrder(m_BitBtn1, m_BitBtn2);
    // Enter moves on; it never connects by itself.
    chainOnEnter({m_ComboBox1, m_Edit1, m_Edit2, m_Edit3});
    enterChain().setTail([this] { return m_BitBtn1; });

    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_ConCfg::SpeedButton1Click);
}

TFrm_Clt_ConCfg::~TFrm_Clt_ConCfg() = default;

QString TFrm_Clt_ConCfg::ConnectFailedText()
{
    return LangText(QStringLiteral("连接服务器失败！\r\n\r\n可能原因：\r\n\r\n1、服务器程序未运行或已停止服务；\r\n\r\n"
                                   "2、IP/域名不正确；\r\n\r\n3、验证码不正确。\r\n\r\n建议：请检查是否正确配置！"));
}

void TFrm_Clt_ConCfg::FormShow()
{
    m_ComboBox1->clear();
    m_ComboBox1->addItems(
        {LangText(QStringLiteral("IP地址")), LangText(QStringLiteral("域名")), LangText(QStringLiteral("帐号"))});
    const QString portHint = LangText(QStringLiteral("*在服务器中设置，默认")) + QString::number(Session().SrvPort);
    m_Edit2->setToolTip(portHint);
    m_Edit2->setPlaceholderText(portHint);
    if (ConfigMode != 0) {
        ShowConfig(Session().SrvFlag, Session().SrvHost, Session().SrvPort, Session().SrvCode);
        focusAddress();
        return;
    }
    // Start-up: connect at once, once the dialog is on screen. Disabled
    // already, so that its first paint is the one shown while connecting.
    setEnabled(false);
    m_connectOnPaint = true;
    // A window the desktop does not show yet is never painted: then the
    // attempt starts anyway.
    QTimer::singleShot(kFirstPaintWaitMs, this, [this] { startConnectOnPaint(); });
}

void TFrm_Clt_ConCfg::paintEvent(QPaintEvent *event)
{
    LoginFrameDialog::paintEvent(event);
    // After this paint has reached the screen: a worker starting beside the
    // first paint slows it down.
    if (m_connectOnPaint)
        QTimer::singleShot(0, this, [this] { startConnectOnPaint(); });
}

void TFrm_Clt_ConCfg::startConnectOnPaint()
{
    if (!m_connectOnPaint)
        return;
    m_connectOnPaint = false;
    ConnectServer();
}

void TFrm_Clt_ConCfg::FormClose()
{
    // Once closed, the dialog is a window of the main form like any other.
    EditSession().ConCfgAtStartup = false;
}

void TFrm_Clt_ConCfg::ShowConfig(int srvFlag, const QString &srvName, int srvPort, const QString &srvCode)
{
    m_ComboBox1->setCurrentIndex(ShownServerFlag(srvFlag));
    m_Edit1->setText(srvName);
    m_Edit2->setText(QString::number(srvPort));
    m_Edit3->setText(srvCode);
}

void TFrm_Clt_ConCfg::focusAddress()
{
    m_Edit1->setFocus();
    m_Edit1->end(false);
    // Gaining the focus with the window may select the text again.
    QTimer::singleShot(0, m_Edit1, [edit = m_Edit1] {
        if (edit->hasSelectedText())
            edit->end(false);
    });
}

void TFrm_Clt_ConCfg::BitBtn1Click()
{
    if (isBusy())
        return;
    if (m_Edit1->text().isEmpty()) {
        ShowMsg(QStringLiteral("请重新输入服务器IP/域名/帐号！"));
        m_Edit1->setFocus();
        return;
    }
    if (!ParseServerPort(m_Edit2->text(), nullptr)) {
        ShowMsg(QStringLiteral("端口号应为整数！"));
        m_Edit2->setFocus();
        return;
    }
    ConnectServer();
}

void TFrm_Clt_ConCfg::SpeedButton1Click()
{
    if (isBusy())
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定连接到官方试用服务器？")), this))
        return;
    m_ComboBox1->setCurrentIndex(0);
    m_Edit1->setText(GetTestIp());
    m_Edit2->setText(QString::number(Session().SrvPort));
    m_Edit3->clear();
    BitBtn1Click();
}

void TFrm_Clt_ConCfg::ConnectServer()
{
    if (isBusy())
        return;
    auto result = std::make_shared<AttemptResult>();
    const bool loadStored = ConfigMode == 0 && !ConnectAttempted;
    HttpClient client = NHP_Conn; // the worker's own copy
    QPointer<TFrm_Clt_ConCfg> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitConnectText;
    options.box = WaitBoxKind::Private;
    // A server that answers at once shows no box before the sign-in window.
    options.boxDelayMs = kConnectBoxDelayMs;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self, result](bool busy) {
        if (!self)
            return;
        if (busy) {
            self->setEnabled(false);
            return;
        }
        self->ConnectAttempted = true;
        if (result->success) {
            SessionValues &session = EditSession();
            session.SrvUrl = result->url;
            session.SrvFlag = result->srvflag;
            session.SrvHost = result->host;
            session.SrvPort = result->port;
            session.SrvCode = result->code;
            session.ConnectOk = true;
            // Closed before it is enabled again: a window about to go is
            // not painted once more.
            self->accept();
            self->setEnabled(true);
            return;
        }
        self->setEnabled(true);
        self->activateWindow();
        ShowErrorMsg(ConnectFailedText());
        if (self)
            self->focusAddress();
    };

    countBusy(options);
    RunWorker(this, std::move(options), [self, result, loadStored, client](WorkerContext &ctx) mutable {
        QString error;
        bool refused = false;
        try {
            ShownConfig stored;
            LocalDb db;
            if (!openConCfg(ctx.session(), db, &error))
                throw std::runtime_error(error.toStdString());
            if (loadStored) {
                StoredRow row;
                if (!readStoredRow(db, &row, &error))
                    throw std::runtime_error(error.toStdString());
                const SessionValues &session = ctx.session();
                stored.flag = ShownServerFlag(row.present ? row.srvflag : session.SrvFlag);
                stored.address = row.present ? row.srvname : session.SrvHost;
                stored.portText = QString::number(row.present ? row.srvport : session.SrvPort);
                stored.code = row.present ? row.srvpwd : session.SrvCode;
                // Shown while the attempt goes on: the dialog is disabled, so
                // its fields keep what is shown and need not be read back, and
                // the attempt does not wait for the dialog's first paint.
                // (posted through the application: the dialog's pointer is
                // only read on the GUI thread)
                QMetaObject::invokeMethod(
                    qApp,
                    [self, stored] {
                        if (self)
                            self->ShowConfig(stored.flag, stored.address, stored.portText.toInt(), stored.code);
                    },
                    Qt::QueuedConnection);
            }
            int flag = stored.flag;
            QString address = stored.address, portText = stored.portText, code = stored.code;
            if (!loadStored && !ctx.sync([&] {
                    flag = self->m_ComboBox1->currentIndex();
                    address = self->m_Edit1->text();
                    portText = self->m_Edit2->text();
                    code = self->m_Edit3->text();
                }))
                return; // the dialog went away
            int port = 0;
            if (!ParseServerPort(portText, &port))
                throw std::runtime_error("the port is not a number from 1 to 65535");
            QString host;
            if (flag == 0 || flag == 1) {
                host = address.trimmed();
            } else {
                ctx.syncAlways([&] { EditSession().WanLookupAccount = address; });
                host = GetWanIpOf(address).trimmed();
            }
            // The host goes into the address as it is: refuse whatever could
            // change the address's meaning.
            if (!IsValidServerHost(host))
                throw std::runtime_error(QStringLiteral("not a usable server address: %1").arg(host).toStdString());
            const QString url = ComposeServerUrl(host, port);
            const LinkAnswer answer = SrvLinkSrv(client, url, code);
            // The version numbers change whenever the answer carries them,
            // even with the dialog gone. Posted, not waited for: the GUI
            // thread may be busy painting the dialog for the first time.
            QMetaObject::invokeMethod(
                qApp,
                [answer] {
                    SessionValues &session = EditSession();
                    if (answer.versionsRead >= 1)
                        session.SrvVersion = answer.srvVersion;
                    if (answer.versionsRead >= 2)
                        session.SrvSysDbVer = answer.srvSysDbVer;
                    if (answer.versionsRead >= 3)
                        session.SrvActDbVer = answer.srvActDbVer;
                },
                Qt::QueuedConnection);
            if (answer.outcome == LinkAnswer::Outcome::Refused) {
                refused = true;
                throw std::runtime_error("refused");
            }
            if (answer.outcome != LinkAnswer::Outcome::Accepted)
                throw std::runtime_error(answer.errorText.toStdString());
            if (!writeStoredRow(db, flag, address, port, code, &error))
                throw std::runtime_error(error.toStdString());
            result->url = url;
            result->srvflag = flag;
            result->host = address;
            result->port = port;
            result->code = code;
            result->success = true;
        } catch (const std::exception &e) {
            result->success = false;
            WriteErrorLog(0, -1, -1, QString::fromLatin1(ErrorCodeConnect),
                          refused ? kRefusedLogText : QString::fromStdString(e.what()));
        }
    });
}
