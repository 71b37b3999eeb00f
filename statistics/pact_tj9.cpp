/*
 * Describes the shipment statistics window and colours its cells. The descriptor is built once and
 * passed to StatWindow; its painter sends each cell through ShipmentCellStyle. Product filters
 * share one helper, productRow, and are placed after the archive filter together with the shipper.
 * BuildDefinition takes the base's grid definition and corrects the pictures of the two source
 * columns.
 */
#include "statistics/pact_tj9.h"

#include "core/data_colours.h"
#include "core/datamodule.h"
#include "core/globals.h"
#include "core/right_codes.h"
#include "statistics/stat_filters.h"
#include "statistics/stat_layout.h"
#include "statistics/stat_painter.h"

using namespace stats;

namespace {

// Makes a text filter on the third filter page. Names are plain ASCII and go through fromLatin1,
// while the Chinese caption must go through ByMode, which reads it as UTF-8. With two columns the
// pieces are joined by or: "ABC" typed for the product name matches either c.by_goodsname or
// c.by_goodsnamecode.
FilterRow productRow(const char *id, const char *caption, const char *check, const char *edit, QStringList columns)
{
    FilterRow r;
    r.id = QString::fromLatin1(id);
    r.page = FilterPage::More;
    r.kind = FilterKind::Text;
    r.caption = caption;
    r.checkName = QString::fromLatin1(check);
    r.editorName = QString::fromLatin1(edit);
    r.columns = std::move(columns);
    r.maxLength = 50;
    return r;
}

} // namespace

// The rules write into one style in turn, so a later rule overrides the colours of an earlier one.
// The common contract rules therefore come first and the shipment's own after them.
std::optional<CellStyle> ShipmentCellStyle(const QString &field, const QString &value)
{
    CellStyle s;
    ContractBaseRules(field, value, s);
    // The value is compared as text. A by_d_qty of "12" becomes bold in the NonZeroCount colour; a
    // "0" skips that rule and is greyed further down.
    const bool zero = value == u"0";
    if (!zero && field.compare(u"by_d_qty", Qt::CaseInsensitive) == 0) {
        s.foreground = DataColour::NonZeroCount;
        s.bold = true;
    }
    if (!zero && field.compare(u"by_d_amt", Qt::CaseInsensitive) == 0) {
        s.foreground = DataColour::OnHighlight;
        s.background = Session().HighlightColor1;
        s.bold = true;
    }
    ZeroGreyRule(field, value, s);
    // Matches any field with "qty" in its name, not only by_d_qty, so other quantity columns are
    // greyed at zero too.
    if (zero && field.contains(QLatin1String("qty"), Qt::CaseInsensitive))
        s.foreground = DataColour::Zero;
    // When no rule has set anything, nullopt leaves the cell with the grid's own look.
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

const StatDescriptor &PactTJ9Descriptor()
{
    // A local static is initialised on the first call and shared by later ones, so the returned
    // reference stays valid for windows that keep it.
    static const StatDescriptor d = [] {
        StatDescriptor d;
        d.className = QStringLiteral("TFrm_AA_PactTJ9");
        d.modes = {{QStringLiteral("合同发货明细统计"), QStringLiteral("合同发货明细统计1"), Rights::PactSaleStatExport,
                    QStringLiteral("合同发货明细统计")}};
        d.types = {
            {"发货日期统计", QStringLiteral("by_m_billdate")},  {"发货年月统计", QStringLiteral("by_m_billym1")},
            {"发货人统计", QStringLiteral("by_m_op")},          {"产品编号统计", QStringLiteral("by_d_goodsno")},
            {"产品名称统计", QStringLiteral("by_d_goodsname")}, {"合同编号统计", QStringLiteral("tablecode")},
            {"合同名称统计", QStringLiteral("name")},           {"甲方单位统计", QStringLiteral("by_jcompany")},
            {"乙方单位统计", QStringLiteral("by_ycompany")},
        };
        ContractFilterOptions o;
        o.billDate = BillDateRow(QStringLiteral("发货日期："));
        o.pactflagCheck = QStringLiteral("CheckBox16");
        o.balanceBySide = true;     // preset to "收款"
        // The order matters: filter rows add their pieces to the where clause in the order they
        // are listed.
        o.afterArchive = {
            StaffLookupRow(QStringLiteral("shipper"), QStringLiteral("发货人："), QStringLiteral("CheckBox30"),
                           QStringLiteral("Box_Agent"), QStringLiteral("b.opid"), QString()),
            productRow("goodsno", "产品编号：", "CheckBox31", "Edit1", {QStringLiteral("c.by_goodsno")}),
            productRow("goodsname", "产品名称：", "CheckBox32", "Edit4",
                       {QStringLiteral("c.by_goodsname"), QStringLiteral("c.by_goodsnamecode")}),
            productRow("goodsmodal", "规格型号：", "CheckBox33", "Edit6", {QStringLiteral("c.by_goodsmodal")}),
            productRow("gsn", "序列号：", "CheckBox34", "Edit7", {QStringLiteral("c.gsn")}),
        };
        d.filters = ContractFilterRows(o);
        d.reportFlag = 9;
        d.sort = QStringLiteral("a.tablecode asc,b.tablecode asc");
        d.builder = BuilderVariant::Banded;
        d.painter = [](const QString &field, const QString &value, int) { return ShipmentCellStyle(field, value); };
        return d;
    }();
    return d;
}

// There is a single mode, so 0 is passed directly instead of a value from the session.
TFrm_AA_PactTJ9::TFrm_AA_PactTJ9(QWidget *owner) : StatWindow(PactTJ9Descriptor(), 0, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactTJ9"));
}

GridDefinition TFrm_AA_PactTJ9::BuildDefinition(const std::vector<GridLayoutRow> &rows)
{
    GridDefinition def = StatWindow::BuildDefinition(rows);
    // the shipment's source has the pictures, the record's has none here
    const QList<QIcon> source = Clt_DM1 ? Clt_DM1->cxImgs_BillSource : QList<QIcon>();
    const QList<QIcon> status = Clt_DM1 ? Clt_DM1->cxImgs_PactStatus : QList<QIcon>();
    for (GridColumn &c : def.columns) {
        // The lookup is made under the name "billsource" and not under the column's own field
        // name. Without the data module both icon lists are empty.
        if (c.field.compare(u"by_m_billsource", Qt::CaseInsensitive) == 0)
            c.imageItems = StatImageItems(QStringLiteral("billsource"), source, status);
        else if (c.field.compare(u"by_d_billsource", Qt::CaseInsensitive) == 0)
            c.imageItems.clear();
    }
    return def;
}
