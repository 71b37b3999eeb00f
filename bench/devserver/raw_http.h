/*
 * Speaks HTTP over blocking socket calls and starts the process that answers them. `post()` runs
 * the whole cycle: it opens a socket if none is held, sends head and body, and lets `readAnswer()`
 * collect bytes through `fill()` into `m_buffer`. That buffer outlives an answer, since one read
 * may bring more than one. A caller that uses the steps singly must keep the order open, send,
 * read. The port to connect to is the one `startDevserver()` reads from the child's output.
 */
#pragma once
// What the benches against the stand-in server share: one kept-alive
// HTTP/1.1 connection over a plain socket (from any loopback address), and
// the server started as a child process with fresh demonstration data.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// One kept-alive HTTP/1.1 connection; reconnects when the server closed it.
class Connection {
public:
    // `from`: the loopback address the connection comes from ("127.0.0.2"),
    // empty for any. `timeoutSec`: longest wait for an answer, 0 for none.
    explicit Connection(int port, std::string from = {}, int timeoutSec = 0)
        : m_port(port), m_from(std::move(from)), m_timeoutSec(timeoutSec)
    {}
    ~Connection() { close(); }
    // The destructor closes the descriptor, so two copies would close the same number twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool post(const std::string &method, const QByteArray &body, const std::string &token, QByteArray *answer)
    {
        // A socket the server closed between requests shows it only when used, so the first
        // failure leads to a new connection. The second round also follows a timeout, so the
        // server may get the same request twice.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_fd < 0 && !open())
                return false;
            std::string req = head(method, body.size(), token);
            req.append(body.constData(), size_t(body.size()));
            if (sendAll(req) && readAnswer(answer))
                return true;
            close();
        }
        return false;
    }

    // The request line and headers of a POST of `length` bytes.
    static std::string head(const std::string &method, qint64 length, const std::string &token = {})
    {
        // `length` counts the body alone. The caller must send exactly that many bytes after the
        // blank line, or the next request on the connection starts in the wrong place.
        std::string req = "POST /LXSSrv/7.1/TServerMethods1/" + method + "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          + "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n";
        if (!token.empty())
            req += "X-Session-Token: " + token + "\r\n";
        return req + "\r\n";
    }

    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The source address must be bound before connecting, because connecting fixes it. The
        // port stays 0, which lets the system choose one.
        if (!m_from.empty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, m_from.c_str(), &local.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
                close();
                return false;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        // Sends small writes at once instead of holding them until earlier data is acknowledged,
        // which would add waiting to the timings.
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (m_timeoutSec > 0) {
            timeval tv{m_timeoutSec, 0};
            // The limit holds for each `recv`, so an answer that arrives in pieces can take longer
            // in total.
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close();
            return false;
        }
        // Bytes left from a former connection would otherwise be read as the start of the next
        // answer.
        m_buffer.clear();
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool sendAll(const std::string &s) { return sendAll(s.data(), s.size()); }
    bool sendAll(const char *data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            // `send` may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a signal that ends the process.
            const ssize_t n = ::send(m_fd, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    // The answer's status (200, 503, ...) and body; false when the
    // connection ended or timed out first.
    bool readAnswer(QByteArray *answer)
    {
        size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!fill())
                return false;
        }
        const std::string head = m_buffer.substr(0, end);
        // In "HTTP/1.1 200 OK" the status starts at index 9, and `atoi` stops at the space after
        // it. A shorter line gives 0.
        m_status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
        // Without the header, in exactly this spelling, the body counts as empty.
        size_t length = 0;
        const size_t at = head.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        // The 4 is the blank line's length: with the head ending at 100 and a body of 20, 124
        // bytes are needed.
        while (m_buffer.size() < end + 4 + length) {
            if (!fill())
                return false;
        }
        *answer = QByteArray(m_buffer.data() + end + 4, qsizetype(length));
        // Removes this answer only; bytes behind it belong to the next one.
        m_buffer.erase(0, end + 4 + length);
        // Closing now lets the next `post()` connect at once rather than lose its first attempt.
        if (head.find("Connection: close") != std::string::npos)
            close();
        return true;
    }
    int status() const { return m_status; }
    int fd() const { return m_fd; }

private:
    bool fill()
    {
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // 0 means the peer closed the connection, a negative value an error or the receive
        // timeout; all end the answer.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, size_t(n));
        return true;
    }

    int m_port;
    std::string m_from;
    int m_timeoutSec = 0;
    int m_fd = -1;
    int m_status = 0;
    std::string m_buffer;
};

// Starts the server with "--port 0 --demo --db <dbPath>" and `extra`;
// returns its port, 0 when it did not start.
inline int startDevserver(QProcess &server, const QString &binary, const QString &dbPath, const QStringList &extra = {})
{
    // Passes the child's error output on to ours, while its standard output stays readable for the
    // port.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(binary, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
                                     QStringLiteral("--db"), dbPath}
                             + extra);
    int port = 0;
    QByteArray output;
    while (port == 0 && server.waitForReadyRead(60000)) {
        output += server.readAllStandardOutput();
        const int at = int(output.indexOf("listening on 127.0.0.1:"));
        // The newline must have arrived too, or a port cut between two reads ("80" of "8080")
        // would be taken as whole. The searched text is 23 characters long, so the number starts
        // at `at + 23`.
        if (at >= 0 && output.indexOf('\n', at) > at)
            port = output.mid(at + 23, output.indexOf('\n', at) - at - 23).trimmed().toInt();
    }
    if (port == 0)
        std::fprintf(stderr, "the server did not start: %s\n", output.constData());
    return port;
}
