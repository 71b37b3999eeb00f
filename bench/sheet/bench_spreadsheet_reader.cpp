// SpreadsheetReader on a generated workbook of 100,000 rows x 20 columns,
// .xlsx and .xls (the .xls format holds at most 65,536 rows a sheet, so its
// rows are split over two sheets), beside python3-openpyxl in read-only mode
// on the same .xlsx. Each reader runs in its own process so that its peak
// memory is its own.
//   bench_spreadsheet_reader [rows] [columns] [folder]
#include "platform/grid/biff8_writer.h"
#include "platform/sheet/spreadsheet_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <cstdio>

namespace {

qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The cell of row r, column c (r >= 1): names, codes, amounts, dates.
QString textCell(int r, int c)
{
    static const QStringList words {"螺丝", "垫片", "轴承", "齿轮", "电机", "阀门", "法兰", "弹簧"};
    if (c % 4 == 0)
        return QStringLiteral("编号-%1-%2").arg(r).arg(c);
    return words.at((r + c) % words.size()) + QStringLiteral(" 型号%1").arg((r * 7 + c) % 500);
}

void put(QIODevice &out, const QByteArray &s)
{
    out.write(s);
}

bool writeXlsx(const QString &path, int rows, int cols)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    auto entry = [&](const QString &name, const std::function<void(QIODevice &)> &body) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        body(f);
        f.close();
        return f.getZipError() == 0;
    };
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    bool ok = entry("[Content_Types].xml", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
               "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
               "</Types>");
    });
    ok = ok && entry("_rels/.rels", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    });
    ok = ok && entry("xl/workbook.xml", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><workbook " + ns + " xmlns:r=\"" + rel.chopped(1)
                   + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    ok = ok && entry("xl/_rels/workbook.xml.rels", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    });
    ok = ok && entry("xl/styles.xml", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><styleSheet " + ns + "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
               "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
               "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>");
    });
    // shared strings: every text cell once (names repeat, codes do not)
    QHash<QString, int> index;
    QStringList strings;
    auto sharedIndex = [&](const QString &s) {
        auto it = index.find(s);
        if (it != index.end())
            return *it;
        strings << s;
        return *index.insert(s, int(strings.size() - 1));
    };
    auto colName = [](int c) {
        QByteArray n;
        for (++c; c > 0; c = (c - 1) / 26)
            n.prepend(char('A' + (c - 1) % 26));
        return n;
    };
    ok = ok && entry("xl/worksheets/sheet1.xml", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>");
        QByteArray buf;
        for (int r = 0; r <= rows; ++r) {
            buf += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < cols; ++c) {
                const QByteArray ref = colName(c) + QByteArray::number(r + 1);
                if (r == 0) {
                    buf += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(sharedIndex(QStringLiteral("列%1").arg(c + 1))) + "</v></c>";
                } else if (c % 5 == 2) {
                    buf += "<c r=\"" + ref + "\"><v>" + QByteArray::number((r * 37 + c) % 100000 / 100.0, 'f', 2) + "</v></c>";
                } else if (c % 5 == 3) {
                    buf += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(44000 + (r + c) % 1500) + "</v></c>";
                } else {
                    buf += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(sharedIndex(textCell(r, c))) + "</v></c>";
                }
            }
            buf += "</row>";
            if (buf.size() > (1 << 20)) {
                put(o, buf);
                buf.clear();
            }
        }
        put(o, buf + "</sheetData></worksheet>");
    });
    ok = ok && entry("xl/sharedStrings.xml", [&](QIODevice &o) {
        QByteArray buf = "<?xml version=\"1.0\"?><sst " + ns + ">";
        for (const QString &s : std::as_const(strings)) {
            buf += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
            if (buf.size() > (1 << 20)) {
                put(o, buf);
                buf.clear();
            }
        }
        put(o, buf + "</sst>");
    });
    zip.close();
    return ok && zip.getZipError() == 0;
}

bool writeXls(const QString &path, int rows, int cols)
{
    Biff8Writer w;
    const int plain = w.xf({});
    Biff8Writer::XfSpec ds;
    ds.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int date = w.xf(ds);
    const int perSheet = 50000;
    for (int first = 1, sheet = 1; first <= rows; first += perSheet, ++sheet) {
        w.addSheet(QStringLiteral("Sheet%1").arg(sheet));
        for (int c = 0; c < cols; ++c)
            w.text(0, c, QStringLiteral("列%1").arg(c + 1), plain);
        for (int r = first; r < first + perSheet && r <= rows; ++r) {
            const int row = r - first + 1;
            for (int c = 0; c < cols; ++c) {
                if (c % 5 == 2)
                    w.number(row, c, (r * 37 + c) % 100000 / 100.0, plain);
                else if (c % 5 == 3)
                    w.number(row, c, 44000 + (r + c) % 1500, date);
                else
                    w.text(row, c, textCell(r, c), plain);
            }
        }
    }
    QString error;
    return w.save(path, &error);
}

qint64 unpackedXml(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return 0;
    qint64 total = 0;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        if (info.name == QLatin1String("xl/worksheets/sheet1.xml") || info.name == QLatin1String("xl/sharedStrings.xml"))
            total += qint64(info.uncompressedSize);
    return total;
}

// Child process: read every sheet of one file, print "rows seconds peakKb baseKb".
int readOne(const QString &path)
{
    const qint64 base = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    SpreadsheetReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.errorText()));
        return 1;
    }
    qint64 rows = 0;
    qint64 checksum = 0;
    for (int i = 0; i < reader.sheetNames().size(); ++i) {
        SheetData sheet;
        if (!reader.readSheet(i, sheet)) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.errorText()));
            return 1;
        }
        rows += sheet.rowCount();
        for (qsizetype r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c)
                checksum += sheet.cellView(r, c).size();
    }
    const double secs = double(t.nsecsElapsed()) / 1e9;
    std::printf("%lld %.3f %lld %lld %lld\n", rows, secs, statusKb("VmHWM:"), base, checksum);
    return 0;
}

struct Figures {
    qint64 rows = 0;
    double secs = 0;
    qint64 peakKb = 0;
    qint64 baseKb = 0;
    bool ok = false;
};

Figures run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Figures f;
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return f;
    }
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() < 4)
        return f;
    f.rows = parts[0].toLongLong();
    f.secs = parts[1].toDouble();
    f.peakKb = parts[2].toLongLong();
    f.baseKb = parts[3].toLongLong();
    f.ok = true;
    return f;
}

const char *kOpenpyxl = R"(
import resource, sys, time
def kb():
    for line in open('/proc/self/status'):
        if line.startswith('VmRSS:'):
            return int(line.split()[1])
import openpyxl
base = kb()
t = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
rows = 0
chk = 0
for ws in wb.worksheets:
    first = True
    for row in ws.iter_rows(values_only=True):
        if first:
            first = False
            continue
        rows += 1
        for v in row:
            if v is not None:
                chk += len(str(v))
secs = time.perf_counter() - t
print(rows, '%.3f' % secs, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, base, chk)
)";

void report(const char *what, const Figures &f)
{
    if (!f.ok) {
        std::printf("%-34s failed\n", what);
        return;
    }
    std::printf("%-34s %8lld rows %8.2f s %10.0f rows/s  peak %7.1f MB (above start %7.1f MB)\n", what, f.rows, f.secs,
                f.secs > 0 ? double(f.rows) / f.secs : 0.0, f.peakKb / 1024.0, (f.peakKb - f.baseKb) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return readOne(args.at(2));
    const int rows = args.value(1, QStringLiteral("100000")).toInt();
    const int cols = args.value(2, QStringLiteral("20")).toInt();
    QTemporaryDir temp;
    const QString dir = args.size() > 3 ? args.at(3) : temp.path();
    QDir().mkpath(dir);
    const QString xlsx = dir + QStringLiteral("/bench.xlsx");
    const QString xls = dir + QStringLiteral("/bench.xls");
    QElapsedTimer t;
    t.start();
    if (!writeXlsx(xlsx, rows, cols) || !writeXls(xls, rows, cols)) {
        std::fprintf(stderr, "could not write the workbooks\n");
        return 1;
    }
    const qint64 xml = unpackedXml(xlsx);
    std::printf("workbooks: %d rows x %d columns, written in %.1f s; .xlsx %.1f MB (sheet + shared strings XML unpacked %.1f MB), .xls %.1f MB\n",
                rows, cols, t.elapsed() / 1000.0, QFileInfo(xlsx).size() / 1048576.0, xml / 1048576.0,
                QFileInfo(xls).size() / 1048576.0);
    const Figures ours = run(app.applicationFilePath(), {QStringLiteral("--read"), xlsx});
    const Figures oursXls = run(app.applicationFilePath(), {QStringLiteral("--read"), xls});
    const Figures py = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kOpenpyxl), xlsx});
    report("SpreadsheetReader .xlsx", ours);
    report("SpreadsheetReader .xls (2 sheets)", oursXls);
    report("openpyxl read-only .xlsx", py);
    if (ours.ok && py.ok && ours.secs > 0)
        std::printf("speed: %.1fx openpyxl (goal >= 5x); peak memory above start: %.2fx the unpacked XML (goal < 3x)\n",
                    py.secs / ours.secs, (ours.peakKb - ours.baseKb) * 1024.0 / double(xml));
    std::printf("openpyxl does not read .xls; the .xls figure stands alone\n");
    return 0;
}
