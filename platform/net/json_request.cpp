/*
 * Collects members in call order and writes them out as one JSON object. The add methods append to
 * m_members and return the object for chaining; toJson() walks that list, passes keys and strings
 * through appendString() and writes integers bare. Names are not compared, so a key added twice is
 * written twice.
 */
#include "json_request.h"

JsonRequest &JsonRequest::addString(const QString &key, const QString &value)
{
    m_members.push_back(Member{key, Kind::String, value, 0, {}});
    return *this;
}

JsonRequest &JsonRequest::addInt(const QString &key, qint64 value)
{
    m_members.push_back(Member{key, Kind::Int, {}, value, {}});
    return *this;
}

JsonRequest &JsonRequest::addStringArray(const QString &key, const QStringList &values)
{
    m_members.push_back(Member{key, Kind::StringArray, {}, 0, values});
    return *this;
}

static void appendUnicodeEscape(QByteArray &out, char16_t u)
{
    static const char hex[] = "0123456789ABCDEF";
    char buf[6] = {'\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF]};
    out.append(buf, 6);
}

void JsonRequest::appendString(QByteArray &out, QStringView text)
{
    out.append('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            out.append("\\\"", 2);
        } else if (c == u'\\') {
            out.append("\\\\", 2);
        } else if (c >= 32 && c <= 127) {
            out.append(char(c));
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                appendUnicodeEscape(out, c);
                appendUnicodeEscape(out, text[i + 1].unicode());
                ++i;
            } else {
                appendUnicodeEscape(out, 0xFFFD);
            }
        } else if (QChar::isLowSurrogate(c)) {
            appendUnicodeEscape(out, 0xFFFD);
        } else {
            appendUnicodeEscape(out, c);
        }
    }
    out.append('"');
}

QByteArray JsonRequest::toJson() const
{
    QByteArray out;
    // Only a hint that saves regrowth: two braces, then per member its text plus room for quotes,
    // colon, comma and a number. Lists and escapes are not counted; the array grows for them.
    qsizetype estimate = 2;
    for (const Member &m : m_members)
        estimate += m.key.size() + m.text.size() + 24;
    out.reserve(estimate);
    out.append('{');
    bool first = true;
    for (const Member &m : m_members) {
        if (!first)
            out.append(',');
        first = false;
        appendString(out, m.key);
        out.append(':');
        switch (m.kind) {
        case Kind::String:
            appendString(out, m.text);
            break;
        case Kind::Int:
            out.append(QByteArray::number(m.number));
            break;
        case Kind::StringArray: {
            out.append('[');
            for (qsizetype i = 0; i < m.list.size(); ++i) {
                if (i)
                    out.append(',');
                appendString(out, m.list[i]);
            }
            out.append(']');
            break;
        }
        }
    }
    out.append('}');
    return out;
}
