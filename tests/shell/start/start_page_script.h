#pragma once
// Runs a script in the start page's view and waits for its value, as the
// tests read and click the page; "<no answer>" when none came in time.
#include "shell/welcome_page.h"

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

inline QVariant RunPageScript(TFrm_XT_Welcome *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->CppWebBrowser1->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("<no answer>");
    return result;
}
