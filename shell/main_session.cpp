// Session start of the main window: account settings, caption and status
// bar, idle lock, and at the first start the default dictionary values and
// the start page.
#include "platform/widgets/style_colours.h"
#include "shell/main_window.h"

#include "core/account_settings.h"
#include "core/default_dict_values.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/startup.h"
#include "platform/concurrency/worker_thread.h"
#include "shell/lunar_calendar.h"

#include <QDate>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {

std::function<QWidget *(QWidget *)> &startPageFactory()
{
    static std::function<QWidget *(QWidget *)> f;
    return f;
}

// Runs a step on the main thread while the window is there.
void onMain(const QPointer<TFrm_Main> &window, const std::function<void(TFrm_Main &)> &step)
{
    concurrency::runOnMainThread([&] {
        if (window)
            step(*window);
    });
}

} // namespace

void TFrm_Main::SetStartPageFactory(std::function<QWidget *(QWidget *owner)> create)
{
    startPageFactory() = std::move(create);
}

void TFrm_Main::StartSession()
{
    runSessionStart(ReloginFlag == 0);
}

void TFrm_Main::RestartSession()
{
    runSessionStart(false);
}

void TFrm_Main::runSessionStart(bool first)
{
    if (m_sessionRunning || m_exiting)
        return;
    m_sessionRunning = true;
    const QPointer<TFrm_Main> self(this);
    // The worker keeps its own clients: the window may go while it runs.
    auto sysSet = std::make_shared<HttpClient>(NHP_SysSet);
    auto dict = std::make_shared<HttpClient>(NHP_DefaultData);
    concurrency::startWorker(
        WithSessionCopy([self, first, sysSet, dict] {
            try {
                onMain(self, [](TFrm_Main &m) { m.WaitCallback(true, Session().WaitLoadingText); });
                // A value that is not a whole number falls back to its default;
                // the start goes on, so the idle lock is always switched on.
                LoadAccountSettingsFromServer(*sysSet);
                onMain(self, [](TFrm_Main &m) { m.ShowSessionInfo(); });
                if (first) {
                    ReadDefaultDictValues(*dict);
                    onMain(self, [](TFrm_Main &m) { m.OpenStartPage(); });
                } else {
                    onMain(self, [](TFrm_Main &m) { Q_EMIT m.sessionRestarted(); });
                }
            } catch (...) {
                LogCaughtException("session start");
            }
            try {
                onMain(self, [](TFrm_Main &m) {
                    m.WaitCallback(false, QString());
                    m.m_sessionRunning = false;
                    Q_EMIT m.sessionStarted();
                });
            } catch (...) {
                LogCaughtException("session start");
            }
        }),
        QStringLiteral("session start"));
}

void TFrm_Main::LoadAccountSettings()
{
    LoadAccountSettingsFromServer(NHP_SysSet);
}

void TFrm_Main::LoadDefaultDictValues()
{
    ReadDefaultDictValues(NHP_DefaultData);
}

QString TFrm_Main::SessionCaption()
{
    if (CfgSoftName.trimmed().isEmpty())
        return Session().ProductTitle + VersionText(Session().ClientVersion);
    return CfgSoftName;
}

QString TFrm_Main::TodayPanelText(const QDate &today)
{
    return QStringLiteral("今天是：") + today.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + WeekdayText(today) +
           u' ' + LunarDateText(today);
}

void TFrm_Main::ShowSessionInfo()
{
    setWindowTitle(SessionCaption());
    StatusPanels[1]->setText(QStringLiteral("安装目录：") + Session().AppPath);
    StatusPanels[2]->setText(TodayPanelText(QDate::currentDate()));
    StatusPanels[3]->setText(Session().AccountName);
    StatusPanels[4]->setText(Session().OpName + u'(' + Session().OpRightName + u')');
    for (int i = 1; i <= 4; ++i)
        StatusPanels[i]->setToolTip(StatusPanels[i]->text());
    LockTM->start();
}

void TFrm_Main::OpenStartPage()
{
    if (ActivateChild(StartPageCaption))
        return;
    const auto &factory = startPageFactory();
    OpenDocument(StartPageCaption, nullptr, [&factory](QWidget *owner) -> QWidget * {
        if (factory)
            return factory(owner);
        // Until the start page is part of the client the tab holds an empty window.
        auto *w = new QWidget(owner);
        w->setObjectName(QStringLiteral("EmptyStartPage"));
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QColor(style::colour::EmptyStartPage));
        w->setPalette(pal);
        return w;
    });
    if (QMdiSubWindow *sub = findDocument(StartPageCaption))
        keepOpen(sub);
}
