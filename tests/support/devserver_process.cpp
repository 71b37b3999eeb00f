/*
 * Runs the server binary as a child process and learns its port and demonstration sign-ins from
 * what it prints. start() collects output until the listening line appears and then reads the
 * sign-ins from the same text. stop() asks the process to end, kills it if it stays, and keeps its
 * last output.
 */
#include "tests/support/devserver_process.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>

DevserverProcess::~DevserverProcess()
{
    stop();
}

bool DevserverProcess::start(const QString &binary, const QStringList &extraArgs, int timeoutMs)
{
    if (!m_dir.isValid())
        return false;
    m_process.setProgram(binary);
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
                                       QStringLiteral("--db"), dbPath()}
                           + extraArgs);
    // Merges both output streams, so the lines are found whichever one the server uses.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_output = m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    // the sign-ins come before the listening line
    static const QRegularExpression login(QStringLiteral("demo sign-in: (\\S+) / ([^\\s（]*)"));
    QElapsedTimer t;
    t.start();
    // Ends when the port is known, the time is up or the process has exited; in the last two cases
    // the port stays 0 and start() returns false.
    while (m_port == 0 && t.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process.readAll());
        const auto m = listening.match(m_output);
        if (m.hasMatch())
            m_port = m.captured(1).toInt();
    }
    auto it = login.globalMatch(m_output);
    while (it.hasNext()) {
        const auto m = it.next();
        m_passwords.insert(m.captured(1), m.captured(2));
    }
    return m_port > 0;
}

void DevserverProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Waits for a killed process too, before the rest of its output is read.
    m_process.waitForFinished(5000);
    m_output += QString::fromUtf8(m_process.readAll());
    // DEVSERVER_ECHO=1 shows what the server said (its refusals) when a test fails
    if (qEnvironmentVariableIsSet("DEVSERVER_ECHO"))
        qInfo().noquote() << m_output;
}
