/*
 * Puts a test into a known signed-in state and gives it data and a window to load. A test creates
 * the fixture first, since its constructor overrides two global settings that its destructor puts
 * back. It then fills tables with the static builders, readies a window with prepare, starts a
 * load and calls waitIdle before checking results.
 */
#pragma once
// What the contract list tests share: a scripted server with a signed-in
// administrator, captured messages, and small contract tables.
#include "contracts/pact_filter_pages.h"
#include "contracts/pact_grids.h"
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/grid/data_grid.h"
#include "tests/support/fake_server.h"
#include "tests/support/next_modal.h"
#include "tests/support/temp_app_dir.h"

#include <QtTest>

struct PactListFixture {
    FakeServer server;
    // Members are built in declaration order: the session needs the server's URL, and rightName
    // below is read once the session exists.
    TestSession session{server.url(), 1, 7};
    ScopedMessageCapture messages;
    QString rightName = Session().OpRightName;
    int sortFlag = CfgPactSortFlag;

    PactListFixture()
    {
        EditSession().OpRightName = QStringLiteral("管理员权限");
        CfgPactSortFlag = 1;
    }
    ~PactListFixture()
    {
        // This body runs before the members are destroyed, so the right is restored while the
        // session object still exists.
        EditSession().OpRightName = rightName;
        CfgPactSortFlag = sortFlag;
    }

    // Contracts with these keys (amount = key * 10), in the master's shape.
    static MemTable contracts(std::initializer_list<int> keys, const QString &name = QStringLiteral("合同"))
    {
        MemTable t;
        t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
                      ColumnDef(QStringLiteral("amt"), FieldType::Double),
                      ColumnDef(QStringLiteral("picfile"), FieldType::WideString, 100),
                      ColumnDef(QStringLiteral("pactflag"), FieldType::Int32),
                      ColumnDef(QStringLiteral("useflag"), FieldType::Int32),
                      ColumnDef(QStringLiteral("pass_state"), FieldType::Int32)});
        for (int k : keys) {
            const int r = t.appendRawRow();
            // Cells are set by position, so these indexes must follow the column order above. Key
            // 3 gives 合同3, 30.0 and pic3.jpg.
            t.setIntRaw(r, 0, k);
            t.setTextRaw(r, 1, QString(name + QString::number(k)));
            t.setFloatRaw(r, 2, k * 10.0);
            t.setTextRaw(r, 3, QStringLiteral("pic%1.jpg").arg(k));
            t.setIntRaw(r, 4, 0);
            t.setIntRaw(r, 5, 0);
            t.setIntRaw(r, 6, 0);
        }
        t.first();
        return t;
    }

    // Detail rows of one contract (receipts' shape).
    static MemTable receipts(int pactId, int count)
    {
        MemTable t;
        t.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                      ColumnDef(QStringLiteral("pactchargeid"), FieldType::Int32)});
        for (int i = 0; i < count; ++i) {
            const int r = t.appendRawRow();
            t.setIntRaw(r, 0, pactId);
            // Contract 2 with three rows gets 200, 201 and 202; ids stay distinct between
            // contracts up to 100 rows each.
            t.setIntRaw(r, 1, pactId * 100 + i);
        }
        t.first();
        return t;
    }

    // A window ready to load: grids built from small layouts, filter
    // defaults set, not shown (no show-time loads).
    static void prepare(TFrm_AA_PactList &w)
    {
        std::vector<GridLayoutRow> rows(2);
        rows[0].s_truecolname = QStringLiteral("name");
        rows[1].s_truecolname = QStringLiteral("amt");
        const PactGridBuild b = BuildMasterColumns(rows, PactGridContext{});
        w.masterGrid()->setDefinition(b.definition);
        // The definition and the field list must come from the same build, or they could disagree
        // on the columns.
        w.MasterFields = b.fields;
        w.filters()->SetDefaults(QDate::currentDate());
        w.BaseCondition = QStringLiteral("1=1");
        w.Paging = forms::PagingState{};
    }
};

// Waits until every load of the window has ended.
inline bool waitIdle(TFrm_AA_PactList &w, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    // qWait keeps the event loop running so that loads can finish. A window that hasn't started
    // loading counts as idle at once; false means time ran out.
    while (w.busyCount() > 0 && t.elapsed() < ms)
        QTest::qWait(10);
    return w.busyCount() == 0;
}

