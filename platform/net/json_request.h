#pragma once
// Writer of request bodies: a flat JSON object whose members keep the order
// in which they were added. Values are strings, integers or arrays of
// strings. The output is pure ASCII: every character below 32 or above 127
// is written as a \uXXXX escape (non-BMP characters as surrogate pairs).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class JsonRequest {
public:
    JsonRequest &addString(const QString &key, const QString &value);
    JsonRequest &addInt(const QString &key, qint64 value);
    JsonRequest &addStringArray(const QString &key, const QStringList &values);

    bool isEmpty() const { return m_members.empty(); }
    int memberCount() const { return int(m_members.size()); }
    void clear() { m_members.clear(); }

    // The serialised object, ASCII bytes.
    QByteArray toJson() const;

    // Appends `text` as a quoted JSON string with the escaping above.
    // A lone surrogate (not valid text) is written as \uFFFD so that the
    // body stays parseable.
    static void appendString(QByteArray &out, QStringView text);

private:
    enum class Kind : quint8 { String, Int, StringArray };
    struct Member {
        QString key;
        Kind kind;
        QString text;
        qint64 number = 0;
        QStringList list;
    };
    std::vector<Member> m_members;
};
