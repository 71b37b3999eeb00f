/*
 * Reads one HTTP/1.x answer from a source of bytes and splits it into status, headers and body.
 * Bytes arrive through more(), which appends to the shared buffer m_buf; readLine and readExact
 * take from its front and leave the rest for the next step. read parses the head first, then picks
 * one of the ways a body can end: none, chunked, a stated length, or the close of the connection.
 * The first failure stops the reading and is kept in m_fail and m_error, while m_eof marks an
 * ordinary end of stream.
 */
#include "http_answer_reader.h"

#include "platform/data/bulk_memory.h"
#include "platform/os/heap_policy.h"

#include <limits>

namespace HttpAnswer {
namespace {

// Tested only while no line end is in the buffer, so it limits how much is gathered in search of
// one, not the exact length of a line.
constexpr qsizetype kMaxLine = 64 * 1024; // one head line
constexpr int kMaxHeadLines = 1000;
// A body announced at this size or above gets no memory in advance and grows as its bytes really
// arrive.
constexpr qint64 kMaxReserve = qint64(1) << 30;

// Hex digits only (spaces around them allowed); false for anything else and
// for a size past what a 64-bit count holds.
bool parseChunkSize(const QByteArray &text, qint64 &size)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return false;
    qint64 v = 0;
    for (const char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Checked before multiplying: at most max/16 may be held, so v * 16 + 15 just reaches the
        // largest qint64. For "1a3" v goes 1, 26, 419.
        if (v > (std::numeric_limits<qint64>::max() >> 4))
            return false;
        v = v * 16 + d;
    }
    size = v;
    return true;
}

} // namespace

QString failText(Fail f)
{
    switch (f) {
    case Fail::Cancelled: return QStringLiteral("Cancelled");
    case Fail::ResponseTimeout: return QStringLiteral("Response timed out");
    case Fail::TooLarge: return QStringLiteral("Answer too large");
    default: return QStringLiteral("The server closed the connection before answering");
    }
}

// The first header of that name wins. An absent header and one with an empty value both give an
// empty result.
QByteArray Answer::header(const char *name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

Reader::Reader(Source source, qint64 maxBodyBytes, Progress progress)
    : m_source(std::move(source)), m_maxBody(maxBodyBytes), m_progress(std::move(progress))
{}

// Returns false so that a caller can record the failure and leave in one statement.
bool Reader::setFail(Fail f, const QString &text)
{
    m_fail = f;
    m_error = text;
    return false;
}

// Appends whatever arrives next to m_buf; false at the end of the stream
// (m_eof set) or on a failure (m_fail set).
bool Reader::more()
{
    if (m_eof)
        return false;
    const Fail f = m_source(m_buf);
    if (f == Fail::None)
        return true;
    // The end of the stream isn't a failure at this level: it rightly ends a body without a stated
    // length, but cuts short a line or a counted body. The caller decides which it is.
    if (f == Fail::Closed) {
        m_eof = true;
        return false;
    }
    return setFail(f, failText(f));
}

// Takes one line without its line end, accepting "\r\n" as well as a bare "\n". Whatever follows
// stays in m_buf, which may already be the start of the body.
bool Reader::readLine(QByteArray &line)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype nl = m_buf.indexOf('\n', from);
        if (nl >= 0) {
            line = m_buf.left(nl);
            if (line.endsWith('\r'))
                line.chop(1);
            m_buf.remove(0, nl + 1);
            return true;
        }
        if (m_buf.size() > kMaxLine)
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: head line too long"));
        // The bytes searched so far hold no line end, so the next search starts with the new ones.
        from = m_buf.size();
        // A stream that ends inside a line becomes Fail::Closed; a failure more() already recorded
        // is kept as it is.
        if (!more())
            return m_fail != Fail::None ? false : setFail(Fail::Closed, failText(Fail::Closed));
    }
}

// Whether `add` more bytes fit after `have` (both counts, never negative):
// compared without adding, so that a hostile size cannot wrap the sum.
bool Reader::fits(qint64 have, qint64 add) const
{
    // A limit of zero or less means no limit but what a byte array can count. With limit 100, 60
    // held and 50 to add, 50 <= 100 holds but 60 <= 50 does not, so it is refused. The first test
    // also keeps the subtraction from going negative.
    const qint64 limit = m_maxBody > 0 ? m_maxBody : qint64(std::numeric_limits<qsizetype>::max());
    return add <= limit && have <= limit - add;
}

// `total`: the whole body's length when the head told it, for progress.
bool Reader::readExact(qint64 n, QByteArray &out, qint64 total)
{
    // The whole amount is judged before any of it is read. Since `out` grows over all chunks, the
    // limit applies to their sum.
    if (!fits(out.size(), n))
        return setFail(Fail::TooLarge, failText(Fail::TooLarge));
    while (n > 0) {
        if (m_buf.isEmpty() && !more())
            return m_fail != Fail::None ? false : setFail(Fail::Closed, failText(Fail::Closed));
        // The buffer may reach past this part: with 10 bytes wanted and 14 held, 10 are taken and
        // 4 stay for the next chunk line or part.
        const qsizetype take = qsizetype(qMin<qint64>(n, m_buf.size()));
        out.append(m_buf.constData(), take);
        m_buf.remove(0, take);
        n -= take;
        progress(out.size(), total);
    }
    return true;
}

void Reader::progress(qint64 got, qint64 total) const
{
    if (m_progress)
        m_progress(got, total);
}

// Expects an Answer with an empty body, since body bytes are appended. On false the Answer may be
// partly filled and m_fail tells why.
bool Reader::read(const QByteArray &verb, Answer &a)
{
    // Status line; interim 1xx answers are skipped.
    for (;;) {
        QByteArray line;
        if (!readLine(line))
            return false;
        if (!line.startsWith("HTTP/1."))
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: no HTTP status line"));
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        // For "HTTP/1.1 200 OK" the second part is "200". With no second part the text is empty
        // and fails the conversion, so it counts as a bad status.
        a.status = parts.value(1).toInt(&ok);
        if (!ok || a.status < 100 || a.status > 999)
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad status"));
        // Drops the headers of a skipped interim answer, so that they don't mix with those of the
        // final one.
        a.headers.clear();
        for (int i = 0;; ++i) {
            if (i > kMaxHeadLines)
                return setFail(Fail::Malformed, QStringLiteral("Malformed answer: head too long"));
            if (!readLine(line))
                return false;
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            // A line without a colon, or with nothing before it, is passed over and doesn't fail
            // the answer.
            if (colon <= 0)
                continue;
            a.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        if (a.status >= 200)
            break;
    }

    // These answers have no body even if a Content-Length is given, so this must come before the
    // length is looked at; otherwise the reader would wait for bytes that don't come.
    if (verb == "HEAD" || a.status == 204 || a.status == 304)
        return true;
    // Tested before Content-Length because chunked coding overrides a stated length.
    if (a.header("Transfer-Encoding").toLower().contains("chunked"))
        return readChunked(a.body);
    const QByteArray lenText = a.header("Content-Length");
    if (!lenText.isEmpty()) {
        bool ok = false;
        const qint64 len = lenText.toLongLong(&ok);
        if (!ok || len < 0)
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad Content-Length"));
        // Refuses an oversized body from its announced length, before memory is set aside for it.
        if (!fits(0, len))
            return setFail(Fail::TooLarge, failText(Fail::TooLarge));
        if (len < kMaxReserve)
            a.body.reserve(qsizetype(len));
        // A body this long is mapped for itself (SetLargeBlockPolicy) and
        // given back when freed; on huge pages its first touch is cheap.
        if (len >= qint64(LargeBlockBytes) && a.body.capacity() >= len)
            BulkMemory::hintHugePages(a.body.data(), size_t(a.body.capacity()));
        if (!readExact(len, a.body, len))
            return false;
        // For a length of 0 readExact makes no report, so this is the only one the caller gets.
        progress(a.body.size(), len);
        return true;
    }
    // Until the server closes.
    for (;;) {
        // On the first pass m_buf holds body bytes that came along with the head; they count
        // towards the limit like later ones.
        if (!fits(a.body.size(), m_buf.size()))
            return setFail(Fail::TooLarge, failText(Fail::TooLarge));
        a.body.append(m_buf);
        m_buf.clear();
        // -1 tells the receiver that the total isn't known.
        progress(a.body.size(), -1);
        // Here the end of the stream completes the body, so only a recorded failure makes the
        // result false.
        if (!more())
            return m_fail == Fail::None;
    }
}

// Joins the chunks into `out`. From "5\r\nhello\r\n0\r\n\r\n" it reads size 5, takes "hello",
// checks the empty rest of that line, then size 0 and the empty line that ends the body.
bool Reader::readChunked(QByteArray &out)
{
    for (;;) {
        QByteArray line;
        if (!readLine(line))
            return false;
        // A chunk size may carry extensions after a semicolon, which are ignored: "1a;x=y" means
        // 26 bytes.
        const qsizetype semi = line.indexOf(';');
        qint64 size = 0;
        if (!parseChunkSize(semi >= 0 ? line.left(semi) : line, size))
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad chunk size"));
        if (size == 0) {
            // Trailer lines up to the empty one.
            for (int i = 0; i <= kMaxHeadLines; ++i) {
                if (!readLine(line))
                    return false;
                if (line.isEmpty())
                    return true;
            }
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: trailer too long"));
        }
        if (!readExact(size, out))
            return false;
        // The data is followed by its own line end, so the next line must be empty. Anything else
        // means that the stated size and the data disagree, and later sizes would be read from the
        // wrong place.
        if (!readLine(line))
            return false;
        if (!line.isEmpty())
            return setFail(Fail::Malformed, QStringLiteral("Malformed answer: bad chunk end"));
    }
}

} // namespace HttpAnswer
