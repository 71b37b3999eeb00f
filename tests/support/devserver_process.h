#pragma once
// The stand-in server as a child process of a test: a new demonstration
// database in its own temporary folder, a free port, and the sign-ins the
// server printed. The process ends with the object.
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DevserverProcess {
public:
    DevserverProcess() = default;
    ~DevserverProcess();
    DevserverProcess(const DevserverProcess &) = delete;
    DevserverProcess &operator=(const DevserverProcess &) = delete;

    // Starts `binary` with "--port 0 --demo" on a new database (plus
    // `extraArgs`) and waits until it listens. False when it did not; the
    // output so far is in output().
    bool start(const QString &binary, const QStringList &extraArgs = {}, int timeoutMs = 30000);
    void stop();

    int port() const { return m_port; }
    QString dbPath() const { return m_dir.filePath(QStringLiteral("demo.db")); }
    // The demonstration password of a sign-in name ("admin", "张伟", ...).
    QString password(const QString &name) const { return m_passwords.value(name); }
    QString output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QHash<QString, QString> m_passwords;
    QString m_output;
};
