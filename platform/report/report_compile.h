#pragma once
// Turning template objects into compiled objects: fonts, colours, frames,
// parsed memo text, pictures stored in the template.
#include "report_prepared.h"
#include "report_template.h"

namespace report {

QColor colorFromTemplate(const QString &value, const QColor &fallback = QColor());
QFont fontFromNode(const ReportNode &n, const QString &prefix = QStringLiteral("Font."));
// The image inside a "Picture.PropData" hex stream (JPEG, PNG or BMP sniffed).
QImage imageFromPropData(const QString &hex);
// Compiles one object; the image of a stored picture goes to `images`.
CompiledObject compileObject(const ReportNode &n, std::vector<QImage> &images);
bool isReportObjectTag(QStringView tag);
// The printed cells of a table object, placed by the column widths and row
// heights (relative to the table), spans honoured; cells under a span are
// left out.
struct TableCellPlace {
    const ReportNode *cell = nullptr;
    QRectF rect;
};
std::vector<TableCellPlace> tableCells(const ReportNode &table, QSizeF *size = nullptr);
// A table object: one memo per printed cell.
void compileTable(const ReportNode &n, std::vector<CompiledObject> &out, std::vector<QImage> &images);

} // namespace report
