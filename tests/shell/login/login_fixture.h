#pragma once
// What the sign-in tests share: a temporary program folder with the
// connection database, captured messages, a private key folder for stored
// secrets, and the session values put back afterwards.
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/localdb/localdb.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/temp_app_dir.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>
#include <QStandardPaths>
#include <QStringDecoder>

#include <memory>

struct LoginFixture {
    SessionSnapshot session;
    TempAppDir app;
    ScopedMessageCapture messages;

    LoginFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        EditSession().LocalDbPassword.clear();
        LocalDb db;
        if (db.open(app.filePath(QStringLiteral("cltconcfg.mdb")), QString(), LocalDb::OpenMode::Create))
            db.execScript(QStringLiteral("create table srvcfg (srvflag integer, srvname text, srvport integer, srvpwd text)"));
        if (Session().WaitConnectText.isEmpty())
            EditSession().WaitConnectText = QStringLiteral("正在连接服务器，请稍候......");
        if (Session().WaitSavingText.isEmpty())
            EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
    }

    // The stored connection rows, as they are in the file.
    QList<QVariantList> srvcfgRows()
    {
        LocalDb db;
        if (!db.open(app.filePath(QStringLiteral("cltconcfg.mdb")), QString()))
            return {};
        const auto rows = db.query(QStringLiteral("select srvflag, srvname, srvport, srvpwd from srvcfg order by rowid"));
        return rows ? rows->rows : QList<QVariantList>{};
    }
    void storeRow(int flag, const QString &name, int port, const QString &pwd)
    {
        LocalDb db;
        db.open(app.filePath(QStringLiteral("cltconcfg.mdb")), QString());
        db.exec(QStringLiteral("insert into srvcfg values (?, ?, ?, ?)"), {flag, name, port, pwd});
    }

    // Today's error log, decoded.
    QString errorLog() const
    {
        QFile f(app.filePath(QStringLiteral("ErrorLog/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                             + QStringLiteral(".txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder dec(QStringDecoder::Utf16LE);
        QString text = dec(f.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }

    QString configIni() const
    {
        QFile f(app.filePath(QStringLiteral("config.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeConfigIni(const QString &text)
    {
        QFile f(app.filePath(QStringLiteral("config.ini")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    }
};

// A left-button drag on w from one local point to another, as the window
// system delivers it (press, moves with the button held, release).
inline void DragOn(QWidget *w, QPoint from, QPoint to)
{
    // Screen points fixed before the first event: the window may move.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    auto send = [w, origin](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const QPoint local = at + origin - w->mapToGlobal(QPoint(0, 0));
        QMouseEvent e(type, QPointF(local), QPointF(at + origin), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}
