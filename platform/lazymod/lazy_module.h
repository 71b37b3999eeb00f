#pragma once
// Modules loaded the first time a window needs them, so that the program
// starts without loading their libraries (qpdf, Qt Multimedia, Qt Charts,
// Qt Pdf).
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QByteArray;
class QImage;
class QWidget;

// The entry `symbol` of the module `file` (e.g. "libcontract-pdfmerge.so"),
// looked for beside the program first, then at `buildPath`. Null, with a
// reason a user can read in *error, when the module cannot be loaded. A
// module once loaded stays loaded.
void *ResolveLazyModule(const char *file, const char *buildPath, const char *symbol, QString *error);

// Merges the pages of `inputs` in order into `output` (the qpdf module). On
// failure returns false with the failing input in `failedFile` (empty when
// writing failed or the module is missing) and the reason in `error`.
bool MergePdfDocuments(const QStringList &inputs, const QString &output, QString *failedFile, QString *error);

// A camera of Qt Multimedia, behind the camera module.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;
    virtual QStringList devices() = 0;
    // The device's id as Qt Multimedia gives it (on Linux its device node).
    virtual QString deviceId(int device) = 0;
    virtual QStringList formats(int device) = 0;     // "640x480" texts
    virtual bool open(int device, int format, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QImage frame() = 0;                      // null before the first one
};

// Null, with the reason in *error, when the camera module cannot be loaded.
std::unique_ptr<CameraDevice> CreateCameraDevice(QString *error);

// One series of a chart: a value per label.
struct ChartSeriesSpec {
    QString title;
    QStringList labels;
    QList<double> values;
    // Plotted against a second value axis at the right (a count beside amounts).
    bool rightAxis = false;
};

// Qt Charts, behind the charts module. Views are QChartView widgets with a
// bold red title and the legend on the right; value axes group thousands.
class ChartEngine {
public:
    virtual ~ChartEngine() = default;
    virtual QWidget *newView() = 0;
    // Each fill clears the view's series and axes first; an empty series
    // keeps its title and shows no points.
    virtual void fillPie(QWidget *view, const QString &title, const ChartSeriesSpec &data) = 0;
    virtual void fillBars(QWidget *view, const QString &title, const QList<ChartSeriesSpec> &series) = 0;
    virtual void fillLines(QWidget *view, const QString &title, const QList<ChartSeriesSpec> &series) = 0;
    // Points now shown: a pie's slices, each bar set's or each line's points.
    virtual QList<int> pointCounts(QWidget *view) = 0;
};

// The process's chart engine (never freed); null, with the reason in
// *error, when the charts module cannot be loaded.
ChartEngine *LoadChartEngine(QString *error);

// One PDF document in a multi-page view (Qt Pdf), behind the PDF view module.
// The pane owns its view: deleting the pane deletes the view, unless the
// view's parent went first.
class PdfPane {
public:
    virtual ~PdfPane() = default;
    virtual QWidget *widget() = 0;
    // False when `data` or the file is not a readable PDF; the pane is then
    // empty. The data is kept while shown.
    virtual bool load(const QByteArray &data) = 0;
    virtual bool load(const QString &path) = 0;
    virtual void close() = 0;
    virtual int pageCount() const = 0;
    virtual QSizeF pagePointSize(int page) const = 0;
    // Transparent where the page has no ink.
    virtual QImage render(int page, QSize size) = 0;
    virtual QString pageText(int page) = 0;
    // The box around `length` characters from `at` of pageText(page), in points.
    virtual QRectF selectionBox(int page, int at, int length) = 0;
    virtual void jump(int page, QPointF at) = 0;
    virtual void fitInView() = 0;
    // Zoom times `factor`, kept between 10% and 1000%.
    virtual void zoomBy(double factor) = 0;
};

// A pane whose view is a child of `parent`; null, with the reason in
// *error, when the PDF view module cannot be loaded.
std::unique_ptr<PdfPane> CreatePdfPane(QWidget *parent, QString *error);

// The modules' entries.
extern "C" {
using MergePdfDocumentsFn = bool (*)(const QStringList *inputs, const QString *output, QString *failedFile,
                                     QString *error);
using CreateCameraDeviceFn = CameraDevice *(*)();
using CreateChartEngineFn = ChartEngine *(*)();
using CreatePdfPaneFn = PdfPane *(*)(QWidget *parent);
}
