// Template bytes: read, write back and read again (the trees must agree), then
// lay out against a small data set and paint the first page.
#include "fuzz/report/fuzz_gui_app.h"
#include "platform/data/memtable.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzGuiApp();
    if (size > (1 << 18))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportTemplate t;
    if (!t.loadFromData(bytes))
        return 0;
    ReportTemplate again;
    if (!again.loadFromData(t.saveToData()) || !(again.root() == t.root()))
        std::abort();

    static MemTable table = [] {
        MemTable m;
        m.setColumns({{"name", FieldType::WideString}, {"amt", FieldType::Currency}, {"signdate", FieldType::Date}});
        for (int i = 0; i < 30; ++i) {
            m.append();
            m.field(u"name").setValue(QStringLiteral("n%1").arg(i));
            m.field(u"amt").setValue(i * 1.5);
            m.field(u"signdate").setValue(QDate(2023, 1, 1).addDays(i));
            m.post();
        }
        return m;
    }();
    ReportEngine engine;
    if (!engine.loadFromData(bytes))
        return 0;
    engine.setDataSet(QStringLiteral("frxDBDataset1"), &table);
    // the preview's first page alone, then the whole report
    // nested subreports multiply rows: a bound on the placed objects keeps a
    // run within the fuzzer's memory (null then says the report is too large)
    constexpr qint64 kMaxItems = 200000;
    const auto first = engine.prepare(nullptr, {1, nullptr, kMaxItems});
    if (!first)
        return 0;
    if (first->pageCount() != 1)
        std::abort();
    const auto r = engine.prepare(nullptr, {0, nullptr, kMaxItems});
    if (r && r->pageCount() > 0 && r->pageCount() < 200) {
        // A small picture keeps the paint cheap whatever the page size says.
        QImage img(64, 64, QImage::Format_RGB32);
        QPainter p(&img);
        p.scale(0.05, 0.05);
        r->paintPage(0, p);
    }
    return 0;
}
