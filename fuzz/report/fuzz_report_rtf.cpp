// Rich text bytes: read the runs, write them as HTML and lay that out.
#include "fuzz/report/fuzz_gui_app.h"
#include "platform/report/report_rtf.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzGuiApp();
    if (size > (1 << 16))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto runs = report::parseRtf(bytes);
    const QString html = report::richHtml(runs, [](const report::RichRun &r) { return r.text; });
    (void)report::richPlainText(runs);
    if (html.size() < 20000) {
        QTextDocument doc;
        doc.setHtml(html);
        doc.setTextWidth(300);
        (void)doc.size();
    }
    return 0;
}
