#pragma once
// Test helper: while alive, every ShowMsg and question goes into messages
// instead of a box, and questions take their answers from a queue.
#include "messages.h"

#include <QList>
#include <QString>
#include <QStringList>

class ScopedMessageCapture {
public:
    struct Message {
        MessageSink::Kind kind;
        QString caption;
        QString text;
    };

    // defaultAnswer answers the questions that find the queue empty.
    explicit ScopedMessageCapture(bool defaultAnswer = false);
    ~ScopedMessageCapture();
    ScopedMessageCapture(const ScopedMessageCapture &) = delete;
    ScopedMessageCapture &operator=(const ScopedMessageCapture &) = delete;

    // Answer of the next question.
    void answerNext(bool yes) { m_answers.append(yes); }
    // Answer of the next Yes/No/Cancel question (before the queue above).
    void chooseNext(SaveChoice choice) { m_choices.append(choice); }

    const QList<Message> &messages() const { return m_messages; }
    // Texts of the message boxes (information, warning, error), in order.
    QStringList infoTexts() const;
    // Texts of the information boxes alone (captioned 提示), in order.
    QStringList noteTexts() const;
    // Texts of the questions, in order.
    QStringList questionTexts() const;
    // Kinds of the boxes, in order.
    QList<MessageSink::Kind> kinds() const;
    void clear() { m_messages.clear(); }

private:
    MessageSink m_previous;
    QList<Message> m_messages;
    QList<bool> m_answers;
    QList<SaveChoice> m_choices;
    bool m_defaultAnswer;
};
