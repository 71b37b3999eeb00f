#pragma once
// What the settings and update tests share: a temporary program folder, the
// session and update values put back afterwards, captured messages, and the
// wait texts the dialogs show.
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/data/memtable.h"
#include "tests/support/session_snapshot.h"
#include "tests/support/temp_app_dir.h"

#include <QString>
#include <QTest>

// The account settings a test loads go back to their defaults afterwards.
struct AccountSettingsReset {
    ~AccountSettingsReset() { ResetAccountSettings(); }
};

struct SettingsFixture {
    AccountSettingsReset accountSettings;
    SessionSnapshot session;
    TempAppDir app;
    ScopedMessageCapture messages;

    SettingsFixture()
    {
        if (Session().WaitLoadingText.isEmpty())
            EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
        if (Session().WaitSavingText.isEmpty())
            EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
        EditSession().AccountId = 1;
        EditSession().OpId = 1;
        EditSession().OpName = QStringLiteral("admin");
    }
    ~SettingsFixture() { concurrency::waitForWorkers(30000); }
};

// A table of text columns (and Int32 columns named in intColumns), its rows
// stored as loaded: no pending changes.
inline MemTable loadedTable(const QStringList &columns, const QList<QVariantList> &rows,
                            const QStringList &intColumns = {}, const QStringList &boolColumns = {})
{
    MemTable t;
    std::vector<ColumnDef> cols;
    for (const QString &c : columns) {
        FieldType type = FieldType::WideString;
        if (intColumns.contains(c))
            type = FieldType::Int32;
        else if (boolColumns.contains(c))
            type = FieldType::Boolean;
        cols.emplace_back(c, type, type == FieldType::WideString ? 100 : 0);
    }
    t.setColumns(cols);
    for (const QVariantList &r : rows) {
        t.append();
        for (int i = 0; i < columns.size() && i < r.size(); ++i)
            if (!r[i].isNull())
                t.field(columns[i]).setValue(r[i]);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}
