// The start-up road of the client.
#include <QApplication>
#include <QMessageBox>

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"

#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("contract-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral("7.1.0.1"));

    try {
        if (RunStartupSteps(QCoreApplication::arguments()) != StartupResult::Ready)
            return 0;

        // The connection dialog, the build comparison (CheckServerBuild), the
        // sign-in dialog and the main window come with the shell; until then
        // start-up ends here.
        ShowMsg(QStringLiteral("连接服务器窗口尚未提供，客户端无法继续启动，程序将退出！"));

        if (Clt_DM1)
            Clt_DM1->CloseLocalConnections();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, ApplicationTitle, QString::fromUtf8(e.what()));
    }
    return 0;
}
