#pragma once
// A small pull reader of UTF-8 XML for the large parts of a workbook (the
// sheets and the shared strings), several times faster than
// QXmlStreamReader on them. It checks that tags nest, decodes the five named
// entities, character references and CDATA, turns the line ends of text
// into LF, skips comments and processing
// instructions, and refuses a DOCTYPE (a workbook never has one).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class QIODevice;

class XmlPull {
public:
    // next() never returns Skipped (a comment or processing instruction).
    enum Token { StartElement, EndElement, Characters, EndDocument, Invalid, Skipped };

    explicit XmlPull(QIODevice *device);
    Token next();

    // The element's name without its prefix (StartElement, EndElement).
    QByteArrayView name() const { return m_name; }
    // An attribute's value by name (without prefix), entities decoded;
    // false when the element has no such attribute.
    bool attribute(QByteArrayView name, QByteArray &value) const;
    // The decoded text of a Characters token (UTF-8).
    const QByteArray &text() const { return m_text; }
    QString errorString() const { return m_error; }

private:
    bool fill(qsizetype need);
    bool fail(const QString &why);
    // Entities decoded; with `cr`, literal line ends as XML's end-of-line handling gives them.
    bool decodeInto(QByteArrayView raw, QByteArray &out, bool *cr) const;
    Token readText();
    Token readTag();

    QIODevice *m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_started = false;
    bool m_rootDone = false;
    bool m_pendingEnd = false;   // the End of an <x/> comes next
    QByteArrayView m_name;
    QByteArray m_nameStore;      // a copy of the name for the pending End
    struct Attr {
        QByteArrayView name;
        QByteArrayView raw;
    };
    std::vector<Attr> m_attrs;
    std::vector<QByteArray> m_stack;
    QByteArray m_text;
    QString m_error;
};
