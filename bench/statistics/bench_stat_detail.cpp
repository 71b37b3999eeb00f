// The contract detail statistics ("合同明细统计"):
//   bench_stat_detail [contracts=20000] [rows=100000] [runs=3]
// Over the stand-in server holding `contracts` contracts: request to painted
// grid (split into server, decode and grid), grouping by each statistic type
// with the layout's summaries, export to .xlsx. Then the same grouping and
// export over a result set of `rows` rows made in memory, after its decode.
#include "bench/bench_support.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/server_request.h"
#include "platform/data/dataset_codec.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "platform/net/session_token.h"
#include "statistics/pact_tj1.h"
#include "statistics/stat_filter_pages.h"
#include "tests/statistics/stat_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Grouping by each statistic type's column with the layout's summaries,
// every group expanded and painted; the slowest and the median type.
struct GroupFigures {
    // Both times are in milliseconds. They start at zero so that the first measured type sets
    // slowest; when no type has a column in the grid, slowest stays zero and slowestType stays
    // empty.
    double slowest = 0;
    double median = 0;
    QString slowestType;
};

// Works on whatever table the window holds at the moment, so the caller must have filled it first.
// Each type is grouped, expanded, painted and ungrouped again in turn, which leaves the grid
// without group columns for the steps that follow.
GroupFigures groupByEveryType(stats::StatWindow &w)
{
    std::vector<double> times;
    GroupFigures f;
    for (const stats::StatType &type : w.descriptor().types) {
        const int col = w.cxGrid1->columnOfField(type.groupField);
        // A negative index means the grid has no column for this type's field. Such a type is left
        // out of the median as well as of the slowest, so it cannot pull the figures down with a
        // zero.
        if (col < 0)
            continue;
        QElapsedTimer t;
        t.start();
        w.cxGrid1->setGroupColumns({col});
        w.cxGrid1->expandAll();
        // repaint() paints before it returns, where update() would only queue the paint for the
        // event loop and its cost would fall outside the stamp below.
        w.cxGrid1->repaint();
        const double m = ms(t);
        times.push_back(m);
        // Strictly greater, so of two equally slow types the earlier one in the descriptor keeps
        // its name.
        if (m > f.slowest) {
            f.slowest = m;
            f.slowestType = type.text.at(0);
        }
        // Ungrouping comes after the stamp was taken, so it is not part of the figure, and the
        // next type starts from flat rows instead of from the previous type's groups.
        w.cxGrid1->setGroupColumns({});
    }
    f.median = median(times);
    return f;
}

// The time is returned even when the export fails; success goes out separately through ok, which
// must point to a bool.
double exportXlsx(stats::StatWindow &w, const QString &file, bool *ok)
{
    QElapsedTimer t;
    t.start();
    const GridExportResult r = exportGridToFile(*w.cxGrid1, file, GridExportFormat::Xlsx, true);
    *ok = r.ok();
    return ms(t);
}

// A result set like the report's, `rows` rows over a few hundred parties,
// salesmen and categories.
MemTable bigResult(int rows)
{
    MemTable t;
    auto c = [](const char *n, FieldType type, int size = 0) {
        ColumnDef d(QString::fromLatin1(n), type, size);
        // Only the BCD columns, the two rates, get a precision and scale here: 18 digits with 2
        // behind the point. The Currency columns keep what ColumnDef gives them.
        if (type == FieldType::BCD) {
            d.precision = 18;
            d.scale = 2;
        }
        return d;
    };
    t.setColumns({c("pactid", FieldType::Int32), c("tablecode", FieldType::WideString, 50),
                  c("name", FieldType::WideString, 200), c("by_pacttype", FieldType::WideString, 50),
                  c("by_itemtype", FieldType::WideString, 50), c("signdate", FieldType::Date),
                  c("newdate", FieldType::Date), c("enddate", FieldType::Date),
                  c("by_jcompany", FieldType::WideString, 200), c("by_ycompany", FieldType::WideString, 200),
                  c("amt", FieldType::Currency), c("by_t_yskamt", FieldType::Currency),
                  c("by_t_wskamt", FieldType::Currency), c("by_t_wskrate", FieldType::BCD),
                  c("by_t_yfkamt", FieldType::Currency), c("by_t_wfkamt", FieldType::Currency),
                  c("by_t_wfkrate", FieldType::BCD), c("by_salesman", FieldType::WideString, 50),
                  c("by_department", FieldType::WideString, 50), c("by_referbillcode", FieldType::WideString, 50),
                  c("balancetype", FieldType::Int32), c("billstate", FieldType::Int32),
                  c("pactflag", FieldType::Int32), c("billsource", FieldType::Int32),
                  c("by_totalfilecnt", FieldType::Int32), c("remark", FieldType::WideString, 100)});
    const QDate base(2024, 1, 1);
    // Every value comes from the row number, with no random source, so two calls with the same
    // rows give the same table. The moduli fix the group sizes: at 100000 rows, 400 first parties
    // hold 250 rows each, and 9 departments about 11111 each. A count of zero or less gives the
    // columns without rows.
    for (int i = 0; i < rows; ++i) {
        t.append();
        // Sign dates run from 2024-01-01 to 2026-09-26 and start over after 1000 rows.
        const QDate d = base.addDays(i % 1000);
        // Spreads the amounts over 1000 to 900999: row 1 gives 1000 + 7919 = 8919, row 114 wraps
        // to 1000 + 2766 = 3766. The LL suffix matters, since a 32-bit product would overflow from
        // row 271182 on.
        const qint64 amt = 1000 + (i * 7919LL) % 900000;
        t.field(u"pactid").setInteger(i + 1);
        t.field(u"tablecode").setString(QStringLiteral("HT-%1").arg(i + 1, 7, 10, QLatin1Char('0')));
        t.field(u"name").setString(QStringLiteral("合同%1").arg(i % 5000));
        t.field(u"by_pacttype").setString(QStringLiteral("类别%1").arg(i % 12));
        t.field(u"by_itemtype").setString(QStringLiteral("项目%1").arg(i % 30));
        t.field(u"signdate").setValue(d);
        t.field(u"newdate").setValue(d.addDays(7));
        t.field(u"enddate").setValue(d.addDays(365));
        t.field(u"by_jcompany").setString(QStringLiteral("甲方单位%1").arg(i % 400));
        t.field(u"by_ycompany").setString(QStringLiteral("乙方单位%1").arg(i % 300));
        t.field(u"amt").setDecimal(Decimal::fromInt(amt));
        t.field(u"by_t_yskamt").setDecimal(Decimal::fromInt(amt / 2));
        // The remainder instead of a second half, so that both parts add up to the amount when it
        // is odd: 8919 splits into 4459 and 4460.
        t.field(u"by_t_wskamt").setDecimal(Decimal::fromInt(amt - amt / 2));
        t.field(u"by_t_wskrate").setDecimal(Decimal::fromInt(50));
        t.field(u"by_t_yfkamt").setDecimal(Decimal::fromInt(0));
        t.field(u"by_t_wfkamt").setDecimal(Decimal::fromInt(0));
        t.field(u"by_t_wfkrate").setDecimal(Decimal::fromInt(0));
        t.field(u"by_salesman").setString(QStringLiteral("业务员%1").arg(i % 60));
        t.field(u"by_department").setString(QStringLiteral("部门%1").arg(i % 9));
        // Two rows in three carry no reference; row 3 gets HT-1, without the zero padding that
        // tablecode has.
        t.field(u"by_referbillcode").setString(i % 3 ? QString() : QStringLiteral("HT-%1").arg(i / 3));
        t.field(u"balancetype").setInteger(i % 2);
        t.field(u"billstate").setInteger(i % 4);
        t.field(u"pactflag").setInteger(i % 5 == 0);
        t.field(u"billsource").setInteger(i % 2);
        t.field(u"by_totalfilecnt").setInteger(i % 3);
        t.field(u"remark").setString(QString());
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

} // namespace

// The server must be up before the sign-in, and the sign-in done before the window is made and
// loads its data. Then come two measuring loops over the same window, first with the server's
// contracts and then with the table made in memory, and one printed report of medians.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int bigRows = argc > 2 ? std::atoi(argv[2]) : 100000;
    // At least one run, since atoi gives 0 for text that is no number and the medians need a value
    // to work on.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    DevserverProcess server;
    if (!server.start(QStringLiteral(DEVSERVER_BIN), {QStringLiteral("--demo-size"), QString::number(size)}, 600000)) {
        std::printf("the stand-in server did not start:\n%s\n", qPrintable(server.output()));
        return 1;
    }
    const QString refused = signInAsAdmin(server, QStringLiteral(STAGE_DIR), QStringLiteral("bench"));
    // An empty string means the sign-in was accepted; otherwise it holds the reason.
    if (!refused.isEmpty()) {
        std::printf("sign-in refused: %s\n", qPrintable(refused));
        return 1;
    }
    HttpClient client;
    // Qt removes this folder with its contents when main returns, so the exported workbooks do not
    // outlive the bench.
    QTemporaryDir out;

    TFrm_AA_PactTJ1 w;
    w.resize(1366, 768);
    w.show();
    // The window's own first load has to be over before timing starts, or it would be counted in
    // the first run.
    if (!waitIdle(w)) {
        std::printf("the window did not finish its first load\n");
        return 1;
    }
    // every contract, whatever its state or archive flag
    w.Filters->widgets(QStringLiteral("pactstate"))->check->setChecked(false);
    w.Filters->widgets(QStringLiteral("useflag"))->combo->setCurrentIndex(0);

    std::vector<double> query, server_, decode, grid, groupSlow, groupMedian, exportTimes;
    int rows = 0;
    bool exported = true;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        // The query is answered through the event loop, so the timer spans the start, the wait and
        // the final paint as one figure.
        w.StartQuery();
        waitIdle(w);
        w.cxGrid1->repaint();
        query.push_back(ms(t));
        rows = w.FDM_Master1.recordCount();

        // the same request once more, taken apart
        JsonRequest q = ServerRequestHead();
        // Conditions and sort are taken from the window itself, so this request follows the
        // filters set above.
        const ReportRequest rep = w.Report();
        q.addInt(QStringLiteral("modalflag"), 0);
        q.addInt(QStringLiteral("reportflag"), rep.reportflag);
        q.addInt(QStringLiteral("dateflag"), 0);
        q.addString(QStringLiteral("startdate"), QString());
        q.addString(QStringLiteral("enddate"), QString());
        q.addString(QStringLiteral("condition1"), rep.condition1);
        q.addString(QStringLiteral("condition2"), QString());
        q.addString(QStringLiteral("condition3"), QString());
        q.addString(QStringLiteral("sort"), rep.sort);
        TimedDataset fetched = FetchTimedDataset(client, QStringLiteral("RE_Report/"), q);
        // The parts are measured on this second request, not on the one timed as a whole, so they
        // need not add up to the total exactly.
        server_.push_back(fetched.serverMs);
        decode.push_back(fetched.decodeMs);
        // Restarted after the fetch, so that only handing over the table, expanding and painting
        // count as grid time.
        t.restart();
        w.FDM_Master1 = std::move(fetched.table);
        w.cxGrid1->expandAll();
        w.cxGrid1->repaint();
        grid.push_back(ms(t));

        const GroupFigures g = groupByEveryType(w);
        // Each run adds its own median over the types, and the report takes the median of those:
        // runs of 40, 50 and 45 ms print 45.
        groupSlow.push_back(g.slowest);
        groupMedian.push_back(g.median);
        bool ok = false;
        exportTimes.push_back(exportXlsx(w, out.filePath(QStringLiteral("detail.xlsx")), &ok));
        // One failed export in any run marks the whole figure as failed.
        exported = exported && ok;
    }

    // the large result set: decoded from its data set text, then grouped and exported
    const QByteArray bigText = DatasetCodec::encodeBase64(bigResult(bigRows));
    std::vector<double> bigDecode, bigGrid, bigSlow, bigMedian, bigExport;
    QString bigSlowType;
    bool bigExported = true;
    for (int run = 0; run < runs; ++run) {
        MemTable t100;
        QElapsedTimer t;
        t.start();
        // The view does not copy the text, so bigText must stay alive and unchanged here. Each run
        // decodes into a new, empty table.
        DatasetCodec::decodeBase64(std::string_view(bigText.constData(), size_t(bigText.size())), t100);
        bigDecode.push_back(ms(t));
        t.restart();
        w.FDM_Master1 = std::move(t100);
        w.cxGrid1->repaint();
        bigGrid.push_back(ms(t));
        const GroupFigures g = groupByEveryType(w);
        bigSlow.push_back(g.slowest);
        bigSlowType = g.slowestType;
        bigMedian.push_back(g.median);
        bool ok = false;
        bigExport.push_back(exportXlsx(w, out.filePath(QStringLiteral("big.xlsx")), &ok));
        bigExported = bigExported && ok;
    }
    const int bigCount = w.FDM_Master1.recordCount();

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    double load[3] = {0, 0, 0};
    // Fills the averages over 1, 5 and 15 minutes, of which the first is printed. Read at the end,
    // it includes the load of the bench itself.
    getloadavg(load, 3);
    std::printf("bench_stat_detail: 合同明细统计, %d contracts on the stand-in server, %d rows in memory, "
                "%d grid columns, median of %d runs, load average %.1f\n\n",
                rows, bigCount, w.cxGrid1->columnCount(), runs, load[0]);
    std::printf("%-52s %10s %10s\n", "figure", "median", "goal");
    std::printf("%-52s %8.1f ms\n", "request to painted grid (every contract)", median(query));
    std::printf("%-52s %8.1f ms\n", "  of which server and transfer", median(server_));
    std::printf("%-52s %8.1f ms\n", "  of which decode", median(decode));
    std::printf("%-52s %8.1f ms\n", "  of which grid (model, groups, paint)", median(grid));
    std::printf("%-52s %8.1f ms\n", "group with sums by a type (median of 9 types)", median(groupMedian));
    std::printf("%-52s %8.1f ms\n", "group with sums by the slowest type", median(groupSlow));
    std::printf("%-52s %8.1f ms %s\n", "export to .xlsx", median(exportTimes), exported ? "" : "(failed)");
    std::printf("%-52s %8.1f ms\n", "decode of the large result set", median(bigDecode));
    std::printf("%-52s %8.1f ms\n", "  grid over it (model and paint)", median(bigGrid));
    // The goals are only printed beside the figures for the reader to compare; nothing checks
    // them.
    std::printf("%-52s %8.1f ms %10s\n", "  group with sums by a type (median of 9 types)", median(bigMedian), "< 200 ms");
    std::printf("%-52s %8.1f ms %10s (%s)\n", "  group with sums by the slowest type", median(bigSlow), "< 200 ms",
                qPrintable(bigSlowType));
    std::printf("%-52s %8.1f ms %10s %s\n", "  export to .xlsx", median(bigExport), "< 5000 ms",
                bigExported ? "" : "(failed)");
    std::printf("%-52s %8.1f MB\n", "client peak memory (max RSS)", double(u.ru_maxrss) / 1024.0);
    // A missed goal or a failed export shows in the text alone; the exit code 1 is kept for a
    // bench that could not get started.
    return 0;
}
