// .xls read in a separate program. The .xls parser has crashed on damaged
// files (found by fuzzing, inside the library's text conversion), so a bad
// workbook must end a helper process, never the client.
//
// The program is started once to list the sheets and once per sheet read:
//   <program> <file>          -> names
//   <program> <file> <index>  -> one sheet
// and answers on its standard output (QDataStream):
//   quint32 magic, QString error, then QStringList names
//   or: QStringList columns, qint64 records, per record qint32 n and n x (quint32 column, QString text)
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/spreadsheet_reader.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QMutex>
#include <QProcess>
#include <QTemporaryFile>

namespace {

constexpr quint32 kMagic = 0x584C5331; // "XLS1"
constexpr int kTimeoutMs = 180000;

QMutex g_programLock;
QString g_program;

void setupStream(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_6_0);
}

// The answer's head: empty, or the reader's error (a foreign or cut-off
// answer counts as a damaged workbook).
QString readHead(QDataStream &in)
{
    quint32 magic = 0;
    QString error;
    in >> magic >> error;
    if (magic != kMagic || in.status() != QDataStream::Ok)
        return SheetErrors::Damaged;
    return error;
}

class IsolatedXlsBook : public SpreadsheetBook {
public:
    IsolatedXlsBook(const QString &program, const QString &path) : m_program(program), m_path(path) {}
    IsolatedXlsBook(const QString &program, const QByteArray &data) : m_program(program), m_data(data) {}

    QString open() override
    {
        if (m_path.isEmpty()) {
            m_temp = std::make_unique<QTemporaryFile>();
            if (!m_temp->open() || m_temp->write(m_data) != m_data.size() || !m_temp->flush())
                return SheetErrors::NotFound;
            m_path = m_temp->fileName();
            m_data.clear();
        }
        QByteArray answer;
        if (QString error = run({m_path}, answer); !error.isEmpty())
            return error;
        QDataStream in(answer);
        setupStream(in);
        if (QString error = readHead(in); !error.isEmpty())
            return error;
        in >> m_names;
        return in.status() == QDataStream::Ok ? QString() : SheetErrors::Damaged;
    }

    QStringList sheetNames() const override { return m_names; }

    QString readSheet(int index, SheetData &out) override
    {
        out.clear();
        if (index < 0 || index >= m_names.size())
            return SheetErrors::NoSheet;
        QByteArray answer;
        if (QString error = run({m_path, QString::number(index)}, answer); !error.isEmpty())
            return error;
        QDataStream in(answer);
        setupStream(in);
        if (QString error = readHead(in); !error.isEmpty())
            return error;
        QStringList columns;
        qint64 records = 0;
        in >> columns >> records;
        if (in.status() != QDataStream::Ok || records < 0 || records > qint64(SheetData::MaxRows))
            return SheetErrors::Damaged;
        // The header row again: a column named "F<n>" by the reader stays so.
        for (int c = 0; c < columns.size(); ++c)
            if (!out.addCell(0, quint32(c), columns[c]))
                return SheetErrors::TooLarge;
        for (qint64 r = 0; r < records; ++r) {
            qint32 n = 0;
            in >> n;
            if (in.status() != QDataStream::Ok || n < 0)
                return SheetErrors::Damaged;
            for (qint32 i = 0; i < n; ++i) {
                quint32 column = 0;
                QString text;
                in >> column >> text;
                if (in.status() != QDataStream::Ok)
                    return SheetErrors::Damaged;
                if (!out.addCell(quint32(r + 1), column, text))
                    return SheetErrors::TooLarge;
            }
        }
        out.finish();
        return {};
    }

private:
    // Empty on a clean exit with the answer in `out`.
    QString run(const QStringList &args, QByteArray &out) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(m_program, args, QIODevice::ReadOnly);
        if (!p.waitForStarted(10000))
            return SheetErrors::NotWorkbook + QStringLiteral("（无法启动读取程序）");
        // Read as it comes: a full pipe would stall the reader.
        QElapsedTimer clock;
        clock.start();
        while (p.state() != QProcess::NotRunning) {
            if (clock.hasExpired(kTimeoutMs)) {
                p.kill();
                p.waitForFinished(5000);
                return SheetErrors::Damaged + QStringLiteral("（读取超时）");
            }
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        out += p.readAllStandardOutput();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return SheetErrors::Damaged;
        return {};
    }

    QString m_program;
    QString m_path;
    QByteArray m_data;
    std::unique_ptr<QTemporaryFile> m_temp;
    QStringList m_names;
};

void writeHead(QDataStream &s, const QString &error)
{
    s << kMagic << error;
}

} // namespace

void SpreadsheetReader::setXlsReaderProgram(const QString &program)
{
    QMutexLocker l(&g_programLock);
    g_program = program;
}

QString SpreadsheetReader::xlsReaderProgram()
{
    QMutexLocker l(&g_programLock);
    return g_program;
}

std::unique_ptr<SpreadsheetBook> MakeIsolatedXlsBook(const QString &program, const QString &path)
{
    return std::make_unique<IsolatedXlsBook>(program, path);
}

std::unique_ptr<SpreadsheetBook> MakeIsolatedXlsBookFromData(const QString &program, const QByteArray &data)
{
    return std::make_unique<IsolatedXlsBook>(program, data);
}

int RunXlsReaderProgram(const QStringList &args, QIODevice &out)
{
    if (args.size() < 1 || args.size() > 2)
        return 2;
    QDataStream s(&out);
    setupStream(s);
    std::unique_ptr<SpreadsheetBook> book = MakeXlsBook(args[0]);
    if (QString error = book->open(); !error.isEmpty()) {
        writeHead(s, error);
        return 0;
    }
    if (args.size() == 1) {
        writeHead(s, {});
        s << book->sheetNames();
        return 0;
    }
    bool ok = false;
    const int index = args[1].toInt(&ok);
    SheetData sheet;
    const QString error = ok ? book->readSheet(index, sheet) : SheetErrors::NoSheet;
    writeHead(s, error);
    if (!error.isEmpty())
        return 0;
    s << sheet.columns() << qint64(sheet.rowCount());
    for (qsizetype r = 0; r < sheet.rowCount(); ++r) {
        qint32 n = 0;
        for (int c = 0; c < sheet.columnCount(); ++c)
            if (!sheet.cellView(r, c).isEmpty())
                ++n;
        s << n;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            const QStringView v = sheet.cellView(r, c);
            if (!v.isEmpty())
                s << quint32(c) << v.toString();
        }
    }
    return s.status() == QDataStream::Ok ? 0 : 3;
}
