// The start-up road of the client.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/client_identity.h"
#include "core/wait_box.h"
#include "app/install_windows.h"
#include "forms/form_style.h"
#include "platform/os/font_warmup.h"
#include "platform/os/heap_policy.h"
#include "shell/conn_config_dialog.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    SetLargeBlockPolicy();
    // Beside the connection to the display, which takes about as long.
    FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    fontConfig.wait();
    QCoreApplication::setApplicationName(QStringLiteral("contract-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral("7.1.0.1"));
    forms::applyClientFont();

    // Every window the ribbon and the start page open registers itself here.
    InstallClientWindows();

    try {
        if (RunStartupSteps(QCoreApplication::arguments()) != StartupResult::Ready)
            return 0;

        // The connection dialog stands alone on the task bar and connects at once.
        {
            TFrm_Clt_ConCfg conCfg(nullptr);
            conCfg.ConfigMode = 0;
            conCfg.exec();
        }
        // Only a server of this very build is signed in to.
        if (Session().ConnectOk && CheckServerBuild()) {
            SetClientIdentity();
            {
                TFrm_Clt_LoginUser login(nullptr);
                login.LoginMode = 1;
                login.exec();
            }
            if (Session().LoginOk) {
                std::unique_ptr<TFrm_Main> mainWindow(new TFrm_Main);
                Frm_Main = mainWindow.get();
                std::unique_ptr<TFrm_WaitLoading1> waitBox(new TFrm_WaitLoading1);
                Frm_WaitLoading1 = waitBox.get();
                // Maximised, as designed; laid out before it first appears.
                // The whole work area first: without a window manager a
                // maximised state alone leaves the small default size.
                mainWindow->ensurePolished();
                if (QScreen *screen = QGuiApplication::primaryScreen())
                    mainWindow->setGeometry(screen->availableGeometry());
                mainWindow->showMaximized();
                app.exec();
                Frm_WaitLoading1 = nullptr;
                Frm_Main = nullptr;
            }
        }

        if (Clt_DM1)
            Clt_DM1->CloseLocalConnections();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, Session().ApplicationTitle, QString::fromUtf8(e.what()));
    }
    return 0;
}
