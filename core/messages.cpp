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
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool runBox(MessageSink::Kind kind, const QString &caption, const QString &text, QWidget *parent)
{
    if (const MessageSink sink = currentSink(); sink.handler)
        return sink.handler(kind, caption, text);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
        return false;
    }
    const bool question = kind == MessageSink::Kind::Question;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption,
                    boxText(text),
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    // Server texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (question)
        box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool showOnMainThread(MessageSink::Kind kind, const QString &caption, const QString &text, QWidget *parent)
{
    if (concurrency::isMainThread())
        return runBox(kind, caption, text, parent);
    bool answer = false;
    QPointer<QWidget> guard(parent);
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

bool AskYesNo(const QString &text, QWidget *parent)
{
    return showOnMainThread(MessageSink::Kind::Question, LangText(QStringLiteral("询问")), text, parent);
}

MessageSink SetMessageSink(MessageSink sink)
{
    QMutexLocker lock(&g_sinkLock);
    MessageSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}
