// The contract register with many contracts on the stand-in server:
//   bench_pact_list [contracts=20000] [runs=3]
// Times, from the request to the painted grid: the first page, every
// contract ("全部", split into server, decode and grid), sorting and grouping
// that full list, and a detail-tab switch; then the client's peak memory.
#include "bench/bench_support.h"
#include "contracts/pact_filter_pages.h"
#include "contracts/pact_list_window.h"
#include "core/account_settings.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/dataset_codec.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "platform/net/session_token.h"
#include "tests/support/devserver_process.h"
#include "tests/support/devserver_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Runs the event loop until the signal comes (or 60 s pass).
template <class Signal>
bool waitFor(TFrm_AA_PactList *w, Signal signal)
{
    QEventLoop loop;
    bool got = false;
    auto c = QObject::connect(w, signal, &loop, [&] {
        got = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return got;
}

bool waitIdle(TFrm_AA_PactList &w)
{
    QElapsedTimer t;
    t.start();
    while (w.busyCount() > 0 && t.elapsed() < 120000)
        QTest::qWait(5);
    return w.busyCount() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    DevserverProcess server;
    if (!server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--demo-size"), QString::number(size)}, 600000)) {
        std::printf("the stand-in server did not start:\n%s\n", qPrintable(server.output()));
        return 1;
    }
    EditSession().AppPath = QStringLiteral(STAGE_DIR);
    const QString signInError = DevserverSignIn(server);
    if (!signInError.isEmpty()) {
        std::printf("sign-in refused: %s\n", qPrintable(signInError));
        return 1;
    }

    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    // the show-time loads: trees, grids, labels, the first page
    if (!waitIdle(w)) {
        std::printf("the window did not finish its first load\n");
        return 1;
    }
    // every contract, whatever its state or archive flag
    w.filters()->CheckBox15()->setChecked(false);
    w.filters()->Box_UseFlag()->setCurrentIndex(0);

    std::vector<double> firstPage, all, allServer, allDecode, allGrid, sortAll, groupAll, tabSwitch;
    int rows = 0, pages = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        w.SpeedButton28Click();
        waitFor(&w, &TFrm_AA_PactList::listLoaded);
        w.masterGrid()->repaint();
        firstPage.push_back(ms(t));
        pages = w.Paging.pageCount;
        waitIdle(w);

        t.restart();
        w.SpBtAllClick();
        waitFor(&w, &TFrm_AA_PactList::listLoaded);
        w.masterGrid()->repaint();
        all.push_back(ms(t));
        rows = w.masterTable().recordCount();
        waitIdle(w);

        // the same request once more, taken apart
        JsonRequest q = ServerRequestHead();
        q.addInt(QStringLiteral("flag"), 0);
        q.addString(QStringLiteral("tablename"), QStringLiteral("v_aa_pactlist a"));
        q.addString(QStringLiteral("fldname"), w.MasterFields);
        q.addString(QStringLiteral("sort"), QStringLiteral("a.pactid asc"));
        q.addInt(QStringLiteral("curpage"), 1);
        q.addString(QStringLiteral("condition"), w.ListCondition);
        TimedDataset fetched = FetchTimedDataset(HttpClient(), QStringLiteral("AA_GetPackData/"), q);
        allServer.push_back(fetched.serverMs);
        allDecode.push_back(fetched.decodeMs);
        t.restart();
        w.masterTable() = std::move(fetched.table);
        w.masterGrid()->repaint();
        allGrid.push_back(ms(t));

        const int sortColumn = std::max(0, w.masterGrid()->columnOfField(u"name"));
        t.restart();
        w.masterGrid()->sortByColumn(sortColumn, run % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        w.masterGrid()->repaint();
        sortAll.push_back(ms(t));

        int groupColumn = w.masterGrid()->columnOfField(u"by_referbillcode");
        if (groupColumn < 0)
            groupColumn = std::max(0, w.masterGrid()->columnOfField(u"by_pacttype"));
        t.restart();
        w.masterGrid()->setGroupColumns({groupColumn});
        w.masterGrid()->expandAll();
        w.masterGrid()->repaint();
        groupAll.push_back(ms(t));
        w.masterGrid()->setGroupColumns({});

        w.masterGrid()->focusFirstRow();
        waitIdle(w);
        const int page = run % 2 ? 8 : 1;     // products, invoices
        t.restart();
        w.detailPages()->setCurrentIndex(page);
        waitIdle(w);
        w.detailGrid(page)->repaint();
        tabSwitch.push_back(ms(t));
        w.detailPages()->setCurrentIndex(0);
        waitIdle(w);
    }

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("bench_pact_list: %d contracts on the stand-in server (%d pages), %zu columns fetched, "
                "median of %d runs, load average %.1f\n\n",
                rows, pages, size_t(w.MasterFields.count(QLatin1Char(',')) + 1), runs, load[0]);
    std::printf("%-48s %10s %10s\n", "figure (request to painted grid)", "median", "goal");
    std::printf("%-48s %8.1f ms %10s\n", "first page", median(firstPage), "< 300 ms");
    std::printf("%-48s %8.1f ms %10s\n", "全部 (every contract)", median(all), "< 2000 ms");
    std::printf("%-48s %8.1f ms\n", "  of which server and transfer", median(allServer));
    std::printf("%-48s %8.1f ms\n", "  of which decode", median(allDecode));
    std::printf("%-48s %8.1f ms\n", "  of which grid (model and paint)", median(allGrid));
    std::printf("%-48s %8.1f ms\n", "sort the full list by name", median(sortAll));
    std::printf("%-48s %8.1f ms\n", "group the full list", median(groupAll));
    std::printf("%-48s %8.1f ms %10s\n", "detail-tab switch", median(tabSwitch), "< 150 ms");
    std::printf("%-48s %8.1f MB\n", "client peak memory (max RSS)", double(u.ru_maxrss) / 1024.0);
    return 0;
}
