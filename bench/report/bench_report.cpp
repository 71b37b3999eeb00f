// Loads a report template, binds data-set files (the wire format, JSON or its
// Base64) to its sources in order -- or generated rows when none are given --
// lays out and draws the first page as the preview does (page 1 before the
// rest), lays out every page, writes a PDF and
// prints the timings and the peak memory.
//
//   bench_report TEMPLATE [DATASET.json ...] [--rows N] [--pdf OUT]
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Processor time of this process in ms: on a busy machine the wall time
// also counts the waits for a core.
long cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return long(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + long(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

FieldType guessType(const QString &f)
{
    const QString n = f.toLower();
    if (n.endsWith(u"date"))
        return FieldType::Date;
    if (n == u"amt" || n.endsWith(u"amt") || n == u"qty" || n.endsWith(u"price"))
        return FieldType::Currency;
    if (n.endsWith(u"id") || n == u"printqty")
        return FieldType::Int32;
    return FieldType::WideString;
}

// Tables for every alias."field" the template names, rows made up.
std::vector<MemTable> generated(const QByteArray &templ, int rows)
{
    static const QRegularExpression re(QStringLiteral(R"re(frxDBDataset([1-5])(?:\.|&quot;|")+([^"&<>\]]+))re"));
    QMap<int, QStringList> fields;
    const QString text = QString::fromUtf8(templ);
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int n = m.captured(1).toInt();
        QString f = m.captured(2);
        f.remove(u'"');
        if (!f.isEmpty() && !fields[n].contains(f))
            fields[n] << f;
    }
    std::vector<MemTable> out;
    for (int n = 1; n <= (fields.isEmpty() ? 0 : fields.lastKey()); ++n) {
        MemTable t;
        std::vector<ColumnDef> cols;
        for (const QString &f : fields.value(n))
            cols.emplace_back(f, guessType(f), 200);
        t.setColumns(cols);
        const int count = n == 1 ? rows : std::min(rows, 20);
        t.reserve(count);
        for (int r = 0; r < count; ++r) {
            const int slot = t.appendRawRow();
            for (int c = 0; c < int(cols.size()); ++c) {
                switch (cols[size_t(c)].type) {
                case FieldType::Date:
                    t.setIntRaw(slot, c, QDate(2023, 1, 1).addDays(r % 700).toJulianDay());
                    break;
                case FieldType::Currency:
                    t.setIntRaw(slot, c, qint64((r * 7919) % 1000000) * 100);
                    break;
                case FieldType::Int32:
                    t.setIntRaw(slot, c, r + 1);
                    break;
                default:
                    t.setTextRaw(slot, c, QStringLiteral("%1 %2").arg(cols[size_t(c)].name).arg(r + 1));
                }
            }
        }
        t.first();
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString pdfOut;
    int rows = 20000;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--pdf" && i + 1 < args.size())
            pdfOut = args[++i];
        else if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_report TEMPLATE [DATASET.json ...] [--rows N] [--pdf OUT]\n");
        return 2;
    }
    QTemporaryDir tmp;
    if (pdfOut.isEmpty())
        pdfOut = tmp.filePath(QStringLiteral("bench.pdf"));

    QElapsedTimer total;
    total.start();
    QFile tf(files[0]);
    if (!tf.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(files[0]));
        return 1;
    }
    const QByteArray templ = tf.readAll();

    std::vector<MemTable> tables;
    QElapsedTimer t;
    t.start();
    if (files.size() > 1) {
        for (int i = 1; i < files.size(); ++i) {
            QFile f(files[i]);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(files[i]));
                return 1;
            }
            const QByteArray bytes = f.readAll().trimmed();
            MemTable m;
            QString err;
            const bool ok = bytes.startsWith('{') ? DatasetCodec::decodeJson({bytes.constData(), size_t(bytes.size())}, m, &err)
                                                  : DatasetCodec::decodeBase64({bytes.constData(), size_t(bytes.size())}, m, &err);
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(files[i]), qPrintable(err));
                return 1;
            }
            tables.push_back(std::move(m));
        }
    } else {
        tables = generated(templ, rows);
    }
    const qint64 dataMs = t.elapsed();

    // The first preview page: load, lay out, draw page 1.
    t.restart();
    const long cpu0 = cpuMs();
    ReportEngine engine;
    QString err;
    if (!engine.loadFromData(templ, &err)) {
        std::fprintf(stderr, "template: %s\n", qPrintable(err));
        return 1;
    }
    for (size_t i = 0; i < tables.size(); ++i)
        engine.setDataSet(QStringLiteral("frxDBDataset%1").arg(i + 1), &tables[i]);
    engine.setUserFunctions({{QStringLiteral("amttocn"), [](const QVariantList &) { return QVariant(QStringLiteral("壹元整")); }}});
    const qint64 loadMs = t.elapsed();
    // The preview shows page 1 as soon as it is laid out; the rest follows
    // behind it.
    t.restart();
    const auto firstOnly = engine.prepare(&err, {1, nullptr});
    if (!firstOnly) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(err));
        return 1;
    }
    const qint64 firstLayoutMs = t.elapsed();
    t.restart();
    const QImage first = firstOnly->renderPage(0, 96);
    const qint64 firstPaintMs = t.elapsed();
    const long cpuFirst = cpuMs() - cpu0;
    t.restart();
    const auto prepared = engine.prepare(&err);
    if (!prepared) {
        std::fprintf(stderr, "prepare: %s\n", qPrintable(err));
        return 1;
    }
    const qint64 layoutMs = t.elapsed();
    t.restart();
    if (!report::exportPdf(*prepared, pdfOut, QStringLiteral("bench"), &err)) {
        std::fprintf(stderr, "pdf: %s\n", qPrintable(err));
        return 1;
    }
    const qint64 pdfMs = t.elapsed();
    const long cpuAll = cpuMs() - cpu0;

    qint64 items = 0;
    for (const auto &p : prepared->pages)
        items += qint64(p.items.size());
    std::printf("template        %s\n", qPrintable(files[0]));
    std::printf("rows            %d (data set 1)\n", tables.empty() ? 0 : tables[0].recordCount());
    std::printf("pages           %d (%lld items)\n", prepared->pageCount(), items);
    std::printf("data sets       %lld ms\n", dataMs);
    std::printf("load template   %lld ms\n", loadMs);
    std::printf("layout page 1   %lld ms\n", firstLayoutMs);
    std::printf("first page draw %lld ms\n", firstPaintMs);
    std::printf("first preview   %lld ms (load + layout of page 1 + draw), processor %ld ms\n",
                loadMs + firstLayoutMs + firstPaintMs, cpuFirst);
    std::printf("layout all      %lld ms (behind the preview)\n", layoutMs);
    std::printf("pdf             %lld ms -> %s (%lld KB)\n", pdfMs, qPrintable(pdfOut), QFileInfo(pdfOut).size() / 1024);
    std::printf("whole pdf       %lld ms (load + layout + pdf), processor %ld ms\n", loadMs + layoutMs + pdfMs, cpuAll);
    std::printf("peak memory     %ld MB\n", peakKb() / 1024);
    return first.isNull() ? 1 : 0;
}
