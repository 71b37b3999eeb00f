/*
 * Loads the start page's data on a worker, builds the page from it and turns clicks on the page
 * into commands. LoadPage fetches notices, print styles and reminder counts, puts them into the
 * window in one step and lets BuildNavigatorPage write the page and send the view to it. Clicks
 * return through acceptNavigation, which refuses the link and queues CppWebBrowser1BeforeNavigate2
 * with its name. m_loads and m_reloadDue merge reloads asked for during a load into a single later
 * one. The notice reader is shared by all windows of this class, behind a mutex.
 */
#include "shell/welcome_page.h"

#include "core/data_changes.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/widgets/style_colours.h"
#include "platform/widgets/wait_spinner.h"
#include "shell/main_window.h"
#include "shell/navigator_page.h"
#include "printing/print_style_sync.h"
#include "shell/warn_list.h"
#include "shell/welcome_senders.h"

#include "platform/webview/web_view.h"

#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QMutex g_readerMutex;
TFrm_XT_Welcome::NoticeReader g_noticeReader;

TFrm_XT_Welcome::NoticeReader noticeReader()
{
    // The reader is copied out under the lock and run by the caller without it, so a reader that
    // calls SetNoticeReader itself cannot deadlock.
    QMutexLocker lock(&g_readerMutex);
    return g_noticeReader;
}

} // namespace

bool TFrm_XT_Welcome::acceptNavigation(const QUrl &url, bool isMainFrame)
{
    const NavigatorDecision d = DecideNavigatorNavigation(url, m_pageFolder);
    if (!d.linkName.isEmpty() && isMainFrame) {
        // Acted on after the refusal: a modal window must not run inside
        // the view's navigation callback.
        const QString name = d.linkName;
        // With this window as the timer's context, the queued call is dropped if the window is
        // destroyed before the event loop reaches it.
        QTimer::singleShot(0, this, [this, name] { CppWebBrowser1BeforeNavigate2(name); });
    }
    // A subframe is refused even where the decision accepts its address.
    return d.accept && isMainFrame;
}

void TFrm_XT_Welcome::SetNoticeReader(NoticeReader reader)
{
    QMutexLocker lock(&g_readerMutex);
    g_noticeReader = std::move(reader);
}

TFrm_XT_Welcome::TFrm_XT_Welcome(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("Frm_XT_Welcome"));
    setWindowTitle(StartPageCaption);
    // No minimum of its own: tiled beside other documents it must fit its share.
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        resize(Session().MainClientWidth, Session().MainClientHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The web engine is loaded here, the first time the page is shown.
    WebViewOptions options;
    options.objectName = QStringLiteral("CppWebBrowser1");
    options.localContentCanAccessFileUrls = true;
    options.background = QColor(style::colour::WelcomeBack);
    // Set before the view is created, because acceptNavigation judges addresses against this
    // folder.
    m_pageFolder = NavigatorFolder();
    QString error;
    CppWebBrowser1 = CreateWebView(this, options, &error);
    if (CppWebBrowser1) {
        CppWebBrowser1->acceptNavigation = [this](const QUrl &url, bool isMainFrame) {
            return acceptNavigation(url, isMainFrame);
        };
        CppWebBrowser1->loadFinished = [this](bool ok) { Q_EMIT pageLoaded(ok); };
        layout->addWidget(CppWebBrowser1->widget());
    } else {
        EngineMissing = new QLabel(QStringLiteral("无法显示导航页面：%1").arg(error), this);
        EngineMissing->setObjectName(QStringLiteral("EngineMissing"));
        EngineMissing->setAlignment(Qt::AlignCenter);
        EngineMissing->setWordWrap(true);
        layout->addWidget(EngineMissing);
    }

    AID_Tree = new WaitSpinner(this);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setColor(QColor(style::colour::WelcomeSpinner));
    AID_Tree->setFixedSize(32, 32);
    // Kept out of the layout, so the spinner lies over the corner of the page and takes no room
    // from the view.
    AID_Tree->move(10, 10);
    AID_Tree->hide();

    // Fetched once; each build starts from this template, so a filled page never becomes the input
    // of the next.
    Memo_Sample = NavigatorTemplate();
    // a save of this client that moves a reminder count shows at once
    connect(&DataChanges::instance(), &DataChanges::tableWritten, this, [this](const QString &table) {
        // Goes through ReloadPage, so several writes during a load cost one more load and not one
        // each.
        if (ReminderCountsDependOn(table))
            ReloadPage();
    });
    LoadPage();
}

TFrm_XT_Welcome::~TFrm_XT_Welcome()
{
    // The view goes first: its callbacks reach into this window.
    if (CppWebBrowser1)
        delete CppWebBrowser1->widget();
    CppWebBrowser1 = nullptr;
}

QString TFrm_XT_Welcome::pageFilePath() const
{
    return QDir(NavigatorFolder()).filePath(NavigatorPageFileName);
}

void TFrm_XT_Welcome::LoadPage()
{
    // Counted before the worker starts, so isLoading and ReloadPage know of the load at once;
    // onBusy(false) counts it down again.
    ++m_loads;
    // The callbacks may outlive the window. The QPointer turns null when the window is destroyed,
    // so each callback tests it before touching a member.
    const QPointer<TFrm_XT_Welcome> self(this);
    WorkerOptions o;
    o.box = WaitBoxKind::None;
    o.disableWindow = false;
    o.focusWindowAfter = false;
    o.onBusy = [self](bool busy) {
        if (!self)
            return;
        if (busy) {
            self->AID_Tree->raise();
            self->AID_Tree->show();
            self->AID_Tree->start();
            return;
        }
        self->AID_Tree->stop();
        self->AID_Tree->hide();
        --self->m_loads;
        Q_EMIT self->loadEnded();
        if (self->m_reloadDue && self->m_loads == 0) {
            // Cleared before the new load begins, so a change that arrives during that load can
            // set it again.
            self->m_reloadDue = false;
            self->LoadPage();
        }
    };
    // The worker keeps copies of the clients: the window may close meanwhile.
    auto callboard = std::make_shared<HttpClient>(NHP_Callboard);
    auto print = std::make_shared<HttpClient>(NHP_Print);
    auto warn = std::make_shared<HttpClient>(NHP_Warn);
    RunWorker(this, o, [self, callboard, print, warn](WorkerContext &ctx) {
        MemTable notices;
        MemTable list;
        MemTable counts;
        // A request that fails does not hold up the others; the page is built from whatever
        // arrived.
        LoadCallboard(notices, *callboard);
        const int toUpdate = SrvPrintWarn(list, *print);
        SrvWarn(counts, *warn);
        ctx.sync([&] {
            if (!self)
                return;
            // Tables and count are replaced together right before the page is built, so the
            // notices, counts and print list on it come from the same load.
            self->FDM_Callboard = std::move(notices);
            self->FDM_Print = std::move(list);
            self->FDM_Warn = std::move(counts);
            self->PrintStyleCount = toUpdate;
            self->BuildNavigatorPage();
        });
    });
}

void TFrm_XT_Welcome::ReloadPage()
{
    // Three saves during one load set the flag three times, yet only one further load follows when
    // m_loads is back at 0.
    if (m_loads > 0) {
        m_reloadDue = true;
        return;
    }
    LoadPage();
}

bool TFrm_XT_Welcome::BuildNavigatorPage()
{
    // Counts that did not arrive read as 0: the page is shown all the same.
    const QString html = BuildNavigatorHtml(Memo_Sample, FDM_Callboard, FDM_Warn, PrintStyleCount);
    Memo_index = html;
    if (!WriteNavigatorFiles(NavigatorFolder(), html))
        return false;
    // Renewed before load(), so the new page is judged against the folder it was just written to.
    m_pageFolder = NavigatorFolder();
    if (CppWebBrowser1)
        CppWebBrowser1->load(QUrl::fromLocalFile(pageFilePath()));
    Q_EMIT pageBuilt();
    return true;
}

void TFrm_XT_Welcome::runMainCommand(const QString &handler)
{
    // The hook comes first, then the nearest TFrm_Main among the parents, then the global
    // Frm_Main. With none of them the command is dropped without a message.
    if (RunMainCommand) {
        RunMainCommand(handler);
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<TFrm_Main *>(w)) {
            main->RunCommand(handler);
            return;
        }
    }
    if (Frm_Main)
        Frm_Main->RunCommand(handler);
}

// Tries the kinds of link in turn and stops at the first that fits; a name that fits none does
// nothing.
void TFrm_XT_Welcome::CppWebBrowser1BeforeNavigate2(const QString &linkName)
{
    for (const NavigatorIconLink &l : NavigatorIconLinks()) {
        if (l.linkName == linkName) {
            runMainCommand(l.handler);
            return;
        }
    }
    if (linkName.contains(NavigatorNoticeLinkPrefix)) {
        bool ok = false;
        // toInt fails on empty text, on other characters and on overflow; together with the test
        // for id <= 0 this means the reader only gets positive ids.
        const int id = linkName.mid(NavigatorNoticeLinkPrefix.size()).toInt(&ok);
        if (!ok || id <= 0)
            return;
        // One copy serves both the test and the call, so a change of reader in between cannot
        // leave an empty function to be called.
        if (const NoticeReader reader = noticeReader())
            reader(this, id);
        else
            ShowMsg(QStringLiteral("内部公告窗口尚未提供！"));
        return;
    }
    if (linkName == NavigatorPrintStyleLink) {
        // With a count of 0 the click does not even bring up the question.
        if (PrintStyleCount > 0 && AskYesNo(QStringLiteral("是否确定同步打印样式？"), this))
            StartPrintSync();
        return;
    }
    for (const NavigatorWarnLink &l : NavigatorWarnLinks()) {
        if (l.linkName != linkName)
            continue;
        if (HasRight(l.right))
            ShowWarnList(l.kind);
        else
            ShowMsg(RightDenialText(NavigatorDenialMenuPath + l.pathWord, QStringLiteral("浏览")));
        return;
    }
}

void TFrm_XT_Welcome::StartPrintSync()
{
    const QPointer<TFrm_XT_Welcome> self(this);
    // The worker gets its own objects, since the window may close or a load may replace FDM_Print
    // while the sync runs.
    auto list = std::make_shared<MemTable>(FDM_Print);
    auto client = std::make_shared<HttpClient>(NHP_Print);
    RunWorker(this, QStringLiteral("正在同步打印样式，请稍候......"), [self, list, client](WorkerContext &ctx) {
        QString result = SyncPrintCfg(false, *list, *client);
        // An empty result means success, and only then is the page loaded again to renew the
        // count; an error text is passed on as it is.
        if (result.isEmpty()) {
            result = QStringLiteral("同步成功！");
            ctx.sync([self] {
                if (self)
                    self->LoadPage();
            });
        }
        ctx.setMessage(result);
    });
}

void TFrm_XT_Welcome::ShowWarnList(int kind)
{
    // The hook replaces the dialog entirely. Without it exec() returns only once the list is
    // closed, so the dialog can live on the stack.
    if (OpenWarnList) {
        OpenWarnList(kind);
        return;
    }
    TFrm_XT_WarnList1 list(this);
    list.ReminderKind = kind;
    list.exec();
}
