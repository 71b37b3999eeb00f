// The web engine's side of WebView, built as a module loaded at the first
// view. Only this file links the engine.
#include "platform/webview/web_view.h"

#include <QQuickWindow>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

namespace {

class FilteredPage : public QWebEnginePage {
public:
    FilteredPage(QWebEngineProfile *profile, QObject *parent, WebView *owner) : QWebEnginePage(profile, parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return m_owner->acceptNavigation && m_owner->acceptNavigation(url, isMainFrame);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    WebView *m_owner;
};

class EngineWebView : public QWidget, public WebView {
public:
    EngineWebView(QWidget *parent, const WebViewOptions &o) : QWidget(parent)
    {
        setObjectName(o.objectName);
        // A profile of its own, kept in memory: the view leaves nothing on disk.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings *s = m_profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, o.javascript);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, o.localContentCanAccessFileUrls);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);

        m_view = new QWebEngineView(this);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *page = new FilteredPage(m_profile, m_view, this);
        if (o.background.isValid())
            page->setBackgroundColor(o.background);
        m_view->setPage(page);
        QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (loadFinished)
                loadFinished(ok);
        });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
    ~EngineWebView() override
    {
        // The page goes before the profile it was made with.
        delete m_view;
    }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { m_view->load(url); }
    void reload() override { m_view->reload(); }
    QUrl url() const override { return m_view->url(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        m_view->page()->runJavaScript(script, [done = std::move(done)](const QVariant &v) {
            if (done)
                done(v);
        });
    }

private:
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT WebView *contract_webview_create(QWidget *parent, const WebViewOptions *options)
{
    // The engine draws in software, set before its first view: OpenGL in
    // this process would load the system's GL driver (tens of megabytes
    // resident, with a whole compiler where there is no GPU) for a start
    // page and a QR preview that software draws as well.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    return new EngineWebView(parent, *options);
}
