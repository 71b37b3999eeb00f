#pragma once
// The shipment detail statistics: statistic types, the shipper and product
// pieces of the where clause ("b" the shipment, "c" its product line) and
// the colours of quantity and amount.
#include "platform/grid/grid_types.h"

#include <QString>
#include <QStringList>
#include <array>

inline const QString Tj9Caption = QStringLiteral("合同发货明细统计");
inline const QString Tj9LayoutName = QStringLiteral("合同发货明细统计1");
inline const QString Tj9BrowseRight = QStringLiteral("0107202");
inline const QString Tj9ExportRight = QStringLiteral("0107206");
inline constexpr int Tj9ReportFlag = 9;

QStringList Tj9StatTypes();
QStringList Tj9GroupFields();

// " and b.opid=id"
QString ShipperPiece(qint64 id);

// The four product-line filters in their order: 产品编号, 产品名称, 规格型号, 序列号.
struct ProductFilter {
    bool checked = false;
    QString text;       // as typed: not trimmed
};
using ProductFilters = std::array<ProductFilter, 4>;
// The pieces of the checked filters with a text; quotes doubled and LIKE
// wildcards taken literally.
QString ProductPieces(const ProductFilters &filters);

// Rules 1 to 5 of the statistics grids, then the shipment's own: by_d_qty blue and bold, by_d_amt white
// and bold on HighlightColor1, zero figures grey. nullopt: no rule applies.
std::optional<CellStyle> ShipmentCellStyle(const QString &field, const QString &text);
