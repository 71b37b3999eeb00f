// Template bytes: read, write back and read again (the trees must agree), then
// lay out against a small data set, pictures in it too, and paint the pages.
#include "fuzz/report/fuzz_gui_app.h"
#include "platform/data/memtable.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Bounds that keep one run fast: templates with big embedded pictures fit
// under the size; a picture that claims more memory is not decoded; the
// placed objects are bounded (their count, not the bytes, sets a run's
// time); a few pages are painted, each onto a small image whatever its
// paper says.
constexpr size_t kMaxTemplateBytes = size_t(1) << 20;
constexpr qint64 kMaxItems = 20000;
constexpr int kImageLimitMb = 16;
constexpr int kPaintedPages = 8;
constexpr int kCanvas = 160;

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Pictures of the kinds a picture column holds: PNG with alpha, JPEG, an
// indexed BMP, odd shapes; and values that are no picture at all.
QList<QByteArray> pictureValues()
{
    QImage alpha(12, 7, QImage::Format_ARGB32);
    alpha.fill(QColor(200, 30, 30, 120));
    QImage wide(40, 3, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QImage tall(2, 30, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    QImage indexed = wide.convertToFormat(QImage::Format_Indexed8);
    return {encoded(alpha, "PNG"), encoded(wide, "JPG"), encoded(indexed, "BMP"),
            encoded(tall, "PNG"),  QByteArray(),         QByteArray("\x89PNG not really", 15)};
}

const MemTable &dataTable()
{
    static const MemTable table = [] {
        MemTable m;
        m.setColumns({{"name", FieldType::WideString},
                      {"amt", FieldType::Currency},
                      {"signdate", FieldType::Date},
                      {QStringLiteral("图片"), FieldType::Blob}});
        const QList<QByteArray> pictures = pictureValues();
        for (int i = 0; i < 30; ++i) {
            m.append();
            m.field(u"name").setValue(QStringLiteral("n%1").arg(i));
            m.field(u"amt").setValue(i * 1.5);
            m.field(u"signdate").setValue(QDate(2023, 1, 1).addDays(i));
            const QByteArray &pic = pictures[i % pictures.size()];
            if (!pic.isNull())
                m.field(u"图片").setValue(pic);
            m.post();
        }
        return m;
    }();
    return table;
}

// The first pages, each scaled to fit a small canvas.
void paintPages(const report::PreparedReport &r)
{
    QImage img(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < std::min(r.pageCount(), kPaintedPages); ++i) {
        const QSizeF size = r.pages[size_t(i)].size;
        const double w = std::max(1.0, size.width()), h = std::max(1.0, size.height());
        img.fill(Qt::white);
        QPainter p(&img);
        const double scale = std::min(kCanvas / w, kCanvas / h);
        if (std::isfinite(scale) && scale > 0)
            p.scale(scale, scale);
        r.paintPage(i, p);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzGuiApp();
    static const bool quiet = [] {
        // the engine's log of what it could not show, once per object and run
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        QImageReader::setAllocationLimit(kImageLimitMb);
        return true;
    }();
    (void)quiet;
    if (size > kMaxTemplateBytes)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportTemplate t;
    if (!t.loadFromData(bytes))
        return 0;
    ReportTemplate again;
    if (!again.loadFromData(t.saveToData()) || !(again.root() == t.root()))
        std::abort();

    ReportEngine engine;
    if (!engine.loadFromData(bytes))
        return 0;
    engine.setDataSet(QStringLiteral("frxDBDataset1"), &dataTable());
    // the preview's first page alone, then the whole report
    // nested subreports multiply rows: null says the report is too large
    const auto first = engine.prepare(nullptr, {1, nullptr, kMaxItems});
    if (!first)
        return 0;
    if (first->pageCount() != 1)
        std::abort();
    paintPages(*first);
    const auto r = engine.prepare(nullptr, {0, nullptr, kMaxItems});
    if (r)
        paintPages(*r);
    return 0;
}
