/*
 * Runs one drop-down list over several tables and views, where the source name decides the
 * columns, the searched fields and what a pick writes. OpenLookup stores the request, lays out the
 * list and starts the load; the search and scope conditions supply the filter texts for it.
 * PickCurrent then writes the current row either into an edit and its companion edits or, through
 * the copy lists, into the current line of a grid. These steps share SourceTable, KeyField and
 * ExtraCondition, so a source with rules of its own needs a branch in each place that compares
 * SourceTable.
 */
#include "entity_lookup_frame.h"

#include "editor_hooks.h"

#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "platform/grid/data_grid.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// The source names are compared as whole, case-sensitive strings. A caller that spells one
// differently gets the general two-column list and the general pick instead of the branch meant
// for it.
const QString kCompany = QStringLiteral("aa_company");
const QString kStaffView = QStringLiteral("v_aa_stafflist");
const QString kStaff = QStringLiteral("aa_staff");
const QString kGoods = QStringLiteral("v_aa_goodslist");
const QString kPactGoods = QStringLiteral("v_aa_pactgoodslist");
const QString kInvoices = QStringLiteral("v_aa_pactinvoicelist");
const QString kPlans = QStringLiteral("v_aa_pactprojectlist");
const QString kPacts = QStringLiteral("v_aa_pactlist");
// Compared with the whole ExtraCondition, not searched for inside it. A salesman list must pass
// exactly this text, without spaces or further terms, to get the staff scope, the department
// filter and the department written back on a pick.
const QString kSalesmanCondition = QStringLiteral("ywy_flag=1");

// Says how copyValue reads the list column. The type finally stored is settled by the target
// field, so a number read as Float can still end up in a text column.
enum class CopyKind { Int, Float, Text, Bool };

// One step of a grid pick: the field of the line that is written, the list column it comes from
// and the way it is read. A step is skipped when either side lacks its field.
struct CopyItem {
    QString target;
    QString source;
    CopyKind kind;
};

// For list columns that already carry the name of the line's field, so that target and source are
// the same.
void addSame(std::vector<CopyItem> &list, const QStringList &names, CopyKind kind)
{
    for (const QString &n : names)
        list.push_back({n, n, kind});
}

// Built by the lambda on the first call and shared afterwards. The sale price goes to two fields:
// a product with outprice 12.5 gives the line by_goodsoutprice 12.5 as the product's figure and
// price 12.5 as the line's own.
const std::vector<CopyItem> &goodsCopy()
{
    static const std::vector<CopyItem> list = [] {
        std::vector<CopyItem> l = {
            {QStringLiteral("goodsid"), QStringLiteral("goodsid"), CopyKind::Text},
            {QStringLiteral("by_goodsno"), QStringLiteral("tablecode"), CopyKind::Text},
            {QStringLiteral("by_goodsname"), QStringLiteral("name"), CopyKind::Text},
            {QStringLiteral("by_goodsnamecode"), QStringLiteral("namecode"), CopyKind::Text},
            {QStringLiteral("by_goodsmodal"), QStringLiteral("goodsmodal"), CopyKind::Text},
            {QStringLiteral("by_goodsproviderno"), QStringLiteral("providerno"), CopyKind::Text},
        };
        addSame(l, {QStringLiteral("by_goodstype"), QStringLiteral("by_texture"), QStringLiteral("by_parea"),
                    QStringLiteral("by_goodsunit"), QStringLiteral("by_goodsbrand"), QStringLiteral("by_goodscolor")},
                CopyKind::Text);
        l.push_back({QStringLiteral("by_goodspdays"), QStringLiteral("pdays"), CopyKind::Text});
        l.push_back({QStringLiteral("by_goodsbarcode"), QStringLiteral("barcode"), CopyKind::Text});
        l.push_back({QStringLiteral("by_store"), QStringLiteral("by_store"), CopyKind::Text});
        l.push_back({QStringLiteral("by_goodsmaxstock"), QStringLiteral("maxstock"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodsminstock"), QStringLiteral("minstock"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodsinprice"), QStringLiteral("inprice"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodsoutprice"), QStringLiteral("outprice"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodscostprice"), QStringLiteral("costprice"), CopyKind::Float});
        // "qty" is the constant 1, written after the list
        l.push_back({QStringLiteral("price"), QStringLiteral("outprice"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodsremark"), QStringLiteral("remark"), CopyKind::Text});
        return l;
    }();
    return list;
}

// The view already uses the line's names for the product fields, so most pairs are equal. The key
// of the contract line goes to referbillid, which ties the new line to the contract line it refers
// to, while goodsid still names the product.
const std::vector<CopyItem> &pactGoodsCopy()
{
    static const std::vector<CopyItem> list = [] {
        std::vector<CopyItem> l = {
            {QStringLiteral("referbillid"), QStringLiteral("pactgoodsid"), CopyKind::Int},
            {QStringLiteral("goodsid"), QStringLiteral("goodsid"), CopyKind::Text},
        };
        addSame(l,
                {QStringLiteral("by_goodsno"), QStringLiteral("by_goodsname"), QStringLiteral("by_goodsnamecode"),
                 QStringLiteral("by_goodsmodal"), QStringLiteral("by_goodsproviderno"), QStringLiteral("by_goodstype"),
                 QStringLiteral("by_texture"), QStringLiteral("by_parea"), QStringLiteral("by_goodsunit"),
                 QStringLiteral("by_goodsbrand"), QStringLiteral("by_goodscolor"), QStringLiteral("by_goodspdays"),
                 QStringLiteral("by_goodsbarcode"), QStringLiteral("by_store")},
                CopyKind::Text);
        addSame(l,
                {QStringLiteral("by_goodsmaxstock"), QStringLiteral("by_goodsminstock"), QStringLiteral("by_goodsinprice"),
                 QStringLiteral("by_goodsoutprice"), QStringLiteral("by_goodscostprice")},
                CopyKind::Float);
        // The contracted quantity is kept under a name of its own, because the line's qty receives
        // only the part that is left.
        l.push_back({QStringLiteral("by_pactqty"), QStringLiteral("qty"), CopyKind::Float});
        l.push_back({QStringLiteral("by_referqty"), QStringLiteral("by_referqty"), CopyKind::Float});
        // "qty" = qty - by_referqty, written after the list
        l.push_back({QStringLiteral("price"), QStringLiteral("price"), CopyKind::Float});
        l.push_back({QStringLiteral("by_goodsremark"), QStringLiteral("by_goodsremark"), CopyKind::Text});
        l.push_back({QStringLiteral("gsn"), QStringLiteral("gsn"), CopyKind::Text});
        return l;
    }();
    return list;
}

// The key of the picked contract goes to pact2id and not to pactid, since the line may have a
// pactid of its own. Columns that already begin with by_ keep their names; the contract's own
// columns get that prefix, or a listed name such as by_pactno for tablecode.
const std::vector<CopyItem> &pactCopy()
{
    static const std::vector<CopyItem> list = [] {
        std::vector<CopyItem> l = {
            {QStringLiteral("pact2id"), QStringLiteral("pactid"), CopyKind::Int},
            {QStringLiteral("by_billsource"), QStringLiteral("billsource"), CopyKind::Int},
            {QStringLiteral("by_pactno"), QStringLiteral("tablecode"), CopyKind::Text},
            {QStringLiteral("by_pactname"), QStringLiteral("name"), CopyKind::Text},
            {QStringLiteral("by_namecode"), QStringLiteral("namecode"), CopyKind::Text},
            {QStringLiteral("by_amt"), QStringLiteral("amt"), CopyKind::Float},
            {QStringLiteral("by_goodscostamt"), QStringLiteral("goodscostamt"), CopyKind::Float},
            {QStringLiteral("by_profitamt"), QStringLiteral("profitamt"), CopyKind::Float},
        };
        // Names without prefix, completed by the numbered loops below, which add suserdef1 to
        // suserdef18, fuserdef1 to fuserdef6 and duserdef1 to duserdef3. All of them are read as
        // text, dates and numbers included.
        QStringList plain = {QStringLiteral("signdate"), QStringLiteral("newdate"), QStringLiteral("enddate"),
                             QStringLiteral("opdate"), QStringLiteral("jlinkman"), QStringLiteral("jadr"),
                             QStringLiteral("jphone"), QStringLiteral("jfax"), QStringLiteral("jbankno"),
                             QStringLiteral("jbank"), QStringLiteral("jtaxno"), QStringLiteral("ylinkman"),
                             QStringLiteral("yadr"), QStringLiteral("yphone"), QStringLiteral("yfax"),
                             QStringLiteral("ybankno"), QStringLiteral("ybank"), QStringLiteral("ytaxno"),
                             QStringLiteral("docpath"), QStringLiteral("billstate"), QStringLiteral("useflag"),
                             QStringLiteral("picfile"), QStringLiteral("remark")};
        for (int i = 1; i <= 18; ++i)
            plain << QStringLiteral("suserdef%1").arg(i);
        for (int i = 1; i <= 6; ++i)
            plain << QStringLiteral("fuserdef%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            plain << QStringLiteral("duserdef%1").arg(i);
        plain << QStringLiteral("startdate") << QStringLiteral("updatetime") << QStringLiteral("mostlycontent")
              << QStringLiteral("abnormalcontent") << QStringLiteral("printqty") << QStringLiteral("pactflag");
        // Turns each collected name into a pair, for example signdate into by_signdate. It has to
        // run after the last addition to the plain list, because a name added later would not be
        // copied.
        for (const QString &p : plain)
            l.push_back({QStringLiteral("by_") + p, p, CopyKind::Text});
        addSame(l,
                {QStringLiteral("by_pacttype"), QStringLiteral("by_pactlevel"), QStringLiteral("by_chargecurrency"),
                 QStringLiteral("by_chargemode"), QStringLiteral("by_chargetype"), QStringLiteral("by_department"),
                 QStringLiteral("by_salesman"), QStringLiteral("by_op"), QStringLiteral("by_jcompany"),
                 QStringLiteral("by_jcompanyno"), QStringLiteral("by_ycompany"), QStringLiteral("by_ycompanyno"),
                 QStringLiteral("by_updateop"), QStringLiteral("by_itemtype"), QStringLiteral("by_itemlevel"),
                 QStringLiteral("by_freight"), QStringLiteral("by_deposit"), QStringLiteral("by_payment")},
                CopyKind::Text);
        addSame(l,
                {QStringLiteral("by_t_yskamt"), QStringLiteral("by_t_yskrate"), QStringLiteral("by_t_wskamt"),
                 QStringLiteral("by_t_wskrate"), QStringLiteral("by_t_yfkamt"), QStringLiteral("by_t_yfkrate"),
                 QStringLiteral("by_t_wfkamt"), QStringLiteral("by_t_wfkrate"), QStringLiteral("by_t_skfpamt"),
                 QStringLiteral("by_t_skfprate"), QStringLiteral("by_t_fkfpamt"), QStringLiteral("by_t_fkfprate")},
                CopyKind::Float);
        addSame(l, {QStringLiteral("by_execnode"), QStringLiteral("by_collectionsnode")}, CopyKind::Text);
        addSame(l, {QStringLiteral("by_collectionsamt"), QStringLiteral("by_collectionsrate")}, CopyKind::Float);
        addSame(l, {QStringLiteral("by_execabnormal")}, CopyKind::Text);
        addSame(l, {QStringLiteral("by_warrantyrate"), QStringLiteral("by_stamprate")}, CopyKind::Float);
        addSame(l, {QStringLiteral("by_filename")}, CopyKind::Text);
        addSame(l, {QStringLiteral("by_totalfilecnt"), QStringLiteral("by_showfilecnt")}, CopyKind::Int);
        l.push_back({QStringLiteral("by_warrantyamt"), QStringLiteral("warrantyamt"), CopyKind::Float});
        l.push_back({QStringLiteral("by_warrantydate"), QStringLiteral("warrantydate"), CopyKind::Text});
        l.push_back({QStringLiteral("by_warrantyflag"), QStringLiteral("warrantyflag"), CopyKind::Bool});
        l.push_back({QStringLiteral("by_stampamt"), QStringLiteral("stampamt"), CopyKind::Float});
        l.push_back({QStringLiteral("by_balancetype"), QStringLiteral("balancetype"), CopyKind::Int});
        l.push_back({QStringLiteral("by_referbillcode"), QStringLiteral("by_referbillcode"), CopyKind::Text});
        return l;
    }();
    return list;
}

// A value of the list row as the copy kind asks (null reads as 0 or empty).
QVariant copyValue(const MemTable &list, int row, int col, CopyKind kind)
{
    switch (kind) {
    case CopyKind::Int:
        return QVariant::fromValue<qint64>(list.isNull(row, col) ? 0 : list.intValue(row, col));
    case CopyKind::Bool: {
        const QVariant v = list.value(row, col);
        // Text columns are judged by their content: blank, 0 and false in any letter case are
        // false, and other text is true. The text is trimmed first because QVariant's own
        // conversion does not trim and would take " 0 " for true.
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toLower();
            return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("false");
        }
        return v.toBool();
    }
    case CopyKind::Float:
        if (list.isNull(row, col))
            return QVariant::fromValue(Decimal(0, 0));
        // A numeric column is passed on as an exact Decimal, without a detour through floating
        // point. A column of another type passes its text unchanged and leaves the conversion to
        // the target field.
        if (isNumericType(list.column(col).type))
            return QVariant::fromValue(list.decimalValue(row, col));
        return list.text(row, col);
    case CopyKind::Text:
        return list.isNull(row, col) ? QString() : list.text(row, col);
    }
    return {};
}

// Reads a number for arithmetic and amount edits without the caller having to check. A missing
// column, a null and text that does not parse all give 0; a text column holding 12.50 gives the
// number 12.50.
Decimal decimalOf(const MemTable &list, int row, QStringView field)
{
    const int col = list.findColumn(field);
    if (col < 0 || list.isNull(row, col))
        return Decimal(0, 0);
    if (isNumericType(list.column(col).type))
        return list.decimalValue(row, col);
    return Decimal::parse(list.text(row, col)).value_or(Decimal(0, 0));
}

QString textOf(const MemTable &list, int row, QStringView field)
{
    const int col = list.findColumn(field);
    return col < 0 || list.isNull(row, col) ? QString() : list.text(row, col);
}

// Used for keys, where 0 stands for none. A missing column and a null therefore look the same to
// the caller, and the value is narrowed to int.
int intOf(const MemTable &list, int row, QStringView field)
{
    const int col = list.findColumn(field);
    return col < 0 || list.isNull(row, col) ? 0 : int(list.intValue(row, col));
}

QVariant numberOf(const MemTable &list, int row, QStringView field)
{
    return QVariant::fromValue(decimalOf(list, row, field));
}

} // namespace

// The columns that typed text is matched against. They are put into the filter by name, so each
// must exist in its source, which is why the contract goods use the by_ names. They need not be
// shown: a product is found by its barcode or remark although the list has no such column.
QStringList EntityLookupSearchColumns(const QString &source)
{
    if (source == kGoods)
        return {QStringLiteral("tablecode"), QStringLiteral("name"), QStringLiteral("namecode"),
                QStringLiteral("goodsmodal"), QStringLiteral("providerno"), QStringLiteral("barcode"),
                QStringLiteral("remark")};
    if (source == kPactGoods)
        return {QStringLiteral("by_goodsno"), QStringLiteral("by_goodsname"), QStringLiteral("by_goodsnamecode"),
                QStringLiteral("by_goodsmodal"), QStringLiteral("by_goodsproviderno"), QStringLiteral("by_goodsbarcode"),
                QStringLiteral("by_goodsremark")};
    if (source == kPacts)
        return {QStringLiteral("tablecode"), QStringLiteral("name"), QStringLiteral("namecode"), QStringLiteral("remark")};
    if (source == kCompany)
        return {QStringLiteral("name"), QStringLiteral("namecode"), QStringLiteral("tablecode"),
                QStringLiteral("linkman"), QStringLiteral("phone"), QStringLiteral("adr")};
    if (source == kStaff || source == kStaffView)
        return {QStringLiteral("name"), QStringLiteral("namecode"), QStringLiteral("tablecode"),
                QStringLiteral("phone"), QStringLiteral("adr"), QStringLiteral("remark")};
    if (source == kInvoices)
        return {QStringLiteral("tablecode"), QStringLiteral("invoiceno")};
    // Plan rows carry no name: they are found by their number.
    if (source == kPlans)
        return {QStringLiteral("tablecode")};
    return {QStringLiteral("name"), QStringLiteral("namecode")};
}

TFrm_AA_TwoQuery::TFrm_AA_TwoQuery(QWidget *parent) : LookupFrameBase(parent)
{
    setObjectName(QStringLiteral("Frm_AA_TwoQuery"));
    // Starting columns only; OpenLookup sets them again for the source it is given.
    setListColumns({{QStringLiteral("tablecode"), QStringLiteral("编号"), 100, -1},
                    {QStringLiteral("name"), QStringLiteral("名称"), 100, -1}});
    updateAddButton();
}

// Convenience form for an edit target: it packs the arguments into a request and passes it on, so
// that both forms run through the same set-up.
void TFrm_AA_TwoQuery::OpenLookup(QWidget *hostPanel, LookupEdit *targetEdit, const QString &source,
                                  const QString &keyField, const QString &fieldList, const QString &extraCondition,
                                  LookupEdit *departmentEdit, const InfoEditList &infoEdits)
{
    LookupRequest r = EditLookupRequest(hostPanel, targetEdit, source, keyField, fieldList, extraCondition);
    r.infoEdits.assign(infoEdits.begin(), infoEdits.end());
    r.departmentEdit = departmentEdit;
    OpenLookup(r);
}

void TFrm_AA_TwoQuery::OpenLookup(const LookupRequest &r)
{
    // Comes first because the branches below read SourceTable, ExtraCondition and TargetEdit
    // rather than the request.
    beginOpen(r.hostPanel, r.targetEdit, r.source, r.keyField, r.fieldList, r.extraCondition);
    setGridTarget(r.targetKind, r.targetDataSet, r.targetGrid, r.targetView, r.targetColumn);
    // Slots the request does not fill are set to null, so that a frame used again does not write
    // into the companion edits of its previous opening. With two edits given, the slots from index
    // 2 on become null; edits beyond the last slot are ignored.
    for (size_t i = 0; i < InfoEdits.size(); ++i)
        InfoEdits[i] = i < r.infoEdits.size() ? r.infoEdits[i] : nullptr;
    DepartmentEdit = r.departmentEdit;

    SpBtClear->setVisible(true);
    // A list limited by exactly this condition does not offer "新增". The branches below can only
    // switch the button off as well, never on again.
    bool addShown = ExtraCondition != QLatin1String("loginflag=1");

    std::vector<LookupColumn> cols;
    int width = 300;
    if (SourceTable == kCompany) {
        // The wide panel is used only below an edit of at least 401 pixels: a width of 400 gives
        // 600 and 401 gives 800. Without a target edit the panel is 600 wide.
        width = TargetEdit && TargetEdit->width() >= 401 ? 800 : 600;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("客户编号"), 100, -1},
                {QStringLiteral("name"), QStringLiteral("客户名称"), 100, -1},
                {QStringLiteral("linkman"), QStringLiteral("联系人"), 100, -1},
                {QStringLiteral("phone"), QStringLiteral("联系电话"), 100, -1},
                {QStringLiteral("adr"), QStringLiteral("地址"), 100, -1}};
    } else if (SourceTable == kStaffView) {
        width = 400;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("员工编号"), 100, -1},
                {QStringLiteral("name"), QStringLiteral("员工姓名"), 100, -1},
                {QStringLiteral("namecode"), QStringLiteral("助记码"), 100, -1},
                {QStringLiteral("by_department"), QStringLiteral("业务部门"), 100, -1}};
    } else if (SourceTable == kGoods) {
        width = 600;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("产品编号"), 100, -1},
                {QStringLiteral("name"), QStringLiteral("产品名称"), 100, -1},
                {QStringLiteral("goodsmodal"), QStringLiteral("规格型号"), 100, -1},
                {QStringLiteral("by_goodsunit"), QStringLiteral("单位"), 100, -1},
                {QStringLiteral("outprice"), QStringLiteral("单价"), 100, 1}};
    } else if (SourceTable == kPactGoods) {
        width = 600;
        addShown = false;
        // Rows are told apart by the key of the contract line, whatever key field the caller
        // passed. It must be set before cxGrid1 takes over RowKeyField() below.
        setRowKeyField(QStringLiteral("pactgoodsid"));
        cols = {{QStringLiteral("by_goodsno"), QStringLiteral("产品编号"), 100, -1},
                {QStringLiteral("by_goodsname"), QStringLiteral("产品名称"), 100, -1},
                {QStringLiteral("by_goodsmodal"), QStringLiteral("规格型号"), 100, -1},
                {QStringLiteral("qty"), QStringLiteral("合同数量"), 100, 0},
                {QStringLiteral("by_referqty"), QStringLiteral("已发数量"), 100, 0}};
    } else if (SourceTable == kInvoices) {
        width = 600;
        addShown = false;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("发票单号"), 100, -1},
                {QStringLiteral("billdate"), QStringLiteral("开票日期"), 100, -1},
                {QStringLiteral("invoiceamt"), QStringLiteral("开票金额"), 100, 2},
                {QStringLiteral("by_wjamt"), QStringLiteral("未收付金额"), 100, 2},
                {QStringLiteral("by_invoice"), QStringLiteral("发票类别"), 100, -1},
                {QStringLiteral("invoiceno"), QStringLiteral("发票号码"), 100, -1}};
    } else if (SourceTable == kPlans) {
        width = 600;
        addShown = false;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("计划单号"), 100, -1},
                {QStringLiteral("billdate"), QStringLiteral("计划日期"), 100, -1},
                {QStringLiteral("amt"), QStringLiteral("计划金额"), 100, 2},
                {QStringLiteral("by_wjamt"), QStringLiteral("未收付金额"), 100, 2},
                {QStringLiteral("by_chargecurrency"), QStringLiteral("收款币种"), 100, -1},
                {QStringLiteral("by_chargetype"), QStringLiteral("收款方式"), 100, -1}};
    } else if (SourceTable == kPacts) {
        width = 600;
        addShown = false;
        cols = {{QStringLiteral("tablecode"), QStringLiteral("合同编号"), 100, -1},
                {QStringLiteral("name"), QStringLiteral("合同名称"), 100, -1},
                {QStringLiteral("amt"), QStringLiteral("合同金额"), 100, 2},
                {QStringLiteral("by_jcompany"), QStringLiteral("甲方单位"), 100, -1},
                {QStringLiteral("by_ycompany"), QStringLiteral("乙方单位"), 100, -1}};
    } else {
        // Any other source, the plain staff table included, is assumed to have a name and a
        // mnemonic and keeps the width of 300.
        cols = {{QStringLiteral("name"), QStringLiteral("名称"), 100, -1},
                {QStringLiteral("namecode"), QStringLiteral("助记码"), 100, -1}};
    }
    SpBtAdd->setVisible(addShown);
    setListColumns(cols);
    setHostPanelWidth(width);
    cxGrid1->setKeyField(RowKeyField());

    // The load starts only now, when columns, panel width and row key fit the new source.
    StartLoad();
    IsOpening = false;

    // The lists of staff and products read views, but the button code compares table names, so the
    // view is translated into its table. This has to happen before updateAddButton, which reads
    // AddTable.
    if (SourceTable == kStaffView)
        AddTable = kStaff;
    else if (SourceTable == kGoods)
        AddTable = QStringLiteral("aa_goods");
    else
        AddTable = SourceTable;
    updateAddButton();
}

// Companion edits of the plan and invoice lists. Both kinds of pick fill the two amounts, while
// currency and charge type are written only from a plan. OpenLookup does not assign them, so the
// host hands them over with this call.
void TFrm_AA_TwoQuery::SetChargeEdits(LookupEdit *chargeCurrency, LookupEdit *chargeType, QWidget *unpaidAmount,
                                      QWidget *amount)
{
    ChargeCurrencyEdit = chargeCurrency;
    ChargeTypeEdit = chargeType;
    UnpaidAmountEdit = unpaidAmount;
    AmountEdit = amount;
}

bool TFrm_AA_TwoQuery::isStaffSource() const
{
    return SourceTable == kStaffView || SourceTable == kStaff;
}

// Only builds the text condition; which rows the user may see at all is decided separately in
// scopeCondition.
QString TFrm_AA_TwoQuery::searchConditionFor(const QString &text) const
{
    return LookupLikeCondition(EntityLookupSearchColumns(SourceTable), text);
}

// Each part starts with " and ", so the result can be appended to a condition that already exists,
// and an empty result means no further limit. The department scope applies to all staff lists, the
// staff scope only to the salesman list.
QString TFrm_AA_TwoQuery::scopeCondition() const
{
    if (!isStaffSource())
        return {};
    QString condition;
    const QString department = DepartmentScopeCondition();
    if (!department.isEmpty())
        condition += QStringLiteral(" and ") + department;
    const bool salesman = ExtraCondition == kSalesmanCondition;
    if (salesman) {
        const QString staff = StaffScopeCondition();
        if (!staff.isEmpty())
            condition += QStringLiteral(" and ") + staff;
    }
    // Follows the department chosen in the host: Tag 5 adds " and (a.departmentid=5 or
    // a.departmentid is null)", so staff without a department stay in the list. Tag 0 means no
    // department is chosen and adds nothing. The alias a must be the one the list query gives its
    // source.
    if (salesman && DepartmentEdit && DepartmentEdit->tag() > 0)
        condition += QStringLiteral(" and (a.departmentid=") + QString::number(DepartmentEdit->tag())
            + QStringLiteral(" or a.departmentid is null)");
    return condition;
}

// The row is fetched once for either target. It is negative when the list has no current row, and
// both branches handle that case themselves.
void TFrm_AA_TwoQuery::PickCurrent()
{
    const int row = currentListRow();
    if (TargetIsGrid)
        pickIntoGrid(row);
    else
        pickIntoEdit(row);
}

void TFrm_AA_TwoQuery::pickIntoEdit(int row)
{
    const MemTable &list = FDM_Pop;
    // With no current row the pick empties the target edit, with key 0 and an empty name. The
    // companion edits keep what they show.
    if (row < 0) {
        PickedName.clear();
        PickedId = 0;
    } else if (SourceTable == kCompany) {
        PickedName = textOf(list, row, u"name");
        PickedId = intOf(list, row, u"companyid");
        // The position decides the meaning: InfoEdits[0] receives the contact and InfoEdits[2] the
        // address, so a host that does not want one passes null in its place. The array must be at
        // least as long as InfoEdits. An empty column is written too, which removes the value of
        // the company picked before.
        static const char16_t *info[7] = {u"linkman", u"phone", u"adr", u"fax", u"taxno", u"bankno", u"bank"};
        for (size_t i = 0; i < InfoEdits.size(); ++i)
            if (InfoEdits[i])
                SetControlText(InfoEdits[i], textOf(list, row, info[i]));
    } else if (isStaffSource()) {
        PickedName = textOf(list, row, u"name");
        PickedId = intOf(list, row, u"staffid");
        const QString department = textOf(list, row, u"by_department");
        // Picking a salesman also sets the department edit, which in turn narrows the next opening
        // of the list. A salesman without a department name leaves the chosen department alone.
        if (DepartmentEdit && ExtraCondition == kSalesmanCondition && !department.isEmpty())
            DepartmentEdit->setPick(intOf(list, row, u"departmentid"), department);
    } else if (SourceTable == kInvoices) {
        PickedName = textOf(list, row, u"tablecode");
        PickedId = intOf(list, row, u"pactinvoiceid");
        // For invoices the first companion slot has another meaning than for companies: it takes
        // the invoice number, while the target edit shows the number of the document.
        SetControlText(InfoEdits[0], textOf(list, row, u"invoiceno"));
        SetControlNumber(AmountEdit, numberOf(list, row, u"invoiceamt"));
        SetControlNumber(UnpaidAmountEdit, numberOf(list, row, u"by_wjamt"));
    } else if (SourceTable == kPlans) {
        PickedName = textOf(list, row, u"tablecode");
        PickedId = intOf(list, row, u"pactprojectid");
        SetControlNumber(AmountEdit, numberOf(list, row, u"amt"));
        SetControlNumber(UnpaidAmountEdit, numberOf(list, row, u"by_wjamt"));
        // Key 0 means the plan names no currency, and the edit then keeps its present pick. The
        // charge type below follows the same rule.
        const int currency = intOf(list, row, u"chargecurrencyid");
        if (currency != 0 && ChargeCurrencyEdit)
            ChargeCurrencyEdit->setPick(currency, textOf(list, row, u"by_chargecurrency"));
        const int chargeType = intOf(list, row, u"chargetypeid");
        if (chargeType != 0 && ChargeTypeEdit)
            ChargeTypeEdit->setPick(chargeType, textOf(list, row, u"by_chargetype"));
    } else {
        // Other sources: the name (or the number) and the key column.
        PickedName = list.findColumn(u"name") >= 0 ? textOf(list, row, u"name") : textOf(list, row, u"tablecode");
        PickedId = intOf(list, row, KeyField);
    }
    if (TargetEdit)
        TargetEdit->setPick(PickedId, PickedName);
    closeToTargetEdit();
}

void TFrm_AA_TwoQuery::pickIntoGrid(int row)
{
    MemTable *target = TargetDataSet;
    // Without a data set or grid there is nothing to write to, so the list just closes.
    if (!target || !TargetGrid) {
        closeHostPanel();
        return;
    }
    // The cell editor that opened the list must not write its old text back.
    TargetGrid->cancelEdit();
    closeHostPanel();
    // A pick without a current row changes nothing in the line, yet the editor still moves on, so
    // an empty list does not hold the user in this column.
    if (row < 0) {
        moveGridEditorOn();
        return;
    }
    const MemTable &list = FDM_Pop;
    // An empty or closed data set has no line to write into, so one is appended; otherwise the
    // current line is put into edit mode. Either way the writes below need it, and post() ends it.
    if (target->recordCount() == 0 || !target->isOpen())
        target->append();
    else
        target->edit();

    // Writes one field and ignores names the line does not have, so the same code serves grids
    // with different sets of fields.
    auto put = [&](const QString &field, const QVariant &value) {
        Field f = target->field(field);
        if (!f.isValid())
            return;
        // A number written into a text column keeps its exact digits.
        if (isTextType(f.type()) && value.metaType() == QMetaType::fromType<Decimal>())
            f.setValue(value.value<Decimal>().toPlainString());
        else
            f.setValue(value);
    };
    // A column missing from the list leaves the line's field as it was, whereas a null in an
    // existing column overwrites it with 0, false or empty text.
    auto copy = [&](const std::vector<CopyItem> &items) {
        for (const CopyItem &item : items) {
            const int col = list.findColumn(item.source);
            if (col < 0 || !target->hasField(item.target))
                continue;
            put(item.target, copyValue(list, row, col, item.kind));
        }
    };

    if (SourceTable == kCompany) {
        // The key goes to companyid whatever KeyField says, and only the name goes to the column
        // the list was opened from. gridKeyTargets relies on the same field.
        put(QStringLiteral("companyid"), QVariant::fromValue<qint64>(intOf(list, row, u"companyid")));
        put(TargetColumn, textOf(list, row, u"name"));
    } else if (SourceTable == kGoods) {
        copy(goodsCopy());
        // A newly picked product starts with quantity 1, also when the line held another product
        // and quantity before.
        put(QStringLiteral("qty"), QVariant::fromValue(Decimal(1, 0)));
        PickedId = intOf(list, row, u"goodsid");
    } else if (SourceTable == kPactGoods) {
        copy(pactGoodsCopy());
        // Proposes what is still open: with qty 10 and by_referqty 4 the line gets 6, while
        // by_pactqty keeps 10. A null counts as 0, so a contract line without deliveries proposes
        // its full quantity.
        put(QStringLiteral("qty"), QVariant::fromValue(decimalOf(list, row, u"qty") - decimalOf(list, row, u"by_referqty")));
    } else if (SourceTable == kPacts) {
        copy(pactCopy());
    } else {
        // The key is written to the line's field of the same name as the list's key column. With
        // an empty KeyField only the name, or the number for a source without names, reaches the
        // line.
        if (!KeyField.isEmpty())
            put(KeyField, QVariant::fromValue<qint64>(intOf(list, row, KeyField)));
        put(TargetColumn, list.findColumn(u"name") >= 0 ? textOf(list, row, u"name") : textOf(list, row, u"tablecode"));
    }
    PickedName = textOf(list, row, list.findColumn(u"name") >= 0 ? u"name" : u"tablecode");
    PickedId = intOf(list, row, KeyField);
    // Posted before moving on, so that the editor of the next column opens on a line that already
    // holds the picked values.
    target->post();
    moveGridEditorOn();
}

// Lists the key fields to be emptied when a grid pick is cleared. It must agree with the keys
// pickIntoGrid writes; a key left out here would stay behind in a line whose name has been
// cleared. That is why contract goods return both the product and the contract line.
QStringList TFrm_AA_TwoQuery::gridKeyTargets() const
{
    // The columns a pick fills from the picked key: a contract's own key
    // ("pactid" of a sub-contract line) is never touched.
    if (SourceTable == kCompany)
        return {QStringLiteral("companyid")};
    if (SourceTable == kGoods)
        return {QStringLiteral("goodsid")};
    if (SourceTable == kPactGoods)
        return {QStringLiteral("goodsid"), QStringLiteral("referbillid")};
    if (SourceTable == kPacts)
        return {QStringLiteral("pact2id")};
    return {KeyField};
}

// For an edit only the target itself is cleared, not the companion edits a pick had filled. Both
// branches end the way "退出" does.
void TFrm_AA_TwoQuery::SpBtClearClick()
{
    if (!TargetIsGrid) {
        if (TargetEdit)
            TargetEdit->clearPick();
        SpBtCloseClick();
        return;
    }
    clearGridTarget(gridKeyTargets());
    SpBtCloseClick();
}

// Leaves the button in one of three states: enabled when an editor is registered, disabled with
// the tip when the kind is known but has no editor, and disabled without a tip when the table has
// no such editor. OpenLookup calls it each time, so an editor registered later counts from the
// next opening.
void TFrm_AA_TwoQuery::updateAddButton()
{
    LookupAddKind kind;
    bool known = true;
    if (AddTable == kStaff)
        kind = LookupAddKind::Staff;
    else if (AddTable == kCompany)
        kind = LookupAddKind::Company;
    else if (AddTable == QLatin1String("aa_goods"))
        kind = LookupAddKind::Goods;
    else
        known = false;
    // The order of the operands matters: kind has no value unless known is true, and the short
    // circuit keeps it from being read then.
    const bool available = known && HasLookupAddEditor(kind);
    SpBtAdd->setEnabled(available);
    SpBtAdd->setToolTip(known && !available ? EditorMissingTip : QString());
}

void TFrm_AA_TwoQuery::SpBtAddClick()
{
    struct AddEntry {
        QString table;
        QString right;
        QString list;
        LookupAddKind kind;
    };
    // The table names must match those updateAddButton recognises, since AddTable is looked up
    // here again. A table without an entry makes the click do nothing.
    static const AddEntry entries[] = {
        {QStringLiteral("aa_staff"), Rights::StaffAdd, QStringLiteral("员工目录"), LookupAddKind::Staff},
        {QStringLiteral("aa_company"), Rights::CustomerAdd, QStringLiteral("客户目录"), LookupAddKind::Company},
        {QStringLiteral("aa_goods"), Rights::GoodsAdd, QStringLiteral("产品目录"), LookupAddKind::Goods},
    };
    for (const AddEntry &e : entries) {
        if (e.table != AddTable)
            continue;
        // The right is checked on the click and not when the button is enabled, so a user without
        // it gets a message naming the right instead of a grey button.
        if (!HasRight(e.right)) {
            ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->") + e.list, QStringLiteral("新增")));
            return;
        }
        LookupAddRequest request;
        request.owner = this;
        // The callback may be kept by the editor and outlive this frame. The QPointer turns null
        // when the frame is destroyed, and a save reported after that is ignored.
        request.onSaved = [self = QPointer<TFrm_AA_TwoQuery>(this)](const MemTable &row) {
            if (self)
                self->takeSavedRow(row);
        };
        // Text typed as a search that found nothing is offered as the name of the new record.
        request.typedName = Edit1->text();
        // The result is not needed: with no editor registered the call does nothing, and the
        // button is normally disabled already.
        RunLookupAddEditor(e.kind, request);
        return;
    }
}
