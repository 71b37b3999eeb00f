/*
 * Installs a message sink that records each box and answers questions from queues filled
 * beforehand. The constructor keeps the sink it replaces and the destructor puts it back, so
 * nested captures must end in reverse order. The text lists are filtered from the one recorded
 * list on each call.
 */
#include "message_capture.h"

ScopedMessageCapture::ScopedMessageCapture(bool defaultAnswer) : m_defaultAnswer(defaultAnswer)
{
    MessageSink sink;
    sink.handler = [this](MessageSink::Kind kind, const QString &caption, const QString &text) {
        m_messages.append({kind, caption, text});
        // Plain boxes return before the queue is touched, so they use up no answer.
        if (kind != MessageSink::Kind::Question)
            return false;
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    };
    sink.choose = [this](const QString &caption, const QString &text) {
        m_messages.append({MessageSink::Kind::Question, caption, text});
        // Choices come first, then the yes/no answers, then the default; yes means Save and no
        // means Discard, so Cancel can only come from chooseNext.
        if (!m_choices.isEmpty())
            return m_choices.takeFirst();
        if (!m_answers.isEmpty())
            return m_answers.takeFirst() ? SaveChoice::Save : SaveChoice::Discard;
        return m_defaultAnswer ? SaveChoice::Save : SaveChoice::Discard;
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
        if (m.kind != MessageSink::Kind::Question)
            out << m.text;
    return out;
}

QStringList ScopedMessageCapture::noteTexts() const
{
    QStringList out;
    for (const Message &m : m_messages)
        if (m.kind == MessageSink::Kind::Info && m.caption == QStringLiteral("提示"))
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

QList<MessageSink::Kind> ScopedMessageCapture::kinds() const
{
    QList<MessageSink::Kind> out;
    for (const Message &m : m_messages)
        out << m.kind;
    return out;
}
