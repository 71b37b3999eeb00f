/*
 * Shows messages and questions in modal boxes, or hands them to a replaceable sink when one is
 * set. The simple functions pick a kind and a caption and go through showOnMainThread, which moves
 * the call to the main thread and lets runBox choose between sink, log line and box.
 * AskSaveChanges follows its own path of the same shape, because its third answer does not fit in
 * a bool. The sink is the one shared state: it is read and replaced under g_sinkLock, but called
 * outside it.
 */
#include "messages.h"

#include "platform/concurrency/worker_thread.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace {

QMutex g_sinkLock;
MessageSink g_sink;

// Returns a copy, so that the handler runs with the lock released and may itself call
// SetMessageSink; the mutex is not recursive, and calling the handler under it would deadlock
// there.
MessageSink currentSink()
{
    QMutexLocker lock(&g_sinkLock);
    return g_sink;
}

// Texts come with Windows line ends from the server and from our own
// literals; a box shows "\r\n" as one break.
QString boxText(const QString &text)
{
    QString t = text;
    // Pairs go first: with the two steps swapped, "a\r\nb" would turn into two breaks instead of
    // one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool runBox(MessageSink::Kind kind, const QString &caption, const QString &text, QWidget *parent)
{
    if (const MessageSink sink = currentSink(); sink.handler)
        return sink.handler(kind, caption, text);
    // Widgets need a QApplication. Without one the text goes to the log and a question counts as
    // No.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
        return false;
    }
    const bool question = kind == MessageSink::Kind::Question;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MessageSink::Kind::Question: icon = QMessageBox::Question; break;
    case MessageSink::Kind::Warning: icon = QMessageBox::Warning; break;
    case MessageSink::Kind::Error: icon = QMessageBox::Critical; break;
    case MessageSink::Kind::Info: break;
    }
    QMessageBox box(icon, caption, boxText(text),
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    // Server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Enter answers at once: Yes to a question, OK to the others.
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    return box.exec() == QMessageBox::Yes;
}

bool showOnMainThread(MessageSink::Kind kind, const QString &caption, const QString &text, QWidget *parent)
{
    if (concurrency::isMainThread())
        return runBox(kind, caption, text, parent);
    bool answer = false;
    // The parent may be destroyed before the main thread gets to the call; the pointer then reads
    // null and the box opens without a parent.
    QPointer<QWidget> guard(parent);
    // The lambda writes to locals by reference, so this relies on runOnMainThread returning only
    // after the lambda has run.
    concurrency::runOnMainThread([&] { answer = runBox(kind, caption, text, guard.data()); });
    return answer;
}

} // namespace

QString LangText(const QString &text)
{
    return text;
}

void ShowMsg(const QString &text)
{
    showOnMainThread(MessageSink::Kind::Info, LangText(QStringLiteral("提示")), text, nullptr);
}

void ShowErrorMsg(const QString &text)
{
    showOnMainThread(MessageSink::Kind::Error, LangText(QStringLiteral("错误")), text, nullptr);
}

void ShowWarningMsg(const QString &text)
{
    showOnMainThread(MessageSink::Kind::Warning, LangText(QStringLiteral("警告")), text, nullptr);
}

SaveChoice AskSaveChanges(QWidget *parent)
{
    const QString caption = LangText(QStringLiteral("询问"));
    const QString text = LangText(SaveChangesQuestion);
    auto ask = [&](QWidget *owner) {
        if (const MessageSink sink = currentSink(); sink.handler || sink.choose) {
            // A handler can only say yes or no, so a sink can answer Cancel only through choose.
            if (sink.choose)
                return sink.choose(caption, text);
            return sink.handler(MessageSink::Kind::Question, caption, text) ? SaveChoice::Save : SaveChoice::Discard;
        }
        // With nobody to ask, Cancel is the answer that does not discard the edits.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return SaveChoice::Cancel;
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
        box.setWindowModality(Qt::ApplicationModal);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes: return SaveChoice::Save;
        case QMessageBox::No: return SaveChoice::Discard;
        default: return SaveChoice::Cancel;
        }
    };
    if (concurrency::isMainThread())
        return ask(parent);
    SaveChoice choice = SaveChoice::Cancel;
    QPointer<QWidget> guard(parent);
    concurrency::runOnMainThread([&] { choice = ask(guard.data()); });
    return choice;
}

bool AskYesNo(const QString &text, QWidget *parent)
{
    return showOnMainThread(MessageSink::Kind::Question, LangText(QStringLiteral("询问")), text, parent);
}

MessageSink SetMessageSink(MessageSink sink)
{
    QMutexLocker lock(&g_sinkLock);
    // A call already under way holds its own copy of the old sink and finishes with it.
    MessageSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}
