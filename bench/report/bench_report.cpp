// Loads a report template, binds data-set files (the wire format, JSON or its
// Base64) to the data sets it names in order -- or generated rows for every
// field it reads when none are given --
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

// The data sets a template reads: aliases in the order of its data set
// list, then as bands, bindings and expressions name them; the fields of
// each; the alias of the first master band.
struct UsedData {
    QStringList aliases;
    QHash<QString, QStringList> fields; // by lower-case alias
    QString master;
};

// alias."field" in an expression (attribute values come decoded, so
// &#34; and &quot; are quotes by now)
const QRegularExpression &fieldPattern()
{
    static const QRegularExpression re(QStringLiteral(R"re(([\w]+)\s*\.\s*"([^"\]\[<>]+)")re"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

void noteAlias(UsedData &u, const QString &alias)
{
    if (alias.isEmpty())
        return;
    for (const QString &a : std::as_const(u.aliases))
        if (a.compare(alias, Qt::CaseInsensitive) == 0)
            return;
    u.aliases << alias;
}

void noteField(UsedData &u, const QString &alias, const QString &field)
{
    noteAlias(u, alias);
    QStringList &list = u.fields[alias.toLower()];
    for (const QString &f : std::as_const(list))
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return;
    list << field;
}

void collectUsed(const ReportNode &n, UsedData &u)
{
    const QString alias = n.has(u"DataSetName") ? n.attr(u"DataSetName") : n.attr(u"DataSet");
    if (n.tag == u"TfrxMasterData" && u.master.isEmpty())
        u.master = alias;
    if (!alias.isEmpty() && n.has(u"DataField"))
        noteField(u, alias, n.attr(u"DataField"));
    else
        noteAlias(u, alias);
    for (const auto &a : n.attrs)
        if (a.second.contains(u'"'))
            for (auto it = fieldPattern().globalMatch(a.second); it.hasNext();) {
                const auto m = it.next();
                noteField(u, m.captured(1), m.captured(2));
            }
    for (const ReportNode &c : n.children)
        collectUsed(c, u);
}

UsedData usedData(const ReportTemplate &t)
{
    UsedData u;
    for (const ReportNode &c : t.root().children)
        if (c.tag == u"Datasets")
            for (const ReportNode &item : c.children)
                noteAlias(u, item.attr(u"DataSetName"));
    collectUsed(t.root(), u);
    if (u.master.isEmpty() && !u.aliases.isEmpty())
        u.master = u.aliases.front();
    return u;
}

// Tables for every field the template names, rows made up: `rows` for the
// master band's data set, a few for the others.
std::vector<MemTable> generated(const UsedData &used, int rows)
{
    std::vector<MemTable> out;
    for (const QString &alias : used.aliases) {
        const QStringList fields = used.fields.value(alias.toLower());
        MemTable t;
        std::vector<ColumnDef> cols;
        for (const QString &f : fields)
            cols.emplace_back(f, guessType(f), 200);
        t.setColumns(cols);
        const int count = alias.compare(used.master, Qt::CaseInsensitive) == 0 ? rows : std::min(rows, 20);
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

// Printed texts that still show a field reference: fields left unbound.
int rawFieldTexts(const report::PreparedReport &r)
{
    int n = 0;
    for (const auto &page : r.pages)
        for (const auto &item : page.items)
            if (item.text.contains(u'"') && fieldPattern().match(item.text).hasMatch())
                ++n;
    return n;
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
    ReportTemplate parsed;
    QString parseError;
    if (!parsed.loadFromData(templ, &parseError)) {
        std::fprintf(stderr, "template: %s\n", qPrintable(parseError));
        return 1;
    }
    const UsedData used = usedData(parsed);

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
        tables = generated(used, rows);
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
    // the template's own aliases in order; files beyond them by the usual names
    for (size_t i = 0; i < tables.size(); ++i)
        engine.setDataSet(i < size_t(used.aliases.size()) ? used.aliases[qsizetype(i)] : QStringLiteral("frxDBDataset%1").arg(i + 1),
                          &tables[i]);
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
    int masterRows = 0, fieldCount = 0;
    for (size_t i = 0; i < tables.size() && i < size_t(used.aliases.size()); ++i)
        if (used.aliases[qsizetype(i)].compare(used.master, Qt::CaseInsensitive) == 0)
            masterRows = tables[i].recordCount();
    for (const QStringList &f : used.fields)
        fieldCount += int(f.size());
    std::printf("data sets       %s (%d fields)\n", qPrintable(used.aliases.join(QStringLiteral(", "))), fieldCount);
    std::printf("rows            %d (master data set %s)\n", masterRows, qPrintable(used.master));
    std::printf("raw field texts %d (printed references to fields nothing bound)\n", rawFieldTexts(*prepared));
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
