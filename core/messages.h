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
// A failure (the server refused, a file could not be written, ...): error
// icon, captioned "错误", one OK button.
void ShowErrorMsg(const QString &text);
// Input to put right before going on (an empty field, a refused right):
// warning icon, captioned "警告", one OK button.
void ShowWarningMsg(const QString &text);
// Question box captioned "询问" with Yes and No; true only on Yes.
bool AskYesNo(const QString &text, QWidget *parent = nullptr);

// "当前数据已更改，是否保存？" when an editor with unsaved edits is closed:
// question icon, caption "询问", Yes (save), No (close without saving) and
// Cancel (stay), Yes the default.
enum class SaveChoice { Save, Discard, Cancel };
SaveChoice AskSaveChanges(QWidget *parent = nullptr);
inline const QString SaveChangesQuestion = QStringLiteral("当前数据已更改，是否保存？");

struct MessageSink {
    enum class Kind { Info, Warning, Error, Question };
    // Returns the answer of a question (ignored for Info).
    std::function<bool(Kind kind, const QString &caption, const QString &text)> handler;
    // The answer of a Yes/No/Cancel question; without it the handler answers
    // (true: Save, false: Discard).
    std::function<SaveChoice(const QString &caption, const QString &text)> choose;
};
// Replaces the sink (an empty handler restores the real boxes). Returns the previous one.
MessageSink SetMessageSink(MessageSink sink);
