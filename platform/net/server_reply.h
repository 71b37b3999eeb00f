#pragma once
// Reader of server answers. An answer is usable only in this shape:
//   {"<any key>": [ { ...answer members... }, ... ], ...}
// i.e. the root is an object, its first member holds an array and element 0
// of that array is an object. Every answer member is read through its text
// form, so a number may come as a JSON number or as a JSON string.
//
// The reader validates the whole body but keeps member values as spans of the
// body it owns: a large string member ("datacontent") is not copied unless it
// contains escapes, and then only once. Not thread-safe: one thread reads a
// reply at a time.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <string_view>

class ServerReply {
public:
    ServerReply();
    ~ServerReply();
    ServerReply(ServerReply &&other) noexcept;
    ServerReply &operator=(ServerReply &&other) noexcept;
    ServerReply(const ServerReply &) = delete;
    ServerReply &operator=(const ServerReply &) = delete;

    // Parses an answer body (taking it over). A body that is not valid UTF-8
    // is taken as text in the Chinese ANSI code page (GB18030) first.
    static ServerReply parse(QByteArray body);
    // An unusable reply that only carries why (transport failure and the like).
    static ServerReply failure(const QString &errorText);

    bool isValid() const;
    // Why the reply is not usable; empty for a valid reply.
    QString errorText() const;
    // The key of the root's first member ("result" from most servers).
    QString rootKey() const;

    // --- answer members (element 0 of the array); all false/empty when invalid
    bool has(QStringView key) const;
    QStringList keys() const;
    // Text form: a string's content, a number as written, "true", "false",
    // "null", an object or array as its JSON text. Empty when absent.
    QString text(QStringView key, bool *found = nullptr) const;
    // The integer behind a member's text form (surrounding blanks allowed).
    // ok is false when the member is absent, not a number or out of range.
    int intValue(QStringView key, bool *ok = nullptr) const;
    qint64 int64Value(QStringView key, bool *ok = nullptr) const;
    // A string member as UTF-8 without copying (valid while the reply lives).
    // Empty view when absent or not a string.
    std::string_view utf8(QStringView key) const;
    // A string member's UTF-8 bytes handed over to be overwritten where they
    // lie (a large Base64 member decoded in place needs no second buffer).
    // The member is spent: it reads as absent afterwards. Empty when absent
    // or not a string.
    std::span<char> takeUtf8(QStringView key);
    // A member holding an array of strings (numbers taken as their text).
    QStringList stringList(QStringView key, bool *ok = nullptr) const;

    // Releases the body and everything read from it; the reply becomes invalid.
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
