// SpreadsheetReader on a generated workbook of 100,000 rows x 20 columns:
// .xlsx beside python3-openpyxl in read-only mode on the same file; .xls
// written by Perl's Spreadsheet::WriteExcel (the format holds at most 65,536
// rows a sheet, so the rows are split over two sheets of 50,000), read the
// way the import window reads it (the reader program, one start per
// workbook, every sheet's cells handed back) beside python3-xlrd reading
// every cell, min and median of several runs each. Each reader runs in its
// own process so that its peak memory is its own.
//   bench_spreadsheet_reader [rows] [columns] [folder] [runs]
// A folder given keeps the .xls between runs (writing it takes half a minute).
#include "platform/sheet/spreadsheet_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// `key` carries its colon, so "VmRSS:" cannot match a longer name that starts alike. For a line
// such as "VmRSS:   12345 kB" the key is cut off, the padding trimmed and the first word taken,
// giving 12345. A file that cannot be opened or a key that is not there gives 0.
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
    // Static, since this is called for each text cell: the list is built once. The Perl script
    // holds the same eight words in the same order, so both workbooks get the same texts.
    static const QStringList words {"螺丝", "垫片", "轴承", "齿轮", "电机", "阀门", "法兰", "弹簧"};
    // The code holds both row and column, so no two are alike and each becomes a shared string of
    // its own. The other texts repeat: 8 words times 500 numbers make at most 4,000 of them.
    if (c % 4 == 0)
        return QStringLiteral("编号-%1-%2").arg(r).arg(c);
    // Row 1, column 1 takes word (1 + 1) % 8 = 2 and number (7 + 1) % 500 = 8, giving "轴承 型号8".
    return words.at((r + c) % words.size()) + QStringLiteral(" 型号%1").arg((r * 7 + c) % 500);
}

void put(QIODevice &out, const QByteArray &s)
{
    out.write(s);
}

// Writes the parts of the package one after another and returns true only if each part and the
// closing of the archive succeeded. The sheet has to come before the shared strings, because
// writing its cells is what fills the string list.
bool writeXlsx(const QString &path, int rows, int cols)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // Writes one member of the archive: `body` fills it, and the next can be opened only once this
    // one is closed. The error is read after close(), so that a failure while finishing the member
    // counts too.
    auto entry = [&](const QString &name, const std::function<void(QIODevice &)> &body) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        body(f);
        f.close();
        return f.getZipError() == 0;
    };
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Ends in a slash so that a relationship type can be put straight behind it. The namespace in
    // workbook.xml is the same address without the slash, hence the chopped(1) there.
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
    // The `ok &&` in front of this and the later parts skips them once one has failed, and the
    // failure stays in `ok` until the return.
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
    // The order of the cellXfs entries matters: a cell's s="1" picks the second one, which has the
    // built-in date format 14. Cells without an s attribute use the first, the general format.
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
    // In order of first use: a string's position here is the number the cells refer to, so this
    // list may only be appended to before it is written out.
    QStringList strings;
    // Returns the position of `s`, adding it if it is new. The first string gets 0, and asking for
    // it again returns 0 without growing the list.
    auto sharedIndex = [&](const QString &s) {
        auto it = index.find(s);
        if (it != index.end())
            return *it;
        strings << s;
        return *index.insert(s, int(strings.size() - 1));
    };
    // Column letters from a zero-based index. There is no zero digit, so 1 is taken off before
    // each division: 0 gives A, 25 gives Z, and 27 becomes 28, yields B, leaves 1, yields A, and
    // so AB.
    auto colName = [](int c) {
        QByteArray n;
        for (++c; c > 0; c = (c - 1) / 26)
            n.prepend(char('A' + (c - 1) % 26));
        return n;
    };
    ok = ok && entry("xl/worksheets/sheet1.xml", [&](QIODevice &o) {
        put(o, "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>");
        QByteArray buf;
        // Row 0 is the header, so the sheet holds rows + 1 rows; the numbers in the file are one
        // higher than r because they start at 1.
        for (int r = 0; r <= rows; ++r) {
            buf += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < cols; ++c) {
                const QByteArray ref = colName(c) + QByteArray::number(r + 1);
                if (r == 0) {
                    buf += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(sharedIndex(QStringLiteral("列%1").arg(c + 1))) + "</v></c>";
                } else if (c % 5 == 2) {
                    // The remainder is taken in whole numbers before the division makes it a
                    // fraction: row 1, column 2 gives 39 % 100000 / 100.0 = 0.39. Values stay
                    // between 0.00 and 999.99.
                    buf += "<c r=\"" + ref + "\"><v>" + QByteArray::number((r * 37 + c) % 100000 / 100.0, 'f', 2) + "</v></c>";
                } else if (c % 5 == 3) {
                    // A date is stored as a plain day number and only the style makes it one. Row
                    // 1, column 3 gives 44000 + 4 = 44004; the remainder keeps the dates within
                    // 1,500 days.
                    buf += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(44000 + (r + c) % 1500) + "</v></c>";
                } else {
                    buf += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(sharedIndex(textCell(r, c))) + "</v></c>";
                }
            }
            buf += "</row>";
            // Handing the text over at about 1 MiB keeps the memory for it small however many rows
            // there are. What is left after the last row goes out with the closing tags.
            if (buf.size() > (1 << 20)) {
                put(o, buf);
                buf.clear();
            }
        }
        put(o, buf + "</sheetData></worksheet>");
    });
    // Runs after the sheet, when `strings` is complete. The items are written in list order, since
    // a cell finds its text by position alone.
    ok = ok && entry("xl/sharedStrings.xml", [&](QIODevice &o) {
        QByteArray buf = "<?xml version=\"1.0\"?><sst " + ns + ">";
        for (const QString &s : std::as_const(strings)) {
            // Escaping keeps markup characters in a text from breaking the XML. UTF-8 needs no
            // mention in the header, being the default encoding of XML.
            buf += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
            if (buf.size() > (1 << 20)) {
                put(o, buf);
                buf.clear();
            }
        }
        put(o, buf + "</sst>");
    });
    // Closing writes the archive's directory, without which the file cannot be read, so the error
    // is asked for only afterwards.
    zip.close();
    return ok && zip.getZipError() == 0;
}

// The .xls comes from another writer than ours.
const char *kWriteExcel = R"(
use strict; use warnings; use utf8;
use Spreadsheet::WriteExcel;
my ($path, $rows, $cols) = @ARGV;
my $wb = Spreadsheet::WriteExcel->new($path) or die "cannot write $path\n";
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
my @words = ('螺丝', '垫片', '轴承', '齿轮', '电机', '阀门', '法兰', '弹簧');
my $per = 50000;
for (my ($first, $s) = (1, 1); $first <= $rows; $first += $per, $s++) {
    my $ws = $wb->add_worksheet("Sheet$s");
    $ws->write_string(0, $_, '列' . ($_ + 1)) for 0 .. $cols - 1;
    my $last = $first + $per - 1;
    $last = $rows if $last > $rows;
    for my $r ($first .. $last) {
        my $row = $r - $first + 1;
        for my $c (0 .. $cols - 1) {
            if ($c % 5 == 2) { $ws->write_number($row, $c, (($r * 37 + $c) % 100000) / 100) }
            elsif ($c % 5 == 3) { $ws->write_number($row, $c, 44000 + ($r + $c) % 1500, $date) }
            elsif ($c % 4 == 0) { $ws->write_string($row, $c, "编号-$r-$c") }
            else { $ws->write_string($row, $c, $words[($r + $c) % 8] . ' 型号' . (($r * 7 + $c) % 500)) }
        }
    }
}
$wb->close() or die "cannot write $path\n";
)";

// Returns an empty string on success and otherwise the text to show, which ends with the Perl
// modules needed.
QString writeXlsElsewhere(const QString &path, int rows, int cols)
{
    // A file with something in it is taken as finished and kept. The caller puts rows and columns
    // into the name, so a workbook of another size is not picked up by mistake.
    if (QFileInfo(path).size() > 0)
        return {};
    QProcess p;
    p.start(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromUtf8(kWriteExcel), path, QString::number(rows),
                                     QString::number(cols)});
    // Waits without a limit, as a large workbook takes long. A perl that cannot be started makes
    // the wait return false, and an exit code of 0 with no file or an empty one counts as failure
    // as well.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(path).size() == 0)
        return QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + QStringLiteral(" (perl with Spreadsheet::WriteExcel "
                                                                                            "and OLE::Storage_Lite: scripts/setup-deps)");
    return {};
}

// Needs kPythonHead in front for kb() and the imports of sys, time and resource. The base memory
// and the clock are taken after xlrd is imported, so loading the module counts towards neither.
// Row 0 of each sheet is left out of rows and cells.
const char *kXlrd = R"(
import xlrd
base = kb()
t = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
rows = 0
cells = 0
for sh in book.sheets():
    rows += max(sh.nrows - 1, 0)
    for r in range(1, sh.nrows):
        for c in sh.row(r):
            if c.ctype != xlrd.XL_CELL_EMPTY:
                cells += 1
secs = time.perf_counter() - t
print(rows, '%.3f' % secs, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, base, cells)
)";

// Size in bytes of the sheet and shared strings once unpacked, taken from the archive's directory
// without unpacking anything. It is what the reader's memory is measured against; an archive that
// cannot be opened gives 0.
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
    // .xls the way the client reads it: through the reader program
    if (path.endsWith(QLatin1String(".xls")))
        SpreadsheetReader::setXlsReaderProgram(QStringLiteral(SHEET_READER_BIN));
    // Taken once Qt is up but before the reader exists, so that peak minus base leaves out the
    // cost of a bare process.
    const qint64 base = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    SpreadsheetReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.errorText()));
        return 1;
    }
    qint64 rows = 0;
    qint64 cells = 0;
    for (int i = 0; i < reader.sheetNames().size(); ++i) {
        SheetData sheet;
        if (!reader.readSheet(i, sheet)) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.errorText()));
            return 1;
        }
        rows += sheet.rowCount();
        // Visits each cell while the clock still runs, as the xlrd script does, so both times
        // include handing the cells over and not just parsing.
        for (qsizetype r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c)
                cells += sheet.cellView(r, c).isEmpty() ? 0 : 1;
    }
    const double secs = double(t.nsecsElapsed()) / 1e9;
    // The order of these fields is fixed: run() reads them by position, and the Python scripts
    // print theirs the same way. VmHWM is the peak of this process alone; a program it starts has
    // its own.
    std::printf("%lld %.3f %lld %lld %lld\n", rows, secs, statusKb("VmHWM:"), base, cells);
    return 0;
}

// The result of one child process. `ok` stays false until the output has been parsed, so the zeros
// of a failed run are not taken for measurements.
struct Figures {
    qint64 rows = 0;
    double secs = 0;
    qint64 peakKb = 0;
    qint64 baseKb = 0;
    // For the openpyxl script the fifth field is a sum of text lengths instead, so only the .xls
    // figures can be compared by this.
    qint64 cells = 0; // non-empty cells below the header rows
    bool ok = false;
};

// Starts a reader as a process of its own, waits for it however long it takes and parses the
// single line it prints. A failed start or a non-zero exit code prints the child's error text and
// returns figures with `ok` false.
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
    // Four fields are required; the fifth may be absent, in which case value(4) is empty and the
    // cell count becomes 0.
    if (parts.size() < 4)
        return f;
    f.rows = parts[0].toLongLong();
    f.secs = parts[1].toDouble();
    f.peakKb = parts[2].toLongLong();
    f.baseKb = parts[3].toLongLong();
    f.cells = parts.value(4).toLongLong();
    f.ok = true;
    return f;
}

// The peers' scripts start alike: resident memory of the interpreter.
const char *kPythonHead = R"(
import resource, sys, time
def kb():
    for line in open('/proc/self/status'):
        if line.startswith('VmRSS:'):
            return int(line.split()[1])
)";

// The head has to come first, because the bodies call kb() and use its imports at once. Both parts
// are plain ASCII, so reading them as Latin-1 changes nothing.
QString pythonScript(const char *body)
{
    return QString::fromLatin1(kPythonHead) + QString::fromLatin1(body);
}

// In read-only mode rows are parsed as they are iterated, so the loop has to lie within the timed
// part. Turning each value into text makes sure it is really fetched. The first row of each sheet
// is skipped as the header.
const char *kOpenpyxl = R"(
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

// One line for a single run. The figure above start is peak minus base: a peak of 204,800 KB over
// a base of 51,200 KB prints 200.0 and 150.0 MB.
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

// The repeated runs of one reader. Check ok() before asking for the minimum or the median: both
// need at least one run.
struct Runs {
    std::vector<Figures> runs;
    bool ok() const
    {
        // The check for emptiness is needed because all_of is true for an empty range; a single
        // failed run spoils the set.
        return !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const Figures &f) { return f.ok; });
    }
    double minSecs() const
    {
        double m = runs.front().secs;
        for (const Figures &f : runs)
            m = std::min(m, f.secs);
        return m;
    }
    double medianSecs() const
    {
        std::vector<double> v;
        for (const Figures &f : runs)
            v.push_back(f.secs);
        std::sort(v.begin(), v.end());
        // Five runs give the third of the sorted times; six give the mean of the third and fourth.
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

void reportRuns(const char *what, const Runs &r)
{
    if (!r.ok()) {
        std::printf("%-34s failed\n", what);
        return;
    }
    // Rows, cells and peak come from the first run alone; only the times are taken over the whole
    // set.
    const Figures &f = r.runs.front();
    std::printf("%-34s %8lld rows %9lld cells  min %6.3f s  median %6.3f s  peak %7.1f MB (%zu runs)\n", what, f.rows,
                f.cells, r.minSecs(), r.medianSecs(), f.peakKb / 1024.0, r.runs.size());
}

// .xls: ours through the reader program against xlrd, runs interleaved.
void benchXls(const QString &self, const QString &dir, int rows, int cols, int runs)
{
    const QString xls = dir + QStringLiteral("/bench-writeexcel-%1x%2.xls").arg(rows).arg(cols);
    QElapsedTimer t;
    t.start();
    // Without the file the .xls part is left out with a message, and the program still ends
    // normally.
    if (const QString error = writeXlsElsewhere(xls, rows, cols); !error.isEmpty()) {
        std::printf(".xls skipped: could not write it: %s\n", qPrintable(error));
        return;
    }
    std::printf(".xls by Spreadsheet::WriteExcel: %.1f MB, ready in %.1f s\n", QFileInfo(xls).size() / 1048576.0,
                t.elapsed() / 1000.0);
    const QString python = QStringLiteral("/usr/bin/python3");
    // The import is tried in a process of its own; a missing interpreter gives a non-zero result
    // too, so it also counts as no peer.
    const bool peer = QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")}) == 0;
    if (!peer)
        std::printf("python3-xlrd is missing (scripts/setup-deps installs it): the peer is skipped\n");
    Runs ours, theirs;
    // Taking turns spreads a change in the machine's load over both readers, where two separate
    // blocks could put it all on one.
    for (int i = 0; i < runs; ++i) {
        ours.runs.push_back(run(self, {QStringLiteral("--read"), xls}));
        if (peer)
            theirs.runs.push_back(run(python, {QStringLiteral("-c"), pythonScript(kXlrd), xls}));
    }
    reportRuns("SpreadsheetReader .xls (program)", ours);
    if (peer)
        reportRuns("xlrd 1.2 .xls, every cell", theirs);
    // The ratios below need times from both sides, so one failed run of either ends it here.
    if (!ours.ok() || !peer || !theirs.ok())
        return;
    // A difference would mean that the two did not read the same content, which puts the
    // comparison in doubt; it is reported and the table still follows.
    if (ours.runs.front().cells != theirs.runs.front().cells)
        std::printf("cell counts differ: ours %lld, xlrd %lld\n", ours.runs.front().cells, theirs.runs.front().cells);
    // The ratio is ours divided by the peer's, so smaller is better: 0.20 s against 2.50 s gives
    // 0.080 and meets the goal.
    std::printf("measure | ours | peer | ratio | goal\n");
    std::printf(".xls %dx%d read, min s | %.3f | %.3f | %.3f | <= 0.10\n", rows, cols, ours.minSecs(), theirs.minSecs(),
                ours.minSecs() / theirs.minSecs());
    std::printf(".xls %dx%d read, median s | %.3f | %.3f | %.3f | <= 0.10\n", rows, cols, ours.medianSecs(),
                theirs.medianSecs(), ours.medianSecs() / theirs.medianSecs());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program starts itself with these arguments to do one read. This has to be settled before
    // the arguments are taken as numbers, or the child would build workbooks instead.
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return readOne(args.at(2));
    const int rows = args.value(1, QStringLiteral("100000")).toInt();
    const int cols = args.value(2, QStringLiteral("20")).toInt();
    // At least five runs: 3 is raised to 5, 8 stays 8. It applies to the .xls readers; each .xlsx
    // reader runs once.
    const int runs = std::max(5, args.value(4, QStringLiteral("5")).toInt());
    // Removed with its contents when main returns, so the .xls outlives the program only in a
    // folder that was given.
    QTemporaryDir temp;
    const QString dir = args.size() > 3 ? args.at(3) : temp.path();
    QDir().mkpath(dir);
    const QString xlsx = dir + QStringLiteral("/bench.xlsx");
    QElapsedTimer t;
    t.start();
    if (!writeXlsx(xlsx, rows, cols)) {
        std::fprintf(stderr, "could not write the workbook\n");
        return 1;
    }
    const qint64 xml = unpackedXml(xlsx);
    std::printf("workbook: %d rows x %d columns, written in %.1f s; .xlsx %.1f MB (sheet + shared strings XML unpacked %.1f MB)\n",
                rows, cols, t.elapsed() / 1000.0, QFileInfo(xlsx).size() / 1048576.0, xml / 1048576.0);
    const Figures ours = run(app.applicationFilePath(), {QStringLiteral("--read"), xlsx});
    const Figures py = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), pythonScript(kOpenpyxl), xlsx});
    report("SpreadsheetReader .xlsx", ours);
    report("openpyxl read-only .xlsx", py);
    // The two ratios point opposite ways: 10 s for openpyxl against 2 s for ours prints 5.0x,
    // where more is better, while the memory, turned from KB into bytes to match `xml`, should be
    // low.
    if (ours.ok && py.ok && ours.secs > 0)
        std::printf("speed: %.1fx openpyxl (goal >= 5x); peak memory above start: %.2fx the unpacked XML (goal < 3x)\n",
                    py.secs / ours.secs, (ours.peakKb - ours.baseKb) * 1024.0 / double(xml));
    benchXls(app.applicationFilePath(), dir, rows, cols, runs);
    return 0;
}
