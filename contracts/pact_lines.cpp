#include "contracts/pact_lines.h"

#include "contracts/pact_colors.h"
#include "contracts/pact_grids.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "platform/data/memtable.h"

#include <cmath>

const PactLineSpec &PactLineSpecOf(PactLineKind kind)
{
    static const PactLineSpec goods{QStringLiteral("合同目录产品明细"),
                                    QStringLiteral("v_aa_pactgoodslist a"),
                                    QStringLiteral("by_goodsno asc"),
                                    QStringLiteral("by_goodsno"),
                                    QStringLiteral("0102103"),
                                    QStringLiteral("0102105"),
                                    QStringLiteral("合同产品明细")};
    static const PactLineSpec refer{QStringLiteral("合同目录关联子合同"),
                                    QStringLiteral("v_aa_pactreferlist a"),
                                    QStringLiteral("by_pactno asc"),
                                    QStringLiteral("by_pactno"),
                                    QStringLiteral("0104503"),
                                    QStringLiteral("0104505"),
                                    QStringLiteral("关联子合同")};
    return kind == PactLineKind::Goods ? goods : refer;
}

QString PactLineDenialText(PactLineKind kind, bool add)
{
    return RightDenialText(QStringLiteral("基础数据->员工资料->") + PactLineSpecOf(kind).module,
                           add ? QStringLiteral("新增") : QStringLiteral("删除"));
}

bool PactLineAmount(MemTable &goods, int row)
{
    const int q = goods.findColumn(u"qty"), p = goods.findColumn(u"price"), a = goods.findColumn(u"amt");
    if (q < 0 || p < 0 || a < 0 || row < 0 || row >= goods.recordCount())
        return false;
    const double amount = goods.floatValue(row, q) * goods.floatValue(row, p);
    if (!goods.isNull(row, a) && goods.floatValue(row, a) == amount)
        return false;
    goods.setValue(row, a, amount);
    return true;
}

void PactLineAmounts(MemTable &goods)
{
    for (int row = 0; row < goods.recordCount(); ++row)
        PactLineAmount(goods, row);
}

GridDefinition PactLineGridDefinition(PactLineKind kind, const std::vector<GridLayoutRow> &layoutRows,
                                      const PactLineGridContext &c, const GridPopupHandler &picker)
{
    std::vector<GridLayoutRow> rows;
    for (const GridLayoutRow &r : layoutRows)
        if (IsSafeColumnName(r.s_truecolname))
            rows.push_back(r);
    PactGridContext images;
    images.billSourceImages = c.billSourceImages;
    images.pactStatusImages = c.pactStatusImages;
    GridBuildOptions o;
    o.displayFormat = c.displayFormat;
    o.imageItems = [images](const QString &field) { return PactImageItems(field, true, images); };
    const QString pickerColumn = PactLineSpecOf(kind).pickerColumn;
    o.adjustColumn = [pickerColumn, picker](const GridLayoutRow &row, GridColumn &col) {
        col.headerAlignment = Qt::AlignCenter;
        if (col.editor == GridEditorKind::Popup) {
            col.popupFlag = row.d_popupcontrolflag;
            col.popupHandler = row.s_truecolname.compare(pickerColumn, Qt::CaseInsensitive) == 0
                ? picker
                : GridPopupHandler();
        }
    };
    return buildGridDefinition(rows, o);
}

std::optional<CellStyle> PactReferLineCellStyle(const QString &field, const QString &value)
{
    return PactSubContractCellStyle(field, value);
}
