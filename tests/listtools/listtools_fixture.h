#pragma once
// What the list-tool tests share: a scripted server with a signed-in
// session, captured messages, rights put back afterwards and small tables.
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/data/memtable.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QVariant>
#include <initializer_list>
#include <utility>

struct ListToolsFixture {
    FakeServer server;
    TestSession session{server.url(), 1, 7};
    ScopedMessageCapture messages;

    ListToolsFixture()
    {
        // An operator without restrictions unless a test says otherwise.
        EditSession().OpRightName = QStringLiteral("管理员权限");
        EditSession().OpRightDetail.clear();
        EditSession().OpDepartmentId = 0;
    }

    // An ordinary operator holding exactly these codes, in department `dept`.
    static void signInAs(const QString &codes, int dept)
    {
        EditSession().OpRightName = QStringLiteral("业务员");
        EditSession().OpRightDetail = codes;
        EditSession().OpDepartmentId = dept;
    }

    // The condition of the last "AA_GetPackData/" request.
    QString lastCondition() const
    {
        const auto list = server.requests(QStringLiteral("AA_GetPackData/"));
        return list.isEmpty() ? QString() : list.last().text(QStringLiteral("condition"));
    }
};

// A table with the named columns and rows of values in column order.
inline MemTable makeTable(std::initializer_list<std::pair<const char *, FieldType>> columns,
                          std::initializer_list<std::initializer_list<QVariant>> rows)
{
    MemTable t;
    std::vector<ColumnDef> defs;
    for (const auto &c : columns)
        defs.emplace_back(QString::fromLatin1(c.first), c.second, c.second == FieldType::WideString ? 100 : 0);
    t.setColumns(defs);
    for (const auto &r : rows) {
        t.append();
        int col = 0;
        for (const QVariant &v : r)
            t.setValue(t.recNo(), col++, v);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}
