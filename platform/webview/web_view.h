#pragma once
// A web view whose engine lives in a module of its own, loaded the first time
// a view is made: the program starts and signs in without loading the web
// engine's libraries or setting up its graphics.
#include <QColor>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

struct WebViewOptions {
    QString objectName;
    bool javascript = true;
    bool localContentCanAccessFileUrls = false;
    QColor background;             // invalid: the engine's own
};

class WebView {
public:
    virtual ~WebView() = default;
    // The view's widget; the view is deleted with it.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    // Runs a script in the page; done gets its value on the GUI thread.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) = 0;

    // Asked before each navigation; false refuses it. Unset: refused.
    std::function<bool(const QUrl &url, bool isMainFrame)> acceptNavigation;
    std::function<void(bool ok)> loadFinished;
};

// Makes a view owned by parent. Null, with the reason in *error, when the
// engine's module cannot be loaded.
WebView *CreateWebView(QWidget *parent, const WebViewOptions &options, QString *error = nullptr);

// Whether a view was made in this process (the engine is then loaded).
bool WebEngineModuleLoaded();

// The module's entry; a view profile of its own, kept in memory.
extern "C" {
using CreateWebViewFn = WebView *(*)(QWidget *parent, const WebViewOptions *options);
}
