// .xls read in a separate program: the files come from outside, so a
// workbook that upsets the parser ends a helper process, never the client.
//
// One process per opened workbook: `<program> <file>` reads the file once,
// answers with the sheet names, then reads sheet numbers from its standard
// input (one per line) and answers each with that sheet's cells, until its
// input closes. Answers are frames on standard output:
//   u32 magic (once), then per frame: u32 kind, u32 length, payload
//   names: text error, u32 n, n x text       (text = u32 length + UTF-16)
//   cells: repeated u32 row, u32 column, text (the sheet in pieces, so the
//          client takes them in while the reader still parses)
//   end:   text error
#include "platform/sheet/spreadsheet_book.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "platform/sheet/xls_workbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QMutex>
#include <QProcess>
#include <QTemporaryFile>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 kMagic = 0x584C5332; // "XLS2"
// Three minutes for one whole request, an open or a sheet; the clock is not restarted by data that
// arrives in between.
constexpr int kTimeoutMs = 180000;
constexpr quint32 kNames = 1, kCells = 2, kEnd = 3;
// 64 MiB, tested before the payload buffer is sized, so a nonsense length cannot ask for a huge
// allocation.
constexpr quint32 kMaxFrame = 64u << 20;
// Fill mark of 1,048,576 bytes at which collected cells are sent. The cell that reaches it is
// still included, so a frame can be somewhat longer.
constexpr qsizetype kChunk = 1 << 20;

// Guards g_program, which readers on different threads may ask for while it is being set.
QMutex g_programLock;
QString g_program;

// Bytes go out in the machine's own order and FrameReader::u32() copies them back the same way;
// both ends run on one machine.
void putU32(QByteArray &b, quint32 v)
{
    b.append(reinterpret_cast<const char *>(&v), 4);
}

// The length counts UTF-16 units, not bytes: "AB" is written as the number 2 and then 4 bytes of
// text.
void putText(QByteArray &b, QStringView s)
{
    putU32(b, quint32(s.size()));
    b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// Reads the fields of one frame; every length is checked against what is left.
class FrameReader {
public:
    explicit FrameReader(const QByteArray &b) : m_p(b.constData()), m_end(b.constData() + b.size()) {}
    bool u32(quint32 &v)
    {
        if (m_end - m_p < 4)
            return false;
        std::memcpy(&v, m_p, 4);
        m_p += 4;
        return true;
    }
    bool text(QStringView &s)
    {
        quint32 n = 0;
        // Doubled in 64 bits, because a count of 0x80000000 times 2 would wrap to 0 in 32 bits and
        // pass the test.
        if (!u32(n) || quint64(m_end - m_p) < quint64(n) * 2)
            return false;
        // The view points into the frame without a copy, so it holds only until that frame's
        // buffer is changed or freed.
        s = QStringView(reinterpret_cast<const char16_t *>(m_p), qsizetype(n));
        m_p += qsizetype(n) * 2;
        return true;
    }
    bool atEnd() const { return m_p == m_end; }

private:
    const char *m_p;
    const char *m_end;
};

// The client's end of the protocol. open() starts the process and takes the names frame; each
// readSheet() then sends one request and must consume its answer up to the end frame, or the next
// answer would be out of step. m_broken records that this failed and bars further requests.
class IsolatedXlsBook : public SpreadsheetBook {
public:
    IsolatedXlsBook(const QString &program, const QString &path) : m_program(program), m_path(path) {}
    IsolatedXlsBook(const QString &program, const QByteArray &data) : m_program(program), m_data(data) {}
    ~IsolatedXlsBook() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Closing its input ends the request loop of the program, so it normally exits by
            // itself; the kill is for one that is still busy after two seconds.
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(2000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    QString open() override
    {
        if (m_path.isEmpty()) {
            m_temp = std::make_unique<QTemporaryFile>();
            // Flushed because the other process opens the file by its name and would miss bytes
            // still in this buffer. m_temp is kept as a member since the file is removed with it.
            if (!m_temp->open() || m_temp->write(m_data) != m_data.size() || !m_temp->flush())
                return SheetErrors::NotFound;
            m_path = m_temp->fileName();
            m_data.clear();
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Error output is kept apart from the frames and thrown away, so stray messages cannot be
        // taken for protocol data.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(m_program, {m_path});
        if (!m_process.waitForStarted(10000))
            return SheetErrors::NotWorkbook + QStringLiteral("（无法启动读取程序）");
        m_clock.start();
        quint32 magic = 0;
        if (!readExact(reinterpret_cast<char *>(&magic), 4) || magic != kMagic)
            return failed();
        quint32 kind = 0;
        QByteArray frame;
        if (!readFrame(kind, frame) || kind != kNames)
            return failed();
        FrameReader in(frame);
        QStringView error;
        quint32 n = 0;
        if (!in.text(error) || !in.u32(n))
            return failed();
        if (!error.isEmpty())
            return error.toString();
        for (quint32 i = 0; i < n; ++i) {
            QStringView name;
            if (!in.text(name))
                return failed();
            m_names << name.toString();
        }
        return {};
    }

    QStringList sheetNames() const override { return m_names; }

    void moveToThread(QThread *thread) override
    {
        // QProcess and QTemporaryFile are QObjects bound to a thread, so both have to move; the
        // other members are plain values.
        m_process.moveToThread(thread);
        if (m_temp)
            m_temp->moveToThread(thread);
    }

    void setCancelCheck(std::function<bool()> cancelled) override { m_cancelled = std::move(cancelled); }

    QString readSheet(int index, SheetData &out) override
    {
        out.clear();
        if (index < 0 || index >= m_names.size())
            return SheetErrors::NoSheet;
        if (m_broken || m_process.state() != QProcess::Running)
            return SheetErrors::Damaged;
        m_clock.start();
        // The newline ends the request, as the program reads whole lines: index 2 is sent as "2"
        // and a line break.
        m_process.write(QByteArray::number(index) + '\n');
        m_process.waitForBytesWritten(10000);
        QByteArray frame;
        // Takes cell frames until the end frame, and only that one completes the sheet. An error
        // text in it leaves m_broken unset, because the answer was read to its end and another
        // sheet can still be asked for.
        for (;;) {
            quint32 kind = 0;
            if (!readFrame(kind, frame))
                return failed();
            FrameReader in(frame);
            if (kind == kEnd) {
                QStringView error;
                if (!in.text(error))
                    return failed();
                if (!error.isEmpty()) {
                    out.clear();
                    return error.toString();
                }
                out.finish();
                return {};
            }
            if (kind != kCells)
                return failed();
            while (!in.atEnd()) {
                quint32 row = 0, column = 0;
                QStringView text;
                if (!in.u32(row) || !in.u32(column) || !in.text(text))
                    return failed();
                if (!out.addCell(row, column, text)) {
                    // Frames still in the pipe would be taken for the answer to the next request,
                    // so this process gets no further one.
                    m_broken = true; // the rest of the answer is not read
                    out.clear();
                    return SheetErrors::TooLarge;
                }
            }
        }
    }

private:
    // The reader died, timed out or answered nonsense: it is not asked again.
    QString failed()
    {
        m_broken = true;
        if (m_timedOut)
            return SheetErrors::Damaged + QStringLiteral("（读取超时）");
        if (m_stopped)
            return SheetErrors::Damaged + QStringLiteral("（读取已取消）");
        return SheetErrors::Damaged;
    }

    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // On a true answer the process is already stopped when this returns, so callers only have to
    // give up; m_stopped selects the error text in failed().
    bool cancelled()
    {
        if (!m_cancelled || !m_cancelled())
            return false;
        m_stopped = true;
        stop();
        return true;
    }

    // Collects exactly n bytes in as many pieces as they come: with 3 of 8 there, it takes 3 and
    // waits for the other 5. Timeout and cancel are looked at only when nothing is buffered.
    bool readExact(char *dst, qint64 n)
    {
        while (n > 0) {
            if (m_process.bytesAvailable() == 0) {
                if (m_clock.hasExpired(kTimeoutMs)) {
                    m_timedOut = true;
                    stop();
                    return false;
                }
                if (cancelled())
                    return false;
                // Waits in slices of 200 ms so a cancel is noticed soon. A slice without data is
                // no failure while the process runs, and bytes left by one that has ended are
                // still read.
                if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning
                    && m_process.bytesAvailable() == 0)
                    return false;
                continue;
            }
            const qint64 got = m_process.read(dst, n);
            if (got <= 0)
                return false;
            dst += got;
            n -= got;
        }
        return true;
    }

    bool readFrame(quint32 &kind, QByteArray &payload)
    {
        // a reader that streams without pause is asked between frames
        if (m_process.bytesAvailable() > 0 && cancelled())
            return false;
        quint32 head[2];
        if (!readExact(reinterpret_cast<char *>(head), 8) || head[1] > kMaxFrame)
            return false;
        kind = head[0];
        // The caller's buffer is reused, so views into the previous frame end here.
        payload.resize(qsizetype(head[1]));
        return readExact(payload.data(), head[1]);
    }

    QString m_program;
    QString m_path;
    QByteArray m_data;
    std::unique_ptr<QTemporaryFile> m_temp;
    QProcess m_process;
    QElapsedTimer m_clock;
    QStringList m_names;
    bool m_broken = false;
    bool m_timedOut = false;
    bool m_stopped = false;
    std::function<bool()> m_cancelled;
};

// The reader program's side: frames written as they fill.
class FrameWriter : public XlsCellSink {
public:
    explicit FrameWriter(QIODevice &out) : m_out(out) {}
    bool cell(quint32 row, quint32 column, QStringView text) override
    {
        // Nothing is sent for an empty cell, so the client gets no addCell() call for it.
        if (text.isEmpty())
            return true;
        // The same layout as two putU32() and a putText(), written in place: a cell with "AB"
        // takes 12 + 4 = 16 bytes.
        const quint32 head[3] = {row, column, quint32(text.size())};
        const size_t bytes = size_t(text.size()) * 2;
        const size_t at = m_cells.size();
        // the buffer keeps its capacity from frame to frame
        m_cells.resize(at + sizeof head + bytes);
        std::memcpy(m_cells.data() + at, head, sizeof head);
        std::memcpy(m_cells.data() + at + sizeof head, text.utf16(), bytes);
        return m_cells.size() < size_t(kChunk) || flushCells();
    }
    // Called at the fill mark and once more before each end frame. With nothing collected it
    // writes no frame and counts as success.
    bool flushCells()
    {
        bool ok = true;
        if (!m_cells.empty()) {
            // The payload only borrows m_cells, so the buffer is cleared after the write and not
            // before.
            ok = frame(kCells, QByteArray::fromRawData(m_cells.data(), qsizetype(m_cells.size())));
            m_cells.clear();
        }
        return ok;
    }
    bool frame(quint32 kind, const QByteArray &payload)
    {
        QByteArray head;
        putU32(head, kind);
        putU32(head, quint32(payload.size()));
        return m_out.write(head) == head.size() && m_out.write(payload) == payload.size();
    }

private:
    QIODevice &m_out;
    std::vector<char> m_cells;
};

} // namespace

// Takes effect for .xls workbooks opened later; a book already open keeps the program it was made
// with.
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

// Writes the magic, the names frame and then one answer per request line. Returns 2 for a wrong
// number of arguments, 3 when output cannot be written, and 0 once input closes or when the
// workbook did not open, as that error has already gone out in the names frame.
int RunXlsReaderProgram(const QStringList &args, QIODevice &in, QIODevice &out)
{
    if (args.size() != 1)
        return 2;
    const quint32 magic = kMagic;
    if (out.write(reinterpret_cast<const char *>(&magic), 4) != 4)
        return 3;
    FrameWriter writer(out);
    // Declared before book so that the mapped file is still there when book is destroyed.
    QFile file;
    XlsWorkbook book;
    const QString error = OpenXlsFile(args[0], file, book);
    QByteArray names;
    putText(names, error);
    const QStringList list = error.isEmpty() ? book.sheetNames() : QStringList();
    putU32(names, quint32(list.size()));
    for (const QString &n : list)
        putText(names, n);
    if (!writer.frame(kNames, names))
        return 3;
    if (!error.isEmpty())
        return 0;
    for (;;) {
        // blocks until the client asks again or closes our input
        const QByteArray raw = in.readLine();
        // Empty only when input has ended: a blank line still holds its line break, fails as a
        // number and is answered with NoSheet.
        if (raw.isEmpty())
            break;
        const QByteArray line = raw.trimmed();
        bool ok = false;
        const int index = line.toInt(&ok);
        const QString sheetError = ok ? book.readSheet(index, writer) : SheetErrors::NoSheet;
        QByteArray end;
        putText(end, sheetError);
        // The last cells, short of the fill mark, must go out before the end frame, because the
        // client stops reading there. A failed sheet gets its end frame too, and the loop goes on.
        if (!writer.flushCells() || !writer.frame(kEnd, end))
            return 3;
    }
    return 0;
}
