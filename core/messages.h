#pragma once
// Message boxes of the client. Every box goes through one replaceable sink so
// that tests can read the messages and answer the questions without a modal box.
#include <QString>
#include <functional>

class QWidget;

// The translation hook: returns its argument unchanged.
QString LangText(const QString &text);

// Information box captioned "提示" with one OK button; returns when closed.
// Called from a worker thread it runs on the main thread and waits there.
void ShowMsg(const QString &text);
// Question box captioned "询问" with Yes and No; true only on Yes.
bool AskYesNo(const QString &text, QWidget *parent = nullptr);

struct MessageSink {
    enum class Kind { Info, Question };
    // Returns the answer of a question (ignored for Info).
    std::function<bool(Kind kind, const QString &caption, const QString &text)> handler;
};
// Replaces the sink (an empty handler restores the real boxes). Returns the previous one.
MessageSink SetMessageSink(MessageSink sink);
