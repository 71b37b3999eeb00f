#include "message_capture.h"

ScopedMessageCapture::ScopedMessageCapture(bool defaultAnswer) : m_defaultAnswer(defaultAnswer)
{
    MessageSink sink;
    sink.handler = [this](MessageSink::Kind kind, const QString &caption, const QString &text) {
        m_messages.append({kind, caption, text});
        if (kind != MessageSink::Kind::Question)
            return false;
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    };
    m_previous = SetMessageSink(std::move(sink));
}

ScopedMessageCapture::~ScopedMessageCapture()
{
    SetMessageSink(std::move(m_previous));
}

QStringList ScopedMessageCapture::infoTexts() const
{
    QStringList out;
    for (const Message &m : m_messages)
        if (m.kind == MessageSink::Kind::Info)
            out << m.text;
    return out;
}

QStringList ScopedMessageCapture::questionTexts() const
{
    QStringList out;
    for (const Message &m : m_messages)
        if (m.kind == MessageSink::Kind::Question)
            out << m.text;
    return out;
}
