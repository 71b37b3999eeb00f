#pragma once
// The two line grids of the contract editor: product lines ("aa_pactgoods")
// and sub-contract links ("aa_pactrefer"). Their rights and messages, the
// line amount and the columns built from the operator's layout. Pure
// functions; the editor owns the tables and grids.
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_types.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <vector>

class MemTable;

enum class PactLineKind { Goods, Refer };

struct PactLineSpec {
    QString layout;         // "合同目录产品明细"
    QString view;           // "v_aa_pactgoodslist a"
    QString sort;           // "by_goodsno asc"
    QString pickerColumn;   // "by_goodsno"
    QString addRight;
    QString deleteRight;
    QString module;         // the right's module in the denial text
};
const PactLineSpec &PactLineSpecOf(PactLineKind kind);

// "操作被阻止！…中添加【新增】权限！" or the delete's.
QString PactLineDenialText(PactLineKind kind, bool add);

// "amt" := "qty" × "price" for one row; true when the row changed.
bool PactLineAmount(MemTable &goods, int row);
// The same for every line.
void PactLineAmounts(MemTable &goods);

// The columns of a line grid from its layout rows: editors, image combos,
// currency pictures, footer summaries ("合计" under the first column without
// one); the picker column gets `picker` as its popup handler, every other
// popup column none. Rows with unsafe column names are left out.
struct PactLineGridContext {
    std::function<QString(const GridLayoutRow &)> displayFormat;
    QList<QIcon> billSourceImages;
    QList<QIcon> pactStatusImages;
};
GridDefinition PactLineGridDefinition(PactLineKind kind, const std::vector<GridLayoutRow> &rows,
                                      const PactLineGridContext &context, const GridPopupHandler &picker);

// The pending changes of a line table on the table's own columns only: the
// view adds columns of the product or contract (a pick copies them in) that
// the server's table does not have. The first column is the key.
MemTable PactLineChanges(const MemTable &lines, PactLineKind kind);

// The colours of a sub-contract link's cell; the product grid has none.
std::optional<CellStyle> PactReferLineCellStyle(const QString &field, const QString &value);
