#pragma once
// Reads one HTTP/1.1 answer from a byte source: the status line (interim 1xx
// answers skipped), the head, and the body framed by Content-Length, by
// chunks or by the end of the stream, never longer than a limit. The
// transfer feeds it from its socket; the fuzz harness feeds it plain bytes.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace HttpAnswer {

enum class Fail { None, ConnectTimeout, ResponseTimeout, Cancelled, Closed, Socket, Malformed, TooLarge };

// The message of a failure of waiting or of size.
QString failText(Fail f);

struct Answer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const char *name) const; // the first of that name, any case
};

// Appends what arrives next to `buf` and returns Fail::None; Fail::Closed at
// the end of the stream; any other value is a failure that ends the read.
using Source = std::function<Fail(QByteArray &buf)>;
using Progress = std::function<void(qint64 received, qint64 total)>; // total -1 when unknown

class Reader {
public:
    // maxBodyBytes 0 accepts any length a byte array can hold.
    Reader(Source source, qint64 maxBodyBytes, Progress progress = {});

    // False when no whole answer arrived; fail() and error() say why. A body
    // longer than the limit is refused before it is read.
    bool read(const QByteArray &verb, Answer &answer);

    Fail fail() const { return m_fail; }
    const QString &error() const { return m_error; }

private:
    Source m_source;
    qint64 m_maxBody;
    Progress m_progress;
    QByteArray m_buf; // received, not yet consumed
    bool m_eof = false;
    Fail m_fail = Fail::None;
    QString m_error;

    bool setFail(Fail f, const QString &text);
    bool more();
    bool readLine(QByteArray &line);
    bool fits(qint64 have, qint64 add) const;
    bool readExact(qint64 n, QByteArray &out, qint64 total = -1);
    bool readChunked(QByteArray &out);
    void progress(qint64 got, qint64 total) const;
};

} // namespace HttpAnswer
