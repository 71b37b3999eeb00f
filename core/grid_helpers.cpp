/*
 * Joins the grids and number editors of the windows to the account settings, the shared styles and
 * the session's texts. Number kinds are turned into display pictures and decimal counts from the
 * Cfg settings, and the layout's short format codes are mapped onto those kinds, so grids and
 * editors follow one setting. Grid helpers that differ only in "Banded" share one implementation;
 * just the styles treat bands differently. The rest fits column widths, runs the export dialog
 * with its messages, and supplies the items of the contract state columns.
 */
#include "grid_helpers.h"

#include "account_settings.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"

#include "platform/grid/currency_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_export.h"
#include "platform/widgets/wait_spinner.h"

#include <algorithm>

namespace {

// "0", "0.00", "#,##0.000" ...
QString fixedPicture(int decimals, bool comma)
{
    QString s = comma ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        s += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return s;
}

// Picture for a decimals setting outside its range: digits appear only as far as the value has
// them. The ten places for prices and four for the other kinds match the fallbacks of
// GetDecimalPlaces, so change both together.
QString openPicture(int kind, bool comma)
{
    if (kind == NumberPrice)
        return comma ? QStringLiteral("#,##.##########") : QStringLiteral("#.##########");
    return comma ? QStringLiteral("#,##.####") : QStringLiteral("#.####");
}

void exportGrid(QWidget *owner, DataGrid *grid, const QString &pageCaption = {})
{
    if (!grid)
        return;
    GridExportPrompts prompts;
    prompts.pageCaption = pageCaption;
    // Nothing ticked: the user means the whole list. The ticks themselves are
    // left alone, so no row flashes ticked while the dialog is up.
    prompts.wholeListWhenNoneChecked = true;
    prompts.confirmOverwrite = [owner](const QString &) {
        return AskYesNo(LangText(QStringLiteral("文件名已存在，是否覆盖？")), owner);
    };
    // Each outcome that is not the user's own choice gets a message; a cancelled or declined
    // export ends without one.
    const GridExportResult r = exportGridInteractive(owner, *grid, prompts);
    switch (r.status) {
    case GridExportResult::Status::Ok:
        ShowMsg(LangText(QStringLiteral("导出成功！已保存到本机电脑上：")) + r.fileName);
        break;
    case GridExportResult::Status::NoData:
        ShowMsg(LangText(QStringLiteral("当前无数据！")));
        break;
    case GridExportResult::Status::Failed:
        // a failed export is said, never silent
        ShowErrorMsg(LangText(QStringLiteral("导出失败！")) + (r.error.isEmpty() ? QString() : QStringLiteral("\r\n") + r.error));
        break;
    case GridExportResult::Status::Cancelled:
    case GridExportResult::Status::Declined:
        break;
    }
}

void applyStyles(DataGrid *grid, bool banded)
{
    if (!grid)
        return;
    if (Clt_DM1) {
        // The band header and footer are set in a local style set, so they reach this grid only.
        // Before the data module exists the grid keeps its present styles, yet still gets its
        // no-data text below.
        GridStyles s = Clt_DM1->SharedGridStyles();
        if (banded) {
            s.header = Clt_DM1->Style_Header_Band;
            s.footer = Clt_DM1->Style_Footer_Band;
        }
        grid->setStyles(s);
    }
    grid->setNoDataText(LangText(RequestSession().NoDataText.isEmpty() ? QStringLiteral("提示：当前没有可显示的数据！")
                                                                       : RequestSession().NoDataText));
}

} // namespace

// Gives an empty picture for an unknown kind. A quantity with 2 decimals and the comma setting 1
// gives "#,##0.00"; a decimals setting of 7 is out of range and gives "#,##.####". Only the value
// 1 switches the thousands separator on.
QString GetNumberDisplayFormat(int kind)
{
    switch (kind) {
    case NumberQty:
    case NumberAmt: {
        const int d = kind == NumberQty ? CfgPointQty : CfgPointAmt;
        const bool comma = (kind == NumberQty ? CfgCommaQty : CfgCommaAmt) == 1;
        return d >= 0 && d <= 4 ? fixedPicture(d, comma) : openPicture(kind, comma);
    }
    case NumberPrice: {
        const bool comma = CfgCommaPrice == 1;
        return CfgPointPrice >= 0 && CfgPointPrice <= 10 ? fixedPicture(CfgPointPrice, comma) : openPicture(kind, comma);
    }
    case NumberRatio:
    case NumberTaxRate: {
        // Percent kinds never take a thousands separator. One decimal gives "0.0%".
        const int d = kind == NumberRatio ? CfgPointRatio : CfgPointTaxRate;
        return (d >= 0 && d <= 4 ? fixedPicture(d, false) : openPicture(kind, false)) + QLatin1Char('%');
    }
    default:
        return QString();
    }
}

// The number of decimals an editor accepts, with the same ranges as GetNumberDisplayFormat: if the
// two drift apart, an editor shows fewer or more places than it keeps. An unknown kind gets 2.
int GetDecimalPlaces(int kind)
{
    switch (kind) {
    case NumberQty: return CfgPointQty >= 0 && CfgPointQty <= 4 ? CfgPointQty : 4;
    case NumberPrice: return CfgPointPrice >= 0 && CfgPointPrice <= 10 ? CfgPointPrice : 10;
    case NumberAmt: return CfgPointAmt >= 0 && CfgPointAmt <= 4 ? CfgPointAmt : 4;
    case NumberRatio: return CfgPointRatio >= 0 && CfgPointRatio <= 4 ? CfgPointRatio : 4;
    case NumberTaxRate: return CfgPointTaxRate >= 0 && CfgPointTaxRate <= 4 ? CfgPointTaxRate : 4;
    default: return 2;
    }
}

// The codes stored in a layout are names of number kinds, not pictures to be used literally:
// "#.####" means the amount format, so with 2 amount decimals and no comma it yields "0.00". Only
// text that matches no code is passed through as a picture of its own.
QString GetGridCfgDisplayFormat(const QString &p)
{
    if (p == QLatin1String("#.##"))
        return GetNumberDisplayFormat(NumberQty);
    if (p == QLatin1String("#.##########"))
        return GetNumberDisplayFormat(NumberPrice);
    if (p == QLatin1String("#.####"))
        return GetNumberDisplayFormat(NumberAmt);
    if (p == QLatin1String("#.#"))
        return QStringLiteral("#,##0");
    if (p == QLatin1String("#.###") || p == QLatin1String("%"))
        return GetNumberDisplayFormat(NumberRatio);
    if (p == QLatin1String("#.#####"))
        return GetNumberDisplayFormat(4);
    // This sign lies outside Latin-1, so it needs a UTF-16 literal where the other codes use
    // QLatin1String.
    if (p == QStringLiteral("‰"))
        return GetNumberDisplayFormat(NumberTaxRate);
    if (p == QLatin1String("#.######"))
        return GetNumberDisplayFormat(6);
    if (p == QLatin1String("x"))
        return QString();
    return p;
}

QString GetGridCfgDisplayFormat(const GridLayoutRow &row)
{
    return GetGridCfgDisplayFormat(row.d_coldisplayformat);
}

std::optional<GridEditorKind> GetEditPropertiesClassName(int code)
{
    return gridEditorKindOf(code);
}

GridSummaryKind ToSummaryKind(int code)
{
    return gridSummaryKindOf(code);
}

GridSummaryPosition ToSummaryPosition(int code)
{
    return gridSummaryPositionOf(code);
}

GridBuildOptions LayoutBuildOptions()
{
    GridBuildOptions o;
    // The callback captures nothing and reads the settings when it is called, so options kept for
    // later follow settings changed in between.
    o.displayFormat = [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); };
    return o;
}

void SetCurrencyEditFormat(int kind, CurrencyEdit *edit)
{
    if (!edit)
        return;
    // Both calls take the same kind, so the places typed and the places shown agree.
    edit->setDecimalPlaces(GetDecimalPlaces(kind));
    edit->setDisplayFormat(GetNumberDisplayFormat(kind));
}

void ShowActivityIndicator(WaitSpinner *indicator, bool on)
{
    if (!indicator)
        return;
    indicator->setVisible(on);
    if (on)
        indicator->start();
    else
        indicator->stop();
}

void ClearGridSortOrder(DataGrid *grid)
{
    if (grid)
        grid->clearSortOrder();
}

void ClearBandedGridSortOrder(DataGrid *grid)
{
    ClearGridSortOrder(grid);
}

void FocusFirstGridRow(DataGrid *grid)
{
    if (grid)
        grid->focusFirstRow();
}

void FocusFirstBandedGridRow(DataGrid *grid)
{
    FocusFirstGridRow(grid);
}

// Shares the viewport width among the visible columns in proportion to their design widths.
// designWidths is indexed by column number, not by visible position; a column beyond its end
// counts as 80. Unlike the other helpers here, this one needs a grid that is not null.
void FitGridColumns(DataGrid *grid, const std::vector<int> &designWidths)
{
    const std::vector<int> visible = grid->visibleColumns();
    if (visible.empty())
        return;
    auto design = [&designWidths](int c) { return c < int(designWidths.size()) ? designWidths[size_t(c)] : 80; };
    int total = 0;
    for (int c : visible)
        total += design(c);
    // The row-number column sits inside the viewport as well.
    const int indicator = grid->options().indicator ? grid->options().indicatorWidth : 0;
    // At least 30 pixels per visible column are shared out: four columns in a 100 pixel viewport
    // without indicator get 120, not 98, and so run past the edge.
    const int avail = std::max(int(visible.size()) * 30, grid->viewport()->width() - indicator - 2);
    int used = 0;
    for (size_t i = 0; i < visible.size(); ++i) {
        // Integer division drops remainders, so the last column takes what is left. With 400
        // available and design widths 100, 50 and 60, the columns get 190, 95 and 115. The lower
        // bound of 1 avoids a division by zero when all design widths are 0.
        const int w = i + 1 == visible.size() ? avail - used : avail * design(visible[i]) / std::max(1, total);
        grid->setColumnWidth(visible[i], std::max(30, w));
        used += w;
    }
}

void ApplyGridStyles(DataGrid *grid)
{
    applyStyles(grid, false);
}

void ApplyBandedGridStyles(DataGrid *grid)
{
    applyStyles(grid, true);
}

void ExportGridToFile(QWidget *owner, DataGrid *grid)
{
    exportGrid(owner, grid);
}

void ExportGridToFile(QWidget *owner, DataGrid *grid, const QString &pageCaption)
{
    exportGrid(owner, grid, pageCaption);
}

void ExportBandedGridToFile(QWidget *owner, DataGrid *grid)
{
    exportGrid(owner, grid);
}

// Pairs each stored state code with its text and picture. The source column has its own image
// list; the other four share pactStatus, each from its own starting index, so pass state 2 shows
// picture 20. Inserting an image into that list shifts the pictures of the columns after it.
std::vector<ImageComboItem> ContractStateItems(ContractStateColumn column, const QList<QIcon> &billSource,
                                               const QList<QIcon> &pactStatus)
{
    auto item = [](const QList<QIcon> &images, int value, int picture, const QString &text) {
        ImageComboItem i;
        i.value = value;
        i.imageIndex = picture;
        i.text = text;
        // A list too short for the index leaves the icon empty; the item keeps its value and text,
        // so the cell can still be read.
        if (picture >= 0 && picture < images.size())
            i.icon = images.at(picture);
        return i;
    };
    const QList<QIcon> &s = pactStatus;
    switch (column) {
    case ContractStateColumn::BillSource:
        return {item(billSource, 0, 0, QStringLiteral("电脑端")), item(billSource, 1, 1, QStringLiteral("手机端"))};
    case ContractStateColumn::BillState:
        return {item(s, 0, 0, QStringLiteral("未开始")), item(s, 1, 1, QStringLiteral("执行中")),
                item(s, 2, 2, QStringLiteral("已中止")), item(s, 3, 3, QStringLiteral("已完成"))};
    case ContractStateColumn::PactFlag:
        return {item(s, 0, 9, QStringLiteral("主合同")), item(s, 1, 10, QStringLiteral("子合同"))};
    case ContractStateColumn::BalanceType:
        return {item(s, 0, 11, QStringLiteral("收款")), item(s, 1, 12, QStringLiteral("付款"))};
    case ContractStateColumn::PassState:
        return {item(s, 0, 18, QStringLiteral("未提交")), item(s, 1, 19, QStringLiteral("已提交")),
                item(s, 2, 20, QStringLiteral("已通过")), item(s, 3, 21, QStringLiteral("未通过"))};
    }
    // Reached only with a value outside the enumerators above; the column then has no items.
    return {};
}

// Copies only valid colours, so an unset one does not override what the grid would draw. With
// neither set the result is nullopt instead of an empty style.
std::optional<CellStyle> CellStyleOf(const GridTextStyle &t)
{
    CellStyle s;
    if (t.foreground.isValid())
        s.foreground = t.foreground;
    if (t.background.isValid())
        s.background = t.background;
    if (s.isEmpty())
        return std::nullopt;
    return s;
}
