#include "platform/webview/web_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QMutex>
#include <QOpenGLContext>
#include <QWidget>

// Exported by Qt GUI: the context every later OpenGL context shares with.
// The engine wants one; made here, at the first view, instead of at start-up.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();

namespace {

CreateWebViewFn g_create = nullptr;
QString g_loadError;
bool g_tried = false;

constexpr const char *kModuleFile = "libcontract-webview.so";

void ensureShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext(qApp);
    if (!context->create())
        qWarning("web view: no OpenGL share context; the engine draws in software");
    qt_gl_set_global_share_context(context);
}

CreateWebViewFn loadModule()
{
    if (g_tried)
        return g_create;
    g_tried = true;
    // Beside the program first; a build tree keeps it in its stage folder.
    QStringList candidates{QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kModuleFile)};
#ifdef WEBVIEW_MODULE_PATH
    candidates << QStringLiteral(WEBVIEW_MODULE_PATH);
#endif
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        ensureShareContext();
        QLibrary lib(path);
        // The engine starts threads of its own: it is never unloaded.
        lib.setLoadHints(QLibrary::PreventUnloadHint);
        if (!lib.load()) {
            g_loadError = lib.errorString();
            continue;
        }
        g_create = reinterpret_cast<CreateWebViewFn>(lib.resolve("contract_webview_create"));
        if (g_create)
            return g_create;
        g_loadError = QStringLiteral("%1: no entry").arg(path);
    }
    if (g_loadError.isEmpty())
        g_loadError = QStringLiteral("%1 not found").arg(QLatin1String(kModuleFile));
    return nullptr;
}

} // namespace

WebView *CreateWebView(QWidget *parent, const WebViewOptions &options, QString *error)
{
    const CreateWebViewFn create = loadModule();
    if (!create) {
        qWarning("web view: %s", qPrintable(g_loadError));
        if (error)
            *error = g_loadError;
        return nullptr;
    }
    return create(parent, &options);
}

bool WebEngineModuleLoaded()
{
    return g_create != nullptr;
}
