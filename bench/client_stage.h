#pragma once
// The real staged client run by a bench: a program folder of its own (the
// staged local databases and config.ini, the stored server pointed at the
// stand-in server, the administrator's sign-in remembered), the program
// started with "--app-dir" on it, the probe library preloaded.
#include "platform/localdb/localdb.h"
#include "tests/support/devserver_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

class ClientStage {
public:
    // Copies the staged folder's files (not the programs) and points them at `srv`.
    bool prepare(const QString &stageDir, const DevserverProcess &srv, QString *why)
    {
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary folder"));
        m_program = stageDir + QStringLiteral("/contract-client");
        if (!copyFiles(stageDir, m_dir.path()))
            return fail(why, QStringLiteral("cannot copy the staged folder"));
        LocalDb db;
        if (!db.open(m_dir.filePath(QStringLiteral("cltconcfg.mdb")), QString())
            || !db.exec(QStringLiteral("update srvcfg set srvflag=0, srvname='127.0.0.1', srvport=?, srvpwd=''"),
                        {srv.port()}))
            return fail(why, QStringLiteral("cannot point cltconcfg.mdb at the server"));
        // the remembered sign-in: account set 1, operator 1 (admin); an old
        // plain password is taken as it is
        QFile ini(m_dir.filePath(QStringLiteral("config.ini")));
        if (!ini.open(QIODevice::Append))
            return fail(why, QStringLiteral("cannot write config.ini"));
        ini.write(QStringLiteral("\ndbid=1\ndbname=演示账套\nmyid=1\nmyname=admin\nmypwd=%1\n")
                      .arg(srv.password(QStringLiteral("admin")))
                      .toUtf8());
        return true;
    }

    // The client as a process, not started: probe `mode` (see client_probe.cpp).
    void setUp(QProcess &p, const QString &probeLibrary, const QString &mode) const
    {
        p.setProgram(m_program);
        p.setArguments({QStringLiteral("--app-dir"), m_dir.path()});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), probeLibrary);
        env.insert(QStringLiteral("CLIENT_PROBE"), mode);
        // the web engine's own sandbox does not run as root
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
    }

    QString path() const { return m_dir.path(); }

private:
    // Files and folders below `from`, not the programs and modules.
    static bool copyFiles(const QString &from, const QString &to)
    {
        const QDir src(from);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString target = to + u'/' + fi.fileName();
            if (fi.isDir()) {
                if (!QDir().mkpath(target) || !copyFiles(fi.filePath(), target))
                    return false;
            } else if (!fi.isExecutable() && !QFile::copy(fi.filePath(), target)) {
                return false;
            }
        }
        return true;
    }

    static bool fail(QString *why, const QString &text)
    {
        if (why)
            *why = text;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_program;
};
