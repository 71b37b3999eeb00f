// The contract register with many contracts on the stand-in server:
//   bench_pact_list [contracts=20000] [runs=3] [baseline]
// Times, from the request to the painted grid: the first page, every
// contract ("全部", split into server, decode and grid), sorting and grouping
// that full list, and a detail-tab switch; then the client's peak memory.
// First, on windows of their own, the resident memory (VmRSS) before the
// register opens, with every contract shown, and once it is closed and
// deleted: what a closed register keeps. "baseline" opens the first of
// them without "全部" (its first page only): what any first register keeps.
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
#include "platform/os/heap_policy.h"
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
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

// Resident memory in MB, and its anonymous part (heap and private maps; the
// rest is program and font file pages, read in once and shared with the
// system's cache).
struct Rss {
    double total = 0;
    double anon = 0;
};

Rss resident()
{
    return {double(StatusKb("VmRSS:")) / 1024.0, double(StatusKb("RssAnon:")) / 1024.0};
}

// Every contract, whatever its state or archive flag.
void showEveryContract(TFrm_AA_PactList &w)
{
    w.filters()->CheckBox15()->setChecked(false);
    w.filters()->Box_UseFlag()->setCurrentIndex(0);
}

struct Resident {
    Rss before; // before the register opens
    Rss loaded; // every contract shown
    Rss closed; // the register closed and deleted
    int rows = 0;
};

// One register opened, loaded with "全部" (or only its first page), closed
// and deleted as the user's window is: close(), then the deferred delete
// delivered.
bool residentCycle(Resident &r, bool everyContract)
{
    r.before = resident();
    auto *w = new TFrm_AA_PactList;
    w->resize(1366, 768);
    w->show();
    if (!waitIdle(*w))
        return false;
    if (everyContract) {
        showEveryContract(*w);
        w->SpBtAllClick();
        if (!waitFor(w, &TFrm_AA_PactList::listLoaded))
            return false;
        w->masterGrid()->repaint();
        waitIdle(*w);
    }
    r.rows = w->masterTable().recordCount();
    QTest::qWait(50);
    r.loaded = resident();

    const QPointer<TFrm_AA_PactList> alive(w);
    w->close();
    w->deleteLater();
    QElapsedTimer t;
    t.start();
    while (alive && t.elapsed() < 10000) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(10);
    }
    if (alive)
        return false;
    QTest::qWait(200); // whatever the close posted
    r.closed = resident();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    SetLargeBlockPolicy(); // as the client starts
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool baseline = argc > 3 && std::strcmp(argv[3], "baseline") == 0;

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

    // memory first: the client's road only, before the timed runs' own
    // requests leave anything behind
    std::vector<Resident> resident;
    for (int run = 0; run < runs; ++run) {
        Resident r;
        if (!residentCycle(r, !(baseline && run == 0))) {
            std::printf("the register did not load or close\n");
            return 1;
        }
        resident.push_back(r);
    }

    TFrm_AA_PactList w;
    w.resize(1366, 768);
    w.show();
    // the show-time loads: trees, grids, labels, the first page
    if (!waitIdle(w)) {
        std::printf("the window did not finish its first load\n");
        return 1;
    }
    showEveryContract(w);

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

    std::printf("\nresident memory (VmRSS), a register opened, 全部 shown (%d contracts), closed and deleted%s;\n"
                "anon: its anonymous part (heap and maps), the rest is program and font file pages:\n",
                resident.back().rows, baseline ? " (open 1: its first page only)" : "");
    std::printf("%-6s %10s %12s %10s %10s %12s\n", "open", "before", "全部 shown", "closed", "kept", "kept anon");
    std::vector<double> keptLater, keptLaterAnon;
    for (size_t i = 0; i < resident.size(); ++i) {
        const Resident &r = resident[i];
        if (i > 0) {
            keptLater.push_back(r.closed.total - r.before.total);
            keptLaterAnon.push_back(r.closed.anon - r.before.anon);
        }
        std::printf("%-6zu %7.1f MB %9.1f MB %7.1f MB %7.1f MB %9.1f MB\n", i + 1, r.before.total, r.loaded.total, r.closed.total,
                    r.closed.total - r.before.total, r.closed.anon - r.before.anon);
    }
    const Resident &first = resident.front();
    std::printf("%-44s %7.1f MB, anon %.1f MB\n", "resident kept after close, first open",
                first.closed.total - first.before.total, first.closed.anon - first.before.anon);
    if (!keptLater.empty())
        std::printf("%-44s %7.1f MB min, %.1f MB median; anon %.1f / %.1f MB\n", "resident kept after close, later opens",
                    *std::min_element(keptLater.begin(), keptLater.end()), median(keptLater),
                    *std::min_element(keptLaterAnon.begin(), keptLaterAnon.end()), median(keptLaterAnon));
    std::printf("%-44s %7.1f MB, anon %.1f MB\n", "resident kept after every open closed",
                resident.back().closed.total - first.before.total, resident.back().closed.anon - first.before.anon);
    return 0;
}
