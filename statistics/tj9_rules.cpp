/*
 * Supplies the shipment statistics with their types and group fields, the where pieces for shipper
 * and product, and the cell colours. The type list and the group field list pair by position, so
 * an entry added to one needs its partner at the same place in the other. The colours build on the
 * contract rules, which are asked first.
 */
#include "statistics/tj9_rules.h"

#include "core/globals.h"
#include "core/sql_text.h"
#include "statistics/tj7_rules.h"

QStringList Tj9StatTypes()
{
    return {QStringLiteral("发货日期统计"), QStringLiteral("发货年月统计"), QStringLiteral("发货人统计"),
            QStringLiteral("产品编号统计"), QStringLiteral("产品名称统计"), QStringLiteral("合同编号统计"),
            QStringLiteral("合同名称统计"), QStringLiteral("甲方单位统计"), QStringLiteral("乙方单位统计")};
}

// Index 1, for example, pairs "发货年月统计" with by_m_billym1.
QStringList Tj9GroupFields()
{
    return {QStringLiteral("by_m_billdate"), QStringLiteral("by_m_billym1"), QStringLiteral("by_m_op"),
            QStringLiteral("by_d_goodsno"), QStringLiteral("by_d_goodsname"), QStringLiteral("tablecode"),
            QStringLiteral("name"), QStringLiteral("by_jcompany"), QStringLiteral("by_ycompany")};
}

QString ShipperPiece(qint64 id)
{
    return QStringLiteral(" and b.opid=") + SqlNumber(id);
}

// The position of a filter decides the column it searches, so the caller must keep that order.
// Filters that are unchecked or empty are skipped, and the rest must all match, since each adds
// its own " and ".
QString ProductPieces(const ProductFilters &filters)
{
    QString out;
    for (size_t i = 0; i < filters.size(); ++i) {
        const ProductFilter &f = filters[i];
        if (!f.checked || f.text.isEmpty())
            continue;
        const QString p = QStringLiteral("'%") + SqlLike(f.text) + QStringLiteral("%'");
        switch (i) {
        case 0: out += QStringLiteral(" and c.by_goodsno like ") + p; break;
        case 1:
            // One text searches both the name and the name code; the brackets keep this "or" from
            // loosening the other filters.
            out += QStringLiteral(" and (c.by_goodsname like ") + p + QStringLiteral(" or c.by_goodsnamecode like ")
                + p + QLatin1Char(')');
            break;
        case 2: out += QStringLiteral(" and c.by_goodsmodal like ") + p; break;
        default: out += QStringLiteral(" and c.gsn like ") + p; break;
        }
    }
    return out;
}

std::optional<CellStyle> ShipmentCellStyle(const QString &field, const QString &text)
{
    // A style from the contract rules ends the search, so the rules below apply only to cells
    // those leave unstyled.
    if (auto base = ContractCellStyle(field, text))
        return base;
    CellStyle s;
    if (text != u"0") {
        if (field == u"by_d_qty") {
            s.foreground = QColor(0, 0, 255);
            s.bold = true;
            return s;
        }
        if (field == u"by_d_amt") {
            s.foreground = QColor(Qt::white);
            s.background = HighlightColor1;
            s.bold = true;
            return s;
        }
        return std::nullopt;
    }
    // Reached only when the text is "0". The parts are matched anywhere in the field name, so a
    // zero in by_d_amt turns grey through "amt".
    static const QStringList parts = {QStringLiteral("qty"), QStringLiteral("amt"), QStringLiteral("by_t_"),
                                      QStringLiteral("rate"), QStringLiteral("fuserdef")};
    // This field contains none of the parts, so it has to be named whole.
    bool grey = field == u"by_totalfilecnt";
    for (const QString &p : parts)
        grey = grey || field.contains(p);
    if (!grey)
        return std::nullopt;
    s.foreground = QColor(0x80, 0x80, 0x80);
    return s;
}
