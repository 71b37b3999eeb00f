#pragma once
// What the start page and reminder tests share: a temporary program folder
// with the layout and print-style databases made from the seed files, the
// session values put back afterwards, and captured messages.
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "tests/support/screenshot.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The account settings a test loads go back to their defaults afterwards.
struct AccountSettingsReset {
    ~AccountSettingsReset() { ResetAccountSettings(); }
};

// Runs the seed files into a new local database.
inline bool makeLocalDb(const QString &path, const QStringList &seeds)
{
    LocalDb db;
    if (!db.open(path, QString(), LocalDb::OpenMode::Create))
        return false;
    for (const QString &s : seeds) {
        QFile f(SeedFolder() + u'/' + s);
        if (!f.open(QIODevice::ReadOnly) || !db.execScript(QString::fromUtf8(f.readAll())))
            return false;
    }
    return true;
}

struct StartFixture {
    AccountSettingsReset accountSettings;
    SessionSnapshot session;
    TempAppDir app;
    ScopedMessageCapture messages;

    explicit StartFixture(bool defaultAnswer = false) : messages(defaultAnswer)
    {
        EditSession().LocalDbPassword.clear();
        QStringList grid{QStringLiteral("cltgridcfg.sql")};
        for (const QString &f : QDir(SeedFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            if (f != u"cltgridcfg.sql" && f != u"cltconcfg.sql" && f != u"cltprintcfg.sql")
                grid << f;
        QVERIFY(makeLocalDb(app.filePath(QStringLiteral("cltgridcfg.mdb")), grid));
        QVERIFY(makeLocalDb(app.filePath(QStringLiteral("cltprintcfg.mdb")), {QStringLiteral("cltprintcfg.sql")}));
        QDir(app.path()).mkpath(QStringLiteral("Navigator"));
        if (Session().WaitLoadingText.isEmpty())
            EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
        if (Session().WaitGridCfgText.isEmpty())
            EditSession().WaitGridCfgText = QStringLiteral("正在配置表格，请稍候......");
        setOperator(QStringLiteral("系统管理员权限"), QString());
        EditSession().AccountId = 1;
        EditSession().OpId = 1;
        EditSession().OpName = QStringLiteral("admin");
    }
    ~StartFixture() { concurrency::waitForWorkers(20000); }

    static void setOperator(const QString &role, const QString &rights)
    {
        EditSession().OpRightName = role;
        EditSession().OpRightDetail = rights;
    }
};

// A one-row table of whole numbers.
inline MemTable intRow(const QList<QPair<QString, qint64>> &fields)
{
    MemTable t;
    std::vector<ColumnDef> cols;
    for (const auto &f : fields)
        cols.emplace_back(f.first, FieldType::Int32);
    t.setColumns(cols);
    t.append();
    for (const auto &f : fields)
        t.field(f.first).setInteger(f.second);
    t.post();
    t.mergeChangeLog();
    return t;
}
