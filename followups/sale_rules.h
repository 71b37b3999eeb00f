#pragma once
// The shipment (发货单) of a contract: the header as the save writes it, the
// body of its "AA_EditMulit/" request with the line changes, the reading of
// the answer, the checks before a save, the prefilled lines of a new
// shipment, the line amounts and colours, and the clipboard notice. Pure
// functions; the editor runs them with copies taken on the main thread.
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_types.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class JsonRequest;
class MemTable;
class ServerReply;

inline const QString SaleDefaultNumber = QStringLiteral("系统默认单号");
inline const QString SaleSaveFailedText = QStringLiteral("保存失败！");
inline const QString SaleLinesLayout = QStringLiteral("合同目录发货单明细");
inline const QString SaleLabelLayout = QStringLiteral("合同目录发货单主项");
inline const QString SaleNoLinesText = QStringLiteral("发货明细不能为空，请新增！");

// The header fields of a shipment, as the form holds them or as the stored
// row of "v_aa_pactsalelist" holds them.
struct SaleHeader {
    QString billdate;       // "yyyy-mm-dd"
    QString tablecode;
    QString expressno;
    QString expresscar;
    int departmentid = 0;
    int salesmanid = 0;
    QString linkman;
    QString phone;
    QString adr;
    QString m_remark;
    double totalqty = 0;    // stored row only
    double totalamt = 0;
};

// The stored shipment of a loaded row; an empty or closed table gives an
// empty header.
SaleHeader SaleHeaderFromRow(const MemTable &table, int row);

// A number as the saves write it: the shortest text of at most 15
// significant digits, "." as the decimal point, no grouping, no exponent.
QString SaleNumberText(double value);

// Whether the number box asks the server to number the shipment: the text
// "系统默认单号", or nothing but blanks (an emptied box on a new shipment).
bool SaleUsesDefaultNumber(const QString &number);

struct SaleSaveInput {
    int isModify = 0;       // 0 insert, 1 update of recordId
    int pactId = 0;
    int recordId = 0;
    SaleHeader form;        // what the controls hold
    SaleHeader stored;      // the loaded row (update)
    double totalQty = 0;
    double totalAmt = 0;
    QDateTime now;
    int opId = 0;
};

// The master part of the request.
struct SaleMasterText {
    bool update = false;
    QString fldname;        // insert: column list
    QString fldcontent;     // insert: value list; update: the SET list
    QString condition;
    QString checkid;
    QString checkfld;
    int billflag = 0;       // 1: the server numbers the shipment
    int mTbid = 0;
};
SaleMasterText BuildSaleMaster(const SaleSaveInput &in);

// The whole body after `head`, the lines' pending changes as detail table 0.
// False (with `error`) when a line change cannot be sent; nothing must be
// posted then.
bool BuildSaleSaveBody(const SaleSaveInput &in, const JsonRequest &head, const MemTable &lines, JsonRequest &body,
                       QString *error = nullptr);

struct SaleSaveResult {
    QString message;        // "" or "no" saved, else the reason shown
    int recordId = 0;       // the saved shipment (0 when unknown)
};
// A transport failure or an answer without "msg" gives "保存失败！" (with the
// reason when there is one); a new shipment takes its key from "tbid".
SaleSaveResult ReadSaleSaveReply(const ServerReply &reply, int isModify, int recordId);
bool SaleSaveSucceeded(const QString &message);
QString SaleSaveExceptionText(const QString &reason);

// The checks of 保存 over the header and the lines, in their order; empty
// when the save may go. `numberCaption` is the number label's caption.
enum class SaleInputField { None, Number, Lines };
struct SaleInputProblem {
    SaleInputField field = SaleInputField::None;
    QString message;
    int line = -1;          // table row of the line at fault
};
SaleInputProblem CheckSaleInput(int isModify, const QString &number, const QString &numberCaption,
                                const MemTable &lines);

// Sums of "qty" and "amt" over the lines (an empty value counts as 0).
struct SaleTotals {
    double qty = 0;
    double amt = 0;
};
SaleTotals SumSaleLines(const MemTable &lines);

// "amt" := "qty" × "price" of one line (empty values count as 0); true when
// the line changed.
bool SaleLineAmount(MemTable &lines, int row);
void SaleLineAmounts(MemTable &lines);

// Appends one line per open contract product line (rows of
// "v_aa_pactgoodslist"), with the quantity still to ship, and posts it.
void AppendSalePrefill(MemTable &lines, const MemTable &openGoods, int pactId);

// A blank line of 添加 and 插入: the contract and the kind of reference.
void PresetSaleLine(MemTable &lines, int row, int pactId);

// The colour of a line cell by its display text.
std::optional<CellStyle> SaleLineCellStyle(const QString &field, const QString &text);

// The line columns from the layout rows; the product-number column gets
// `picker` as its popup handler. Rows with unsafe column names are left out.
GridDefinition SaleLineGridDefinition(const std::vector<GridLayoutRow> &rows,
                                      const std::function<QString(const GridLayoutRow &)> &displayFormat,
                                      const GridPopupHandler &picker);

// The plain-text shipment notice of 导出发货信息到粘贴板.
struct ShipmentTextLine {
    QString name;
    QString modal;
    double qty = 0;
    QString unit;
};
struct ShipmentTextInput {
    QString senderName;
    QString senderTel;
    QString senderAddress;
    QString expressno;
    QString expresscar;
    QString linkman;
    QString phone;
    QString adr;
    QString remark;
    std::vector<ShipmentTextLine> lines;
};
QString ShipmentText(const ShipmentTextInput &in);
// The lines of the notice, in table order.
std::vector<ShipmentTextLine> ShipmentTextLines(const MemTable &lines);
