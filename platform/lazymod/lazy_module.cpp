/*
 * Loads parts of the program from shared libraries at first use and calls into them through C
 * entry points. The public functions at the end ask resolve() for a symbol, which goes through
 * ResolveLazyModule() to load(). The outcome for each library file, good or bad, stays in one
 * table for the life of the process, guarded by g_mutex. If a library or symbol is not found,
 * callers get null or false and a message.
 */
#include "platform/lazymod/lazy_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLibrary>
#include <QMutex>
#include <QStringList>

namespace {

// Both fields empty means not tried yet; after load() exactly one of them is set.
struct Loaded {
    QLibrary *library = nullptr;
    QString error;
};

// Guards the table and its entries. ResolveLazyModule() takes it, so modules() and load() must run
// with it held.
QMutex g_mutex;

QHash<QString, Loaded> &modules()
{
    // Lives as long as the process, as the modules do: destroyed at exit it
    // would drop the library handles.
    static auto *m = new QHash<QString, Loaded>;
    return *m;
}

Loaded &load(const char *file, const char *buildPath)
{
    Loaded &entry = modules()[QLatin1String(file)];
    // A failure is remembered too: a library added later is not found until the program restarts.
    if (entry.library || !entry.error.isEmpty())
        return entry;
    // The program's own directory comes first; the build path is tried if that file is absent or
    // does not load.
    QStringList candidates{QCoreApplication::applicationDirPath() + u'/' + QLatin1String(file)};
    if (buildPath && *buildPath)
        candidates << QString::fromLocal8Bit(buildPath);
    QString reason;
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        auto *lib = new QLibrary(path);
        // The libraries behind a module may start threads: never unloaded.
        lib->setLoadHints(QLibrary::PreventUnloadHint);
        if (lib->load()) {
            entry.library = lib;
            return entry;
        }
        reason = lib->errorString();
        delete lib;
    }
    // When several candidates fail to load, the last one's reason is reported.
    entry.error = reason.isEmpty() ? QStringLiteral("%1 not found").arg(QLatin1String(file)) : reason;
    return entry;
}

} // namespace

void *ResolveLazyModule(const char *file, const char *buildPath, const char *symbol, QString *error)
{
    // Held while the entry is in use, since another insertion could move it, but released before
    // the caller runs the function found.
    QMutexLocker lock(&g_mutex);
    Loaded &entry = load(file, buildPath);
    void *fn = entry.library ? reinterpret_cast<void *>(entry.library->resolve(symbol)) : nullptr;
    if (!fn) {
        const QString reason = entry.library ? QStringLiteral("%1: no entry %2").arg(QLatin1String(file), QLatin1String(symbol))
                                             : entry.error;
        qWarning("module: %s", qPrintable(reason));
        if (error)
            *error = QStringLiteral("缺少程序组件 %1（%2）").arg(QLatin1String(file), reason);
    }
    return fn;
}

// Each module's path in the build tree, where tests find it.
#ifndef PDFMERGE_MODULE_PATH
#define PDFMERGE_MODULE_PATH nullptr
#endif
#ifndef CAMERA_MODULE_PATH
// With a null path load() looks only in the program's directory.
#define CAMERA_MODULE_PATH nullptr
#endif
#ifndef CHARTS_MODULE_PATH
#define CHARTS_MODULE_PATH nullptr
#endif
#ifndef PDFVIEW_MODULE_PATH
#define PDFVIEW_MODULE_PATH nullptr
#endif

namespace {

// The lookup goes by name alone, so Fn must match the signature the module defines; nothing checks
// it.
template <typename Fn>
Fn resolve(const char *file, const char *buildPath, const char *symbol, QString *error)
{
    return reinterpret_cast<Fn>(ResolveLazyModule(file, buildPath, symbol, error));
}

} // namespace

bool MergePdfDocuments(const QStringList &inputs, const QString &output, QString *failedFile, QString *error)
{
    failedFile->clear();
    error->clear();
    auto merge = resolve<MergePdfDocumentsFn>("libcontract-pdfmerge.so", PDFMERGE_MODULE_PATH, "contract_pdf_merge", error);
    // Without the module, error already holds the message from resolve() and failedFile stays
    // empty.
    return merge && merge(&inputs, &output, failedFile, error);
}

std::unique_ptr<CameraDevice> CreateCameraDevice(QString *error)
{
    auto create = resolve<CreateCameraDeviceFn>("libcontract-camera.so", CAMERA_MODULE_PATH, "contract_camera_create", error);
    return std::unique_ptr<CameraDevice>(create ? create() : nullptr);
}

ChartEngine *LoadChartEngine(QString *error)
{
    auto create = resolve<CreateChartEngineFn>("libcontract-charts.so", CHARTS_MODULE_PATH, "contract_charts_engine", error);
    // Created once, shared by all callers and never deleted. If the first call fails, the result
    // stays null for the rest of the process.
    static ChartEngine *engine = create ? create() : nullptr;
    return engine;
}

std::unique_ptr<PdfPane> CreatePdfPane(QWidget *parent, QString *error)
{
    auto create = resolve<CreatePdfPaneFn>("libcontract-pdfview.so", PDFVIEW_MODULE_PATH, "contract_pdf_pane_create", error);
    return std::unique_ptr<PdfPane>(create ? create(parent) : nullptr);
}
