/*
 * Supports the editing of a contract's two kinds of lines, goods and linked sub-contracts: it
 * describes each kind, builds its edit grid, works out goods amounts and gathers the edits to be
 * saved. The PactLineKind passed in selects the names, rights and save columns. Amounts are
 * written into the caller's table, so they have to be brought up to date before PactLineChanges
 * copies the changed rows out. That copy leaves the edited table untouched.
 */
#include "contracts/pact_lines.h"

#include "contracts/pact_colors.h"
#include "contracts/pact_grids.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "platform/data/memtable.h"

#include <cmath>

// The layout names equal those of builders 9 and 11 in PactGridSpecs, so renaming one means
// renaming the other. Sub-contracts are sorted by by_pactno here but by pactreferid in the list's
// tab.
const PactLineSpec &PactLineSpecOf(PactLineKind kind)
{
    static const PactLineSpec goods{QStringLiteral("合同目录产品明细"),
                                    QStringLiteral("v_aa_pactgoodslist a"),
                                    QStringLiteral("by_goodsno asc"),
                                    QStringLiteral("by_goodsno"),
                                    Rights::PactGoodsAdd,
                                    Rights::PactGoodsDelete,
                                    QStringLiteral("合同产品明细")};
    static const PactLineSpec refer{QStringLiteral("合同目录关联子合同"),
                                    QStringLiteral("v_aa_pactreferlist a"),
                                    QStringLiteral("by_pactno asc"),
                                    QStringLiteral("by_pactno"),
                                    Rights::SubPactAdd,
                                    Rights::SubPactDelete,
                                    QStringLiteral("关联子合同")};
    return kind == PactLineKind::Goods ? goods : refer;
}

QString PactLineDenialText(PactLineKind kind, bool add)
{
    return RightDenialText(QStringLiteral("基础数据->员工资料->") + PactLineSpecOf(kind).module,
                           add ? QStringLiteral("新增") : QStringLiteral("删除"));
}

// Returns true only when it wrote a new amount. A missing column or a row out of range returns
// false and changes nothing. Quantity 3 at price 2.5 writes 7.5; a second call finds 7.5 and
// returns false.
bool PactLineAmount(MemTable &goods, int row)
{
    const int q = goods.findColumn(u"qty"), p = goods.findColumn(u"price"), a = goods.findColumn(u"amt");
    if (q < 0 || p < 0 || a < 0 || row < 0 || row >= goods.recordCount())
        return false;
    const double amount = goods.floatValue(row, q) * goods.floatValue(row, p);
    // A null amount is filled even when the product is 0. The comparison is exact, without
    // rounding, so a difference in the last digit counts as a change.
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
    // Captured by value because `images` is a local of this function.
    o.imageItems = [images](const QString &field) { return PactImageItems(field, true, images); };
    const QString pickerColumn = PactLineSpecOf(kind).pickerColumn;
    // Popup columns take their flag from the layout, but only the kind's picker column gets the
    // handler: by_goodsno for goods, by_pactno for sub-contracts. Other popup columns are given an
    // empty one.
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

MemTable PactLineChanges(const MemTable &lines, PactLineKind kind)
{
    // The key must stay first in both lists, since the key check and the deletes below rely on
    // position 0. Display columns such as by_goodsno are absent and so never reach the result.
    static const QStringList goods = {QStringLiteral("pactgoodsid"), QStringLiteral("pactid"),
                                      QStringLiteral("goodsid"),     QStringLiteral("qty"),
                                      QStringLiteral("price"),       QStringLiteral("amt"),
                                      QStringLiteral("d_remark"),    QStringLiteral("gsn")};
    static const QStringList refer = {QStringLiteral("pactreferid"), QStringLiteral("pactid"),
                                      QStringLiteral("pact2id"), QStringLiteral("remark")};
    MemTable out;
    if (!lines.isOpen())
        return out;
    std::vector<ColumnDef> cols;
    std::vector<int> from;
    for (const QString &name : kind == PactLineKind::Goods ? goods : refer) {
        const int c = lines.findColumn(name);
        // A column the table lacks is skipped in both vectors, so from[i] remains the source of
        // result column i.
        if (c < 0)
            continue;
        cols.push_back(lines.column(c));
        from.push_back(c);
    }
    out.setColumns(cols);
    // Without the key, from[0] would point at the next column found, such as pactid, and deletes
    // would carry the wrong value. The result then has columns but no rows.
    if (from.empty() || from[0] != lines.findColumn(kind == PactLineKind::Goods ? goods[0] : refer[0]))
        return out;     // no key column: nothing can be sent
    for (int row = 0; row < lines.recordCount(); ++row) {
        const RowState st = lines.rowState(row);
        if (st != RowState::Inserted && st != RowState::Modified)
            continue;
        const int slot = lines.slotOfRow(row);
        const int r = out.appendRowFrom(lines, row, RowState::Unchanged);
        std::vector<QVariant> original;
        for (int c : from)
            original.push_back(lines.slotOriginal(slot, c));
        // The originals follow the result's column order through `from`. A quantity edited from 3
        // to 5 travels as 5 with original 3; an inserted line has no originals.
        out.setSlotState(out.slotOfRow(r), st, st == RowState::Modified ? original : std::vector<QVariant>());
    }
    // deleted loaded lines: their stored key is all a delete needs
    for (int slot = 0; slot < lines.slotCount(); ++slot) {
        // Deleted lines no longer have a row number, so they can be found only by walking the
        // slots.
        if (lines.slotState(slot) != RowState::Deleted || lines.rowOfSlot(slot) >= 0)
            continue;
        const int r = out.recordCount();
        out.append();
        out.setValue(r, 0, lines.slotOriginal(slot, from[0]));
        out.post();
        // Marked as loaded before the delete, so that deleteRow records the removal of a stored
        // line and not of one just added.
        out.setSlotState(out.slotOfRow(r), RowState::Unchanged);
        out.deleteRow(r);
    }
    return out;
}

// Delegates to the sub-contract colour rule, so a colour change belongs there.
std::optional<CellStyle> PactReferLineCellStyle(const QString &field, const QString &value)
{
    return PactSubContractCellStyle(field, value);
}
