// Figures of the data grid on 100,000 (or 1,000,000) rows x 30 columns (numbers, amounts,
// dates, Chinese names and texts): model set and first screen painted, sort
// by a text column (with std::sort of the same keys for comparison), grouping
// with three amount sums, a page of scrolling, export to .xlsx, and memory
// against the table's own size. Each figure is the median of several runs.
//
//   QT_QPA_PLATFORM=offscreen ./bench_grid [rows] [noexport]   (1000000: the goals of a million rows;
//                                                                noexport skips the two .xlsx figures)
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/grid/grid_export_sheet.h"
#include "platform/grid/grid_export_writers.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <random>
#include <time.h>

namespace {

// Bytes handed out by malloc: those inside its arenas plus the large blocks mapped on their own,
// which the first figure leaves out. Freed memory that malloc keeps doesn't count. Callers use the
// difference of two readings.
size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Sorts a copy, so the caller's values keep their order. An even count gives the upper of the two
// middle values: {1, 3} gives 3. An empty list gives 0, as for the export figures when they are
// skipped.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Goes through nanoseconds to keep fractions of a millisecond, which the scrolling figures need.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of the whole process (all threads), in ms.
double cpuMs()
{
    // With several threads at work this can grow faster than the wall clock, so a CPU figure above
    // the wall time means work was done in parallel.
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The first three fields of the line: "0.52 0.58 0.59 1/467 12345" gives "0.52 0.58 0.59". Empty
// when the file can't be opened.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// `pick()` draws single UTF-16 units from these pools, so each character must fit in one unit; a
// surrogate pair would be torn apart.
const char16_t kSurnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
const char16_t kGiven[] = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彬鹏辉建国平安文博雅琪欣怡子涵浩宇梓轩思远晨曦";
const char16_t kWords[] = u"合同项目工程设备采购安装维护服务技术咨询开发软件系统集成供应材料运输仓储检测验收质保培训施工设计监理销售代理租赁";

// Draws `n` characters with repeats allowed. `poolSize` must leave out the literal's closing zero,
// or that zero could end up in a text.
QString pick(std::mt19937 &rng, const char16_t *pool, size_t poolSize, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar(pool[rng() % poolSize]));
    return s;
}

// 30 columns: 5 integers, 6 amounts, 2 doubles, 3 dates, 1 date-time,
// 10 texts (names, departments, codes), 1 flag, 2 memos.
void buildTable(MemTable &t, int rows)
{
    // The order of these blocks fixes the column numbers used elsewhere: integers 0-4, amounts
    // 5-10, rates 11-12, dates 13-15, the date-time 16, texts 17-26, the flag 27, memos 28-29.
    // Inserting a column moves all those behind it.
    std::vector<ColumnDef> cols;
    for (int i = 0; i < 5; ++i)
        cols.emplace_back(QStringLiteral("int%1").arg(i), FieldType::Int32);
    for (int i = 0; i < 6; ++i)
        cols.emplace_back(QStringLiteral("amt%1").arg(i), FieldType::Currency);
    for (int i = 0; i < 2; ++i)
        cols.emplace_back(QStringLiteral("rate%1").arg(i), FieldType::Double);
    for (int i = 0; i < 3; ++i)
        cols.emplace_back(QStringLiteral("date%1").arg(i), FieldType::Date);
    cols.emplace_back(QStringLiteral("stamp"), FieldType::DateTime);
    for (int i = 0; i < 10; ++i)
        cols.emplace_back(QStringLiteral("text%1").arg(i), FieldType::WideString, 100);
    cols.emplace_back(QStringLiteral("flag"), FieldType::Boolean);
    for (int i = 0; i < 2; ++i)
        cols.emplace_back(QStringLiteral("memo%1").arg(i), FieldType::WideMemo);
    t.setColumns(cols);
    t.reserve(rows);
    // The fixed seed fills the table alike on each run of the same build, so figures from
    // different runs can be compared. Another draw placed in between changes all later values.
    std::mt19937 rng(20240101);
    // A `char16_t` takes two bytes and the literal ends in a zero: three characters take 8 bytes,
    // and 8 / 2 - 1 gives 3.
    const size_t ns = sizeof(kSurnames) / 2 - 1, ng = sizeof(kGiven) / 2 - 1, nw = sizeof(kWords) / 2 - 1;
    // a few hundred salesmen and departments, as real lists have
    std::vector<QString> salesmen, depts;
    // One surname plus one or two further characters. Draws can repeat, so 400 is the upper limit
    // of distinct names; the same goes for the 30 departments.
    for (int i = 0; i < 400; ++i)
        salesmen.push_back(QString(pick(rng, kSurnames, ns, 1) + pick(rng, kGiven, ng, 1 + int(rng() % 2))));
    for (int i = 0; i < 30; ++i)
        depts.push_back(QString(pick(rng, kWords, nw, 2) + QStringLiteral("部")));
    // Dates are written as Julian day numbers. Adding 0 to 1499 days covers 2020-01-01 to
    // 2024-02-08.
    const qint64 day0 = QDate(2020, 1, 1).toJulianDay();
    for (int r = 0; r < rows; ++r) {
        // `c` walks through the columns in the order they were defined above, so the blocks here
        // must match those in number, order and type.
        const int slot = t.appendRawRow();
        int c = 0;
        for (int i = 0; i < 5; ++i)
            t.setIntRaw(slot, c++, qint64(rng() % 100000));
        // Raw values run from -100000000 to 899999999, which is -10000.0000 to 89999.9999. The
        // cast comes before the subtraction, since the generator's unsigned type would wrap
        // instead of going negative.
        for (int i = 0; i < 6; ++i)
            t.setIntRaw(slot, c++, qint64(rng() % 1000000000) - 100000000);   // units of 1/10000
        for (int i = 0; i < 2; ++i)
            t.setFloatRaw(slot, c++, double(rng() % 10000) / 100.0);
        for (int i = 0; i < 3; ++i)
            t.setIntRaw(slot, c++, day0 + qint64(rng() % 1500));
        // Days stop at 28, so the date is valid in each month, February included.
        t.setIntRaw(slot, c++, MemTable::dateTimeToRaw(QDateTime(QDate(2023, 1 + int(rng() % 12), 1 + int(rng() % 28)), QTime(int(rng() % 24), 0))));
        // Row 7 gives "HT-000007". Up to a million rows all codes have six digits, so their order
        // is the row order: an ascending sort meets sorted input, a descending one reverses it.
        t.setTextRaw(slot, c++, QStringLiteral("HT-%1").arg(r, 6, 10, QLatin1Char('0')));           // unique codes
        t.setTextRaw(slot, c++, pick(rng, kWords, nw, 4 + int(rng() % 6)));                          // contract names
        t.setTextRaw(slot, c++, QString(salesmen[rng() % salesmen.size()]));
        t.setTextRaw(slot, c++, QString(depts[rng() % depts.size()]));
        // Starts at 4 because the four lines above have filled the first four text columns.
        for (int i = 4; i < 10; ++i)
            t.setTextRaw(slot, c++, QString(pick(rng, kSurnames, ns, 1) + pick(rng, kWords, nw, 2 + int(rng() % 4))));
        t.setIntRaw(slot, c++, rng() % 2);
        for (int i = 0; i < 2; ++i)
            t.setTextRaw(slot, c++, pick(rng, kWords, nw, 10 + int(rng() % 20)));
    }
    t.first();
}

// Makes one grid column per table column in the same order, so a number means the same column in
// the table, in the definition and in the summaries.
GridDefinition definition(const MemTable &t)
{
    GridDefinition d;
    d.banded = true;
    d.bands = {GridBand{QStringLiteral("固定"), -1, GridFixedKind::Left, {}, true, 0},
               GridBand{QStringLiteral("明细"), -1, GridFixedKind::None, {}, true, 0},
               GridBand{QStringLiteral("状态"), -1, GridFixedKind::Right, {}, true, 0}};
    for (int c = 0; c < t.columnCount(); ++c) {
        GridColumn col;
        col.field = t.column(c).name;
        col.caption = QStringLiteral("列") + col.field;
        col.width = 90;
        // The number is an index into `d.bands`: column 16 goes to the left fixed band, column 26
        // to the right fixed one, and the other 28 to the band between them, which scrolls.
        col.band = c == 16 ? 0 : c == 26 ? 2 : 1;
        const FieldType ft = t.column(c).type;
        if (ft == FieldType::Currency) {
            col.editor = GridEditorKind::Currency;
            col.decimals = 2;
            col.displayFormat = QStringLiteral("#,##0.00");
        } else if (ft == FieldType::Date) {
            col.editor = GridEditorKind::Date;
        } else if (ft == FieldType::Boolean) {
            col.editor = GridEditorKind::CheckBox;
        }
        d.columns.push_back(col);
    }
    // Its format is plain text without a placeholder, so it serves as the label of the footer row,
    // under the left band.
    GridSummaryItem count;
    count.column = 16;
    count.kind = GridSummaryKind::Count;
    count.format = QStringLiteral("合计");
    d.footerSummaries.push_back(count);
    // Columns 5 to 7 are the first three amounts. The footer list gets its copy before `position`
    // is set and so keeps the default; only the group's copy carries the footer position.
    for (int c = 5; c < 8; ++c) {
        GridSummaryItem s;
        s.column = c;
        s.kind = GridSummaryKind::Sum;
        d.footerSummaries.push_back(s);
        s.position = GridSummaryPosition::Footer;
        d.groupSummaries.push_back(s);
    }
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that isn't a number counts as 0 and is raised to 1000. The row count must therefore
    // come first: "noexport" as the only argument gives 1000 rows with the export figures.
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const int runs = rows > 200000 ? 3 : 7;
    const int paintRuns = 7;            // cheap at any size: seven runs steady the median
    const bool withExport = !(argc > 2 && qstrcmp(argv[2], "noexport") == 0);

    // Taken after the application object exists, so Qt's own start-up memory isn't counted as part
    // of the table.
    const size_t heap0 = heapInUse();
    MemTable table;
    buildTable(table, rows);
    const size_t tableBytes = heapInUse() - heap0;
    const GridDefinition def = definition(table);
    // These four numbers index `def.columns` and, as both have the same order, the table too; the
    // text columns start at 17.
    const int namesColumn = 19;         // salesmen: 400 distinct names
    const int textColumn = 18;          // contract names: mostly distinct Chinese texts
    const int codeColumn = 17;          // contract codes: all distinct
    const int groupColumn = 20;         // departments: 30 distinct

    std::printf("bench_grid: %d rows x %d columns, table %.1f MB, median of %d runs, first paint of %d (load average %s on %d cores)\n\n",
                rows, table.columnCount(), tableBytes / 1048576.0, runs, paintRuns, qPrintable(loadAverage()),
                QThread::idealThreadCount());

    // --- set the model and paint the first screen (a fresh grid each run)
    std::vector<double> firstPaint;
    for (int i = 0; i < paintRuns; ++i) {
        DataGrid g;
        g.resize(1280, 800);
        g.setDefinition(def);
        // Building the grid and its definition stays outside the clock; setting the table, showing
        // and painting are timed.
        QElapsedTimer t;
        t.start();
        g.setTable(&table);
        g.show();
        // `render()` paints before it returns, so the clock covers the whole painting without an
        // event loop. Making the image is part of the time.
        QImage img(g.size(), QImage::Format_ARGB32_Premultiplied);
        g.render(&img);
        firstPaint.push_back(ms(t));
    }

    // --- sorting by a text column, and std::sort of the same keys
    std::vector<double> sortNames, sortText, sortCodes, sortTextCpu, stdSortText, stdSortNames, stdCollate;
    for (int i = 0; i < runs; ++i) {
        // Each run gets a new model, but its three sorts follow one another: the second and third
        // start on a model that has already been sorted. The keyed comparison further down uses a
        // new model for each sort.
        GridModel m;
        m.setColumns(def.columns);
        m.setTable(&table);
        QElapsedTimer t;
        t.start();
        double c0 = cpuMs();
        m.sort(textColumn, Qt::AscendingOrder);
        sortText.push_back(ms(t));
        sortTextCpu.push_back(cpuMs() - c0);
        t.restart();
        m.sort(namesColumn, Qt::DescendingOrder);
        sortNames.push_back(ms(t));
        t.restart();
        m.sort(codeColumn, Qt::DescendingOrder);
        sortCodes.push_back(ms(t));
    }
    // Times the sort alone: the keys are copied and the collator is made before the clock starts.
    // It moves the strings themselves, without row numbers, and runs on one thread. `collate`
    // chooses between Chinese collation and plain code-unit order.
    auto stdSortOf = [&](int gridCol, bool collate) {
        std::vector<QString> keys;
        keys.reserve(size_t(rows));
        const int tc = table.findColumn(def.columns[size_t(gridCol)].field);
        for (int r = 0; r < rows; ++r)
            keys.push_back(table.textRef(r, tc));
        QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
        QElapsedTimer t;
        t.start();
        if (collate)
            std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) { return coll.compare(a, b) < 0; });
        else
            std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
        return ms(t);
    };
    for (int i = 0; i < runs; ++i) {
        stdSortText.push_back(stdSortOf(textColumn, false));
        stdSortNames.push_back(stdSortOf(namesColumn, false));
    }
    // Three runs whatever the row count, since comparing through the collator is slow next to
    // comparing code units.
    for (int i = 0; i < 3; ++i)
        stdCollate.push_back(stdSortOf(textColumn, true));

    // The fair peer of the grid's sort: one thread, in the same collation
    // order, through collation keys (a key per text made once, then
    // std::sort of the rows by key), timed whole.
    auto keySortOf = [&](int gridCol) {
        const int tc = table.findColumn(def.columns[size_t(gridCol)].field);
        QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
        QElapsedTimer t;
        t.start();
        // The clock is already running here, unlike in `stdSortOf`, because making the keys is
        // part of the cost being compared.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r)
            keys.push_back(coll.sortKey(table.textRef(r, tc)));
        // Sorts row numbers and leaves the keys in place, so the result is an order of rows, which
        // is what a grid needs.
        std::vector<int> order(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            order[size_t(r)] = r;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        return ms(t);
    };
    // The grid's sort on this machine's threads and on two (the CI
    // machine's cores), against the one-thread key sort, in turns.
    struct SortFigures {
        std::vector<double> all, two, peer;
    };
    // At least five even where `runs` is 3: a million rows get 5 runs here, 100,000 get 7.
    const int sortRuns = std::max(runs, 5);
    SortFigures keyed[3];
    const int keyedCols[3] = {textColumn, namesColumn, codeColumn};
    cpu_set_t allCpus;
    CPU_ZERO(&allCpus);
    // Reads the processors this thread may use, which can be fewer than the machine has. The set
    // is kept so that it can be restored after each pinned sort.
    sched_getaffinity(0, sizeof allCpus, &allCpus);
    cpu_set_t twoCpus;
    CPU_ZERO(&twoCpus);
    // Takes the two lowest-numbered permitted processors: from {4, 5, 6} it picks 4 and 5. If only
    // one is permitted, the pinned sorts run on that one.
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &allCpus)) {
            CPU_SET(c, &twoCpus);
            ++n;
        }
    for (int i = 0; i < sortRuns; ++i) {
        for (int k = 0; k < 3; ++k) {
            // a fresh model each time (no ranks kept from a sort before),
            // the order of the three turned from run to run
            auto gridSort = [&](bool two) {
                GridModel m;
                m.setColumns(def.columns);
                m.setTable(&table);
                // the threads the sort starts inherit this thread's processors
                if (two)
                    sched_setaffinity(0, sizeof twoCpus, &twoCpus);
                // Starts after the pinning, so the system call isn't part of the figure.
                QElapsedTimer t;
                t.start();
                m.sort(keyedCols[k], Qt::AscendingOrder);
                (two ? keyed[k].two : keyed[k].all).push_back(ms(t));
                // Without this, the later sorts and the sections below would stay on two
                // processors. After an unpinned sort it changes nothing.
                sched_setaffinity(0, sizeof allCpus, &allCpus);
            };
            for (int step = 0; step < 3; ++step) {
                // Run 0 goes all, two, peer; run 1 two, peer, all; run 2 peer, all, two. No
                // variant thus always gains from a warm cache or suffers from running last.
                switch ((step + i) % 3) {
                case 0: gridSort(false); break;
                case 1: gridSort(true); break;
                default: keyed[k].peer.push_back(keySortOf(keyedCols[k])); break;
                }
            }
        }
    }

    // --- grouping by one column with sums over three amount columns
    std::vector<double> grouping;
    for (int i = 0; i < runs; ++i) {
        GridModel m;
        m.setColumns(def.columns);
        // The summaries are in place before the clock starts, so the grouping timed below includes
        // working out the sums for each group.
        m.setSummaries(def.footerSummaries, def.groupSummaries);
        m.setTable(&table);
        QElapsedTimer t;
        t.start();
        m.setGroupColumns({groupColumn});
        grouping.push_back(ms(t));
    }

    // --- scrolling a full page, plain and grouped
    std::vector<double> scrollPlain, scrollGrouped;
    size_t gridBytes = 0;
    {
        // Read before the grid is built, so the later difference covers the definition it holds,
        // its view and what grouping and sorting leave behind.
        const size_t before = heapInUse();
        DataGrid g;
        g.resize(1280, 800);
        g.setDefinition(def);
        g.setTable(&table);
        g.show();
        // Handles the events that `show()` left waiting, so they don't fall into the first timed
        // step.
        QCoreApplication::processEvents();
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass goes on with the same grid, now grouped by department and sorted by
            // salesman; neither change is timed.
            if (pass == 1) {
                g.setGroupColumns({groupColumn});
                g.sortByColumn(namesColumn, Qt::AscendingOrder);
            }
            // Paints what the set-up left to be drawn, so the first page isn't charged for it.
            g.viewport()->repaint();
            auto &out = pass == 0 ? scrollPlain : scrollGrouped;
            for (int k = 0; k < 40; ++k) {
                QElapsedTimer t;
                t.start();
                g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + g.verticalScrollBar()->pageStep());
                // `repaint()` paints at once. The scroll bar's change alone may only schedule
                // painting, and the clock would then stop before it was done.
                g.viewport()->repaint();
                out.push_back(ms(t));
            }
        }
        // Must be read inside the block, while the grid is alive; after the closing brace its
        // memory would be gone from the count.
        gridBytes = heapInUse() - before;
    }

    // --- export to xlsx
    std::vector<double> xlsx, xlsxCpu, xlsxPeer, xlsxSame;
    // With 0 runs the three loops below do nothing and their lists stay empty. A large table is
    // exported once per writer.
    const int xlsxRuns = !withExport ? 0 : rows > 200000 ? 1 : 3;
    qint64 fileSize = 0, peerFileSize = 0, sameFileSize = 0;
    {
        DataGrid g;
        g.setDefinition(def);
        g.setTable(&table);
        // The three writers share this one path, so each file's size must be read before the next
        // loop overwrites it.
        const QString file = QDir::tempPath() + QStringLiteral("/bench_grid_export.xlsx");
        for (int i = 0; i < xlsxRuns; ++i) {
            QElapsedTimer t;
            t.start();
            // Read after the wall clock starts and evaluated after it is read, so the two spans
            // differ by very little.
            const double c0 = cpuMs();
            const GridExportResult r = exportGridToFile(g, file, GridExportFormat::Xlsx);
            xlsx.push_back(ms(t));
            xlsxCpu.push_back(cpuMs() - c0);
            if (!r.ok())
                std::printf("xlsx export failed: %s\n", qPrintable(r.error));
        }
        fileSize = withExport ? QFileInfo(file).size() : 0;
        // ours packed at the peer's deflate level (zlib's default, 6)
        for (int i = 0; i < xlsxRuns; ++i) {
            QElapsedTimer t;
            t.start();
            // The sheet is built inside the clock, here and in the loop for the peer. Both figures
            // thus run from the grid to the finished file and differ only in the writer.
            const GridExportSheet sheet(g, true);
            const QString error = writeGridXlsx(sheet, file, {}, 6);
            xlsxSame.push_back(ms(t));
            if (!error.isEmpty())
                std::printf("xlsx export at level 6 failed: %s\n", qPrintable(error));
        }
        sameFileSize = withExport ? QFileInfo(file).size() : 0;
        // the peer: the same sheet through libxlsxwriter (the reference writer)
        for (int i = 0; i < xlsxRuns; ++i) {
            QElapsedTimer t;
            t.start();
            const GridExportSheet sheet(g, true);
            const QString error = writeGridXlsxReference(sheet, file);
            xlsxPeer.push_back(ms(t));
            if (!error.isEmpty())
                std::printf("reference xlsx export failed: %s\n", qPrintable(error));
        }
        peerFileSize = withExport ? QFileInfo(file).size() : 0;
        QFile::remove(file);
    }

    const double stdText = median(stdSortText), stdNames = median(stdSortNames);
    // a million rows: first paint and scrolling within a frame, sorts and
    // grouping within half a second, memory within 1.2 x the table
    const bool million = rows >= 1000000;
    // The goals are only printed next to the figures and never compared with them. Tables below a
    // million rows, however large, get the goals in the second place.
    const char *const paintGoal = million ? "< 16 ms" : "< 150 ms";
    const char *const sortGoal = million ? "< 500 ms" : "< 150 ms";
    const char *const groupGoal = million ? "< 500 ms" : "< 200 ms";
    const char *const memoryGoal = million ? "<= 1.2 x" : "< 3 x";
    std::printf("%-56s %10s %10s\n", "figure (wall clock)", "median", "goal");
    std::printf("%-56s %8.1f ms %8s\n", "set the model and paint the first screen", median(firstPaint), paintGoal);
    std::printf("%-56s %8.1f ms %8s   (CPU %.1f ms, all threads)\n", "sort by a text column (mostly distinct Chinese texts)",
                median(sortText), sortGoal, median(sortTextCpu));
    std::printf("%-56s %8.1f ms %8s\n", "sort by a text column (400 distinct names)", median(sortNames), sortGoal);
    std::printf("%-56s %8.1f ms %8s\n", "sort by a text column (distinct codes)", median(sortCodes), sortGoal);
    std::printf("%-56s %8.1f ms %8s\n", "group by one column, sums over 3 amount columns", median(grouping), groupGoal);
    std::printf("%-56s %8.2f ms %8s\n", "scroll a full page", median(scrollPlain), "< 16 ms");
    std::printf("%-56s %8.2f ms %8s\n", "scroll a full page, grouped and sorted", median(scrollGrouped), "< 16 ms");
    if (withExport) {
        std::printf("%-56s %8.0f ms %8s   (CPU %.0f ms; %.1f MB file)\n", "export to xlsx", median(xlsx), "< 2500 ms",
                    median(xlsxCpu), fileSize / 1048576.0);
        // A ratio below 1 means ours was faster. The division stays inside this branch because
        // without exports the peer's median would be 0.
        std::printf("%-56s %8.0f ms %8s   (%.1f MB file; ours / peer = %.2f)\n", "  peer: libxlsxwriter, same sheet",
                    median(xlsxPeer), "", peerFileSize / 1048576.0, median(xlsx) / median(xlsxPeer));
        std::printf("%-56s %8.0f ms %8s   (%.1f MB file; ours / peer at the same level = %.2f)\n",
                    "  ours packed at the peer's deflate level 6", median(xlsxSame), "", sameFileSize / 1048576.0,
                    median(xlsxSame) / median(xlsxPeer));
    } else {
        std::printf("%-56s %11s\n", "export to xlsx", "(skipped)");
    }
    // 1.00 would mean that the grid adds nothing: a table of 200 MB with a grid of 20 MB gives
    // 1.10.
    std::printf("%-56s %8.2f x %8s   (grid %.1f MB over table %.1f MB)\n", "memory: table and grid over the table alone",
                double(tableBytes + gridBytes) / double(tableBytes), memoryGoal, gridBytes / 1048576.0, tableBytes / 1048576.0);
    std::printf("\nsort compared with std::sort of the same keys (QString::compare, code-unit order):\n");
    // The grid's time is the dividend, so 2.00 means it took twice as long as `std::sort`. The two
    // put the texts in different orders, so this isn't a race over equal work.
    std::printf("  mostly distinct texts: std::sort %.1f ms, grid sort / std::sort = %.2f\n", stdText, median(sortText) / stdText);
    std::printf("  400 distinct names:    std::sort %.1f ms, grid sort / std::sort = %.2f\n", stdNames, median(sortNames) / stdNames);
    std::printf("  (the grid sorts in Chinese collation order, pinyin; std::sort with the collator's compare: %.1f ms)\n",
                median(stdCollate));
    // The minimum is the run least disturbed by other load, shown beside the median; an empty list
    // gives 0.
    auto fastest = [](const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
    // The thread count in this heading is worked out here, not asked of the model: with 16
    // processors it reads 4. If the sort's own limit changes, this must follow.
    std::printf("\nsort against the fair peer, one thread making collation keys (QCollator::sortKey) and sorting by them,\n"
                "wall ms, min / median of %d runs; the grid on %d threads and pinned to 2 processors:\n",
                sortRuns, std::clamp(QThread::idealThreadCount(), 1, 4));
    std::printf("  %-26s %17s %17s %17s %13s %13s\n", "column", "grid, all", "grid, 2 cpus", "peer, 1 thread",
                "ratio all", "ratio 2 cpus");
    // Must stay in the order of `keyedCols`, since both are matched to `keyed` by index.
    const char *keyedNames[3] = {"mostly distinct texts", "400 distinct names", "distinct codes"};
    // Each ratio divides like by like, minimum by minimum and median by median: a grid at 50 / 60
    // ms against a peer at 100 / 120 ms prints 0.50 / 0.50.
    for (int k = 0; k < 3; ++k) {
        const SortFigures &f = keyed[k];
        std::printf("  %-26s %7.1f / %7.1f %7.1f / %7.1f %7.1f / %7.1f %5.2f / %5.2f %5.2f / %5.2f\n", keyedNames[k],
                    fastest(f.all), median(f.all), fastest(f.two), median(f.two), fastest(f.peer), median(f.peer),
                    fastest(f.all) / fastest(f.peer), median(f.all) / median(f.peer),
                    fastest(f.two) / fastest(f.peer), median(f.two) / median(f.peer));
    }
    // The exit status is 0 whatever the figures are, so a script has to read the output to learn
    // whether a goal was met.
    return 0;
}
