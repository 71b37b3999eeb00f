// The end of the program: the exit question and the orderly exit.
#include "shell/main_window.h"

#include "core/datamodule.h"
#include "core/error_log.h"
#include "core/file_utils.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/update_check.h"
#include "platform/concurrency/worker_thread.h"
#include "shell/login_senders.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>

// Takes the program from a close request to its end. The request is ignored and, once agreed,
// ExitSystem starts a worker that signs out and clears the temporary folder, then runs finishExit
// on the main thread. m_exiting makes further requests do nothing meanwhile; m_exitDone, set in
// finishExit, lets a later close event through.
void TFrm_Main::closeEvent(QCloseEvent *event)
{
    // The window never closes itself: the program ends through ExitSystem.
    if (m_exitDone) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_exiting)
        return;
    LockTM->stop();
    // With an upgrader waiting and not cancelled, the program exits without asking.
    if (!Session().UpgraderPath.isEmpty() && QFile::exists(Session().UpgraderPath) && !Session().UpgradeCancelled) {
        ExitSystem();
        return;
    }
    if (AskYesNo(QStringLiteral("是否确定退出系统？"), this))
        ExitSystem();
    else
        LockTM->start();
}

void TFrm_Main::ExitSystem()
{
    if (m_exiting)
        return;
    m_exiting = true;
    LockTM->stop();
    // The window may be gone by the time a step runs, so each step tests this pointer on the main
    // thread. A step that throws is logged and the next one still runs.
    const QPointer<TFrm_Main> self(this);
    auto user = std::make_shared<HttpClient>(NHP_User);
    concurrency::startWorker(
        WithSessionCopy([self, user] {
            auto onMain = [&self](const std::function<void(TFrm_Main &)> &step) {
                try {
                    concurrency::runOnMainThread([&] {
                        if (self)
                            step(*self);
                    });
                } catch (...) {
                    LogCaughtException("exit step");
                }
            };
            onMain([](TFrm_Main &m) { m.WaitCallback(true, Session().WaitExitText); });
            // Neither a server that cannot be reached nor a file in use may
            // keep the program from ending.
            try {
                SrvSignOut(*user);
            } catch (...) {
                LogCaughtException("sign-out at exit");
            }
            try {
                ClearTmpFolder();
            } catch (...) {
                LogCaughtException("clearing the temporary folder");
            }
            onMain([](TFrm_Main &m) { m.WaitCallback(false, QString()); });
            onMain([](TFrm_Main &m) { m.finishExit(); });
        }),
        QStringLiteral("exit"));
}

void TFrm_Main::finishExit()
{
    try {
        if (Clt_DM1)
            Clt_DM1->CloseLocalConnections();
    } catch (...) {
        LogCaughtException("closing the local databases");
    }
    // Set before TerminateApplication, so that a close event it causes is accepted.
    m_exitDone = true;
    if (TerminateApplication)
        TerminateApplication();
    try {
        RunUpgrader();
    } catch (...) {
        LogCaughtException("starting the upgrader");
    }
    Q_EMIT exited();
}
