#pragma once
// Runs a script in the start page's view and waits for its value, as the
// tests read and click the page; "<no answer>" when none came in time.
#include "platform/webview/web_view.h"
#include "shell/welcome_page.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

// Waits in a running event loop: the view's engine does its work from the
// loop's timers, and a wait that only polls events (QTest::qWaitFor, QTRY_*)
// leaves a page load seconds behind.
template <typename Condition>
bool WaitInEventLoop(Condition done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

inline QVariant RunPageScript(TFrm_XT_Welcome *page, const QString &script)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->CppWebBrowser1->runJavaScript(script, [answer](const QVariant &v) { *answer = v; });
    if (!WaitInEventLoop([&] { return answer->has_value(); }, 20000))
        return QStringLiteral("<no answer>");
    return **answer;
}
