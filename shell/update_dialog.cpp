/*
 * Runs the upgrade dialog from the version check to the start of the updater. StartCheck fetches
 * the update information in a worker and ShowCheckResult shows the outcome; a result of 2 leads to
 * StartDownload, by itself in mode 2 and through the button otherwise. RunDownload shares an
 * UpgraderDownload with a second worker, whose progress and result come back as queued steps. A
 * set m_download means a transfer has not ended yet, while the session's UpgradeCancelled decides
 * whether a saved file may still lead to HandOver. The session's UpdateMode has to be set before
 * the dialog is built.
 */
#include "shell/update_dialog.h"

#include "core/error_log.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/update_check.h"
#include "core/worker_road.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/os/shell_open.h"
#include "forms/link_text_view.h"
#include "forms/form_style.h"
#include "shell/main_window.h"
#include "shell/update_download.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString NewVersionFoundText = QStringLiteral("    发现新版本，请您及时升级......");
const QString UpToDateText = QStringLiteral("    当前已经是最新版本！");
const QString CheckFailedText = QStringLiteral("    网络错误或更新文件不存在！");
const QString CheckingText = QStringLiteral("正在检测新版本，请稍候......");

// The main window when there is one (mode 1 owner).
QWidget *mainWindowOf(QWidget *owner)
{
    if (owner)
        return owner->window();
    return Frm_Main;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QString &style = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

} // namespace

// The parent is chosen from the session because m_mode has no value yet while the base class is
// built. Mode 2 takes no parent even if an owner is passed.
TFrm_PC_UpdateVer::TFrm_PC_UpdateVer(QWidget *owner)
    : forms::FormWindow(Session().UpdateMode == 2 ? nullptr : mainWindowOf(owner))
{
    // CustomizeWindowHint with only the title hint leaves out the close box, so the user closes
    // the dialog by button, Esc or Alt+F4.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sizeToMainOnShow = false;
    leastSize = {};
    m_mode = Session().UpdateMode;
    // Starts as cancelled, so leaving the dialog without a download counts as no upgrade;
    // StartDownload clears it.
    EditSession().UpgradeCancelled = 1;
    setObjectName(QStringLiteral("Frm_PC_UpdateVer"));
    setWindowTitle(LangText(QStringLiteral("在线升级")));
    if (m_mode == 2)
        setWindowModality(Qt::ApplicationModal);

    // These settings serve the download: RunDownload assigns this client to the job, while the
    // check passes no client to FetchUpdateInfo.
    NetHttp_UpdateVer.setConnectionTimeout(5000);
    NetHttp_UpdateVer.setResponseTimeout(600000);
    // The update site gets the headers of a page request (language and agent as every client).
    NetHttp_UpdateVer.setHeader("Accept", "text/javascript, text/html, application/xml, text/xml");
    NetHttp_UpdateVer.setHeader("Accept-Charset", "UTF-8;");
    NetHttp_UpdateVer.setHeader("Accept-Encoding", "UTF-8;");
    NetHttp_UpdateVer.setHeader("Content-Type", "text/javascript, text/html, application/xml, text/xml");

    // top panel with the state line
    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    top->setStyleSheet(QStringLiteral("#Panel_Top { background: %1; border-bottom: 1px solid %2; }")
                           .arg(forms::css(forms::colour::PanelBack), forms::css(forms::colour::UpdateTopLine)));
    m_LB_Msg = label(top, "LB_Msg", LangText(NewVersionFoundText), QStringLiteral("font-weight: bold; font-size: 10.5pt;"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(12, 14, 12, 14);
    topLayout->addWidget(m_LB_Msg);

    m_LB_OldVer = label(this, "LB_OldVer", LangText(QStringLiteral("当前版本：")));
    const QString alertStyle = QStringLiteral("color: %1; font-weight: bold;").arg(forms::css(forms::colour::Alert));
    m_LB_NewVer = label(this, "LB_NewVer", LangText(QStringLiteral("最新版本：")), alertStyle);
    m_LB_Title = label(this, "LB_Title", LangText(QStringLiteral("升级内容：")), alertStyle);
    m_LB_Content = new LinkTextView(this);
    m_LB_Content->setObjectName(QStringLiteral("LB_Content"));
    m_LB_Content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_PB_Progress = new QProgressBar(this);
    m_PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
    m_PB_Progress->setRange(0, 100);
    m_PB_Progress->setTextVisible(false);
    m_PB_Progress->setFixedHeight(14);
    m_PB_Progress->hide();
    m_LB_Progress = label(this, "LB_Progress", QString(), QStringLiteral("color: %1;").arg(forms::css(forms::colour::Success)));
    m_LB_Progress->hide();

    m_BitBtn1 = new QPushButton(LangText(QStringLiteral("立即升级(&U)")), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn1->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; } QPushButton:disabled { color: %2; }")
                                 .arg(forms::css(forms::colour::Alert), forms::css(forms::colour::DisabledText)));
    m_BitBtn2 = new QPushButton(LangText(QStringLiteral("取消(&C)")), this);
    m_BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumSize(100, 30);
    }

    m_LB_Ownership = label(this, "LB_Ownership", Session().OwnershipCaption,
                           QStringLiteral("color: %1;").arg(forms::css(forms::colour::Hint)));
    m_LB_Ownership->setCursor(Qt::PointingHandCursor);
    m_LB_OfficialURL = label(this, "LB_OfficialURL", Session().OfficialUrl,
                             QStringLiteral("color: %1; text-decoration: underline;").arg(forms::css(forms::colour::WebLink)));
    m_LB_OfficialURL->setToolTip(LangText(QStringLiteral("点击打开官方网站")));
    m_LB_OfficialURL->setCursor(Qt::PointingHandCursor);
    // Labels send no clicked signal, so their mouse events are caught in eventFilter.
    m_LB_Ownership->installEventFilter(this);
    m_LB_OfficialURL->installEventFilter(this);

    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    progressRow->addWidget(m_PB_Progress, 1);
    progressRow->addWidget(m_LB_Progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_BitBtn1);
    buttons->addWidget(m_BitBtn2);

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_LB_Ownership);
    footer->addStretch(1);
    footer->addWidget(m_LB_OfficialURL);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->setSpacing(6);
    body->addWidget(m_LB_OldVer);
    body->addWidget(m_LB_NewVer);
    body->addSpacing(4);
    body->addWidget(m_LB_Title);
    body->addWidget(m_LB_Content, 1);
    body->addLayout(progressRow);
    body->addLayout(buttons);
    body->addSpacing(2);
    body->addLayout(footer);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(top);
    root->addLayout(body, 1);
    setFixedSize(394, 481);

    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn1Click);
    connect(m_BitBtn2, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn2Click);

    HandOver = [](int mode) {
        if (mode == 2) {
            RunUpgrader();
            return;
        }
        // The main window's exit signs out, cleans up and starts the updater.
        if (Frm_Main)
            Frm_Main->close();
    };
}

TFrm_PC_UpdateVer::~TFrm_PC_UpdateVer()
{
    // A transfer still running stops and saves nothing; its worker keeps the
    // shared state alive until it has returned.
    if (m_download)
        m_download->cancelled = true;
}

void TFrm_PC_UpdateVer::FormShow()
{
    // Centres on the free area of the screen: with 1920 x 1040 available from 0,0 and the fixed
    // size of 394 x 481, 959,519 minus 196,240 puts the corner at 763,279.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    StartCheck();
}

void TFrm_PC_UpdateVer::StartCheck()
{
    if (m_checking || m_download)
        return;
    m_checking = true;
    CheckResult = 0;
    // The dialog can be gone before the worker ends: self then reads as null, and the shared
    // result lives as long as a callback holds it. The address and version number are copied out
    // here, so the worker needs neither the dialog nor the session for them.
    const QPointer<TFrm_PC_UpdateVer> self(this);
    auto result = std::make_shared<UpdateInfo>();
    const QString infoUrl = Session().UpdateInfoUrl;
    const int versionNo = Session().UpdateVersionNo;
    WorkerOptions o;
    o.waitText = LangText(CheckingText);
    o.box = m_mode == 1 ? WaitBoxKind::Shared : WaitBoxKind::Private;
    // The call with busy set is ignored; the one with busy false takes over the worker's result.
    o.onBusy = [self, result](bool busy) {
        if (!self || busy)
            return;
        self->m_checking = false;
        self->CheckResult = ApplyUpdateInfo(*result);
        self->ShowCheckResult();
        if (self->CheckResult == 2 && self->m_mode == 2)
            self->StartDownload();
    };
    RunWorker(this, std::move(o), [result, infoUrl, versionNo](WorkerContext &) {
        try {
            *result = FetchUpdateInfo(infoUrl, versionNo);
        } catch (...) {
            // A failed fetch leaves an empty result, which then goes through ApplyUpdateInfo like
            // any other.
            LogCaughtException("update check");
            *result = UpdateInfo{};
        }
    });
}

// CheckResult drives both the texts and the main button: 0 is a failed check and offers a new one,
// 2 is a newer build and offers the upgrade, and another value means up to date, with the button
// disabled. BitBtn1Click branches on the same value, so caption and action have to be changed
// together.
void TFrm_PC_UpdateVer::ShowCheckResult()
{
    const QString version = QStringLiteral("V") + VersionText(Session().ClientVersion);
    m_LB_OldVer->setText(LangText(QStringLiteral("当前版本：")) + version + QStringLiteral("(Build")
                         + QString::number(Session().ClientBuild) + u')');
    // Reset first, because an earlier round may have left the check caption or a disabled button.
    m_BitBtn1->setText(LangText(QStringLiteral("立即升级(&U)")));
    m_BitBtn1->setEnabled(true);
    if (CheckResult == 0) {
        m_LB_NewVer->setText(LangText(QStringLiteral("最新版本：")) + LangText(QStringLiteral("未知")));
        m_LB_Title->setText(QString::number(Session().ClientBuild) + LangText(QStringLiteral("升级内容：")));
        SetReleaseNotes(m_LB_Content, LangText(QStringLiteral("未知")));
        m_LB_Msg->setText(LangText(CheckFailedText));
        m_BitBtn1->setText(LangText(QStringLiteral("立即检测(&U)")));
        return;
    }
    m_LB_NewVer->setText(LangText(QStringLiteral("最新版本：")) + version + QStringLiteral("(Build") + Session().UpdateTitle
                         + u')');
    m_LB_Title->setText(Session().UpdateTitle + LangText(QStringLiteral("升级内容：")));
    SetReleaseNotes(m_LB_Content, Session().UpdateContent);
    if (CheckResult == 2) {
        m_LB_Msg->setText(LangText(NewVersionFoundText));
    } else {
        m_LB_Msg->setText(LangText(UpToDateText));
        m_BitBtn1->setEnabled(false);
    }
}

// Fills the view, then compares each line of the resulting document with the known heads and bolds
// the start of those that match. The lines are read from the document and not from content, so the
// search below looks for text as the view holds it.
void TFrm_PC_UpdateVer::SetReleaseNotes(QTextBrowser *view, const QString &content)
{
    view->setUpdatesEnabled(false);
    if (auto *links = qobject_cast<LinkTextView *>(view))
        links->setPlainContent(content);
    else
        view->setPlainText(content);
    QTextDocument *doc = view->document();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QStringList lines = doc->toPlainText().split(QChar::ParagraphSeparator).join(u'\n').split(u'\n');
    for (const QString &line : lines) {
        int count = 0;
        if (line == u"增加：" || line == u"优化：" || line == u"修正：" || line == u"未知")
            count = 3;
        else if (line.contains(u"正式版发布！"))
            count = 6;
        if (count == 0 || line.isEmpty())
            continue;
        // The first place of the line's text in the notes gets the mark.
        QTextCursor found = doc->find(line, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
        // A whole-word hit may not touch a letter or digit on either side; when that rules out
        // every place, a plain match will do.
        if (found.isNull())
            found = doc->find(line, 0, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            continue;
        QTextCursor c(doc);
        c.setPosition(found.selectionStart());
        // The end is held to the last valid cursor position. With "未知" alone the document counts 3
        // characters including its closing paragraph mark, so min(0 + 3, 2) stops at 2.
        c.setPosition(std::min(found.selectionStart() + count, doc->characterCount() - 1), QTextCursor::KeepAnchor);
        c.mergeCharFormat(bold);
    }
    QTextCursor start(doc);
    start.movePosition(QTextCursor::Start);
    view->setTextCursor(start);
    view->verticalScrollBar()->setValue(0);
    view->setUpdatesEnabled(true);
}

void TFrm_PC_UpdateVer::BitBtn1Click()
{
    if (m_checking || m_download)
        return;
    if (CheckResult == 2)
        StartDownload();
    else
        StartCheck();
}

// The flag is set before closing, and a running transfer is told to stop through its shared state.
// m_download itself stays set until the worker's result comes back and downloadFinished clears it.
void TFrm_PC_UpdateVer::BitBtn2Click()
{
    EditSession().UpgradeCancelled = 1;
    if (m_download)
        m_download->cancelled = true;
    closeNow();
}

// While m_closing is set, closeEvent and reject neither refuse the close nor record it as a
// cancel. FinishDownload depends on this, as its close must leave UpgradeCancelled at 0.
void TFrm_PC_UpdateVer::closeNow()
{
    m_closing = true;
    done(QDialog::Rejected);
    m_closing = false;
}

// The clock and the flag are set before the worker starts, since ShowProgress reads the one and
// downloadFinished the other.
void TFrm_PC_UpdateVer::StartDownload()
{
    if (m_download)
        return;
    DownloadStartTick.start();
    EditSession().UpgradeCancelled = 0;
    RunDownload();
}

void TFrm_PC_UpdateVer::ShowDownloadState(int state)
{
    if (state == 0) {
        m_LB_Progress->clear();
        m_LB_Progress->show();
        // ShowProgress puts the file size into the range, so a new download goes back to 0 to 100.
        m_PB_Progress->setRange(0, 100);
        m_PB_Progress->setValue(0);
        m_PB_Progress->show();
        m_BitBtn1->setEnabled(false);
        m_BitBtn1->setText(LangText(QStringLiteral("正在下载(&U)")));
        return;
    }
    m_LB_Progress->clear();
    m_LB_Progress->hide();
    m_PB_Progress->hide();
    m_BitBtn1->setText(LangText(QStringLiteral("开始升级(&U)")));
}

// Everything the transfer needs is put into one object held by both dialog and worker, so the
// worker can finish even if the dialog is destroyed.
void TFrm_PC_UpdateVer::RunDownload()
{
    auto d = std::make_shared<UpgraderDownload>();
    d->client = NetHttp_UpdateVer;
    d->exeUrl = Session().UpdateExeUrl;
    d->signatureUrl = UpgraderSignatureUrl();
    d->exePath = Session().UpgraderPath;
    d->signaturePath = UpgraderSignaturePath();
    d->publicKey = Session().UpdatePublicKey;
    m_download = d;
    ShowDownloadState(0);

    const QPointer<TFrm_PC_UpdateVer> self(this);
    concurrency::startWorker(
        WithSessionCopy([d, self] {
            // Progress goes to the window through queued steps; a window that
            // is gone by then is simply not shown anything.
            auto progress = [d, self](qint64 received, qint64 total) {
                // Tested here to save the queueing and again in the queued step, because a cancel
                // can come while that step is waiting.
                if (d->cancelled)
                    return;
                // qApp receives the steps because the dialog may be gone by then; self is tested
                // in the application's thread, where the dialog lives, and not in the worker.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, received, total] {
                        if (self && self->m_download && !self->m_download->cancelled)
                            self->ShowProgress(received, total);
                    },
                    Qt::QueuedConnection);
            };
            DownloadResult result;
            // An exception becomes a Failed result, so the final step is still queued and
            // m_download gets cleared.
            try {
                result = DownloadUpgrader(*d, progress);
            } catch (const std::exception &e) {
                result.outcome = DownloadOutcome::Failed;
                result.message = UpdateNetworkErrorText + QString::fromLocal8Bit(e.what());
            } catch (...) {
                LogCaughtException("upgrader download");
                result.outcome = DownloadOutcome::Failed;
                result.message = UpdateNetworkErrorText;
            }
            QMetaObject::invokeMethod(
                qApp,
                [self, d, result] {
                    if (!self || self->m_download != d)
                        return;
                    self->downloadFinished(result);
                },
                Qt::QueuedConnection);
        }),
        QStringLiteral("upgrader download"));
}

// The job's cancel flag is read before reset() lets go of it. m_download is cleared before a
// message appears, so closeEvent and reject no longer refuse to close. A cancelled run shows no
// message and hands nothing over, but downloadEnded is sent either way.
void TFrm_PC_UpdateVer::downloadFinished(const DownloadResult &result)
{
    const bool cancelled = m_download->cancelled || Session().UpgradeCancelled;
    m_download.reset();
    if (!cancelled) {
        ShowDownloadState(1);
        if (result.outcome == DownloadOutcome::Saved)
            FinishDownload();
        else if (!result.message.isEmpty())
            ShowErrorMsg(result.message);
    }
    Q_EMIT downloadEnded();
}

void TFrm_PC_UpdateVer::ShowProgress(qint64 received, qint64 total)
{
    m_LB_Progress->setText(DownloadProgressText(received, total, DownloadStartTick.isValid() ? DownloadStartTick.elapsed() : 0));
    // Without a known size only the text moves on and the bar keeps its state.
    if (total <= 0)
        return;
    // Files beyond the bar's integer range count in KiB.
    const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
    // A file of 3 GiB (3221225472 bytes) exceeds the int limit of 2147483647 and gives a range of
    // 3145728. Range and value need the same shift, and received is capped at total so that the
    // value stays within the range.
    m_PB_Progress->setRange(0, int(total >> shift));
    m_PB_Progress->setValue(int(std::min(received, total) >> shift));
}

// The dialog closes before the hand-over, because in mode 1 that closes the main window. HandOver
// is tested first, since calling an empty function object throws.
void TFrm_PC_UpdateVer::FinishDownload()
{
    if (Session().UpgradeCancelled)
        return;
    closeNow();
    if (HandOver)
        HandOver(m_mode);
}

void TFrm_PC_UpdateVer::closeEvent(QCloseEvent *event)
{
    // Alt+F4 while a download runs is swallowed; "取消(&C)" stops it.
    if (!m_closing && !Session().UpgradeCancelled && m_download) {
        event->ignore();
        return;
    }
    // Closed by the user after a failed download: nothing may start later.
    if (!m_closing)
        EditSession().UpgradeCancelled = 1;
    forms::FormWindow::closeEvent(event);
}

// QDialog sends Esc straight to reject without a close event, so the rule of closeEvent is
// repeated here: no way out during a running download, and otherwise a cancel is recorded.
void TFrm_PC_UpdateVer::reject()
{
    if (!m_closing && !Session().UpgradeCancelled && m_download)
        return;
    if (!m_closing)
        EditSession().UpgradeCancelled = 1;
    forms::FormWindow::reject();
}

// Acts on the release of the left button. Returning true ends the handling of that event, and
// whatever is not a click on the two labels goes on to the base class.
bool TFrm_PC_UpdateVer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_LB_Ownership) {
            ShowMsg(Session().OwnershipNotice);
            return true;
        }
        if (watched == m_LB_OfficialURL) {
            const QString url = Session().OfficialUrl.trimmed();
            if (!url.isEmpty() && !OpenWebAddress(url))
                ShowErrorMsg(QStringLiteral("无法打开官方网站：") + url);
            return true;
        }
    }
    return forms::FormWindow::eventFilter(watched, event);
}
