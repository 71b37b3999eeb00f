#include "platform/webview/web_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QMutex>
#include <QOpenGLContext>
#include <QWidget>

// Exported by Qt GUI: the context every later OpenGL context shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();

namespace {

// The engine asks for a share context before its first view. It draws in
// software (see its module), so one that is never created answers it:
// creating it would load the system's GL driver into this process, tens of
// megabytes resident (with a whole compiler where there is no GPU).
void ensureShareContext()
{
    // Nothing in this program draws with OpenGL: the X11 platform is kept
    // from loading its GL integration (and the driver with it) when the
    // engine asks what OpenGL can do. A value the user set stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qt_gl_global_share_context())
        qt_gl_set_global_share_context(new QOpenGLContext(qApp));
}

CreateWebViewFn g_create = nullptr;
QString g_loadError;
bool g_tried = false;

constexpr const char *kModuleFile = "libcontract-webview.so";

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
