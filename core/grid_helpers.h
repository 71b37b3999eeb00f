#pragma once
// The small grid functions the list windows share: export with the user's
// messages, sort clearing, first-row focus, the shared look, and the
// translations of layout codes and account number settings into editors,
// summaries and number pictures. All run on the main thread except the pure
// translations, which only read the session settings.
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_types.h"

#include <QString>
#include <optional>
#include <vector>

class CurrencyEdit;
class DataGrid;
class QWidget;
class WaitSpinner;

// Number kinds of the account settings: 0 quantity, 1 price, 2 amount,
// 3 ratio, 5 tax rate (4 and 6 have no format).
enum NumberKind { NumberQty = 0, NumberPrice = 1, NumberAmt = 2, NumberRatio = 3, NumberTaxRate = 5 };

// The display picture of a number kind from the account's decimals and
// separator settings; empty for a kind without a format.
QString GetNumberDisplayFormat(int kind);
// Decimal places agreeing with that picture (4 for the open "#.####", 10 for
// prices beyond 10); kinds without a format give 2.
int GetDecimalPlaces(int kind);
// The picture of a layout placeholder ("#.##" quantity, "#.####" amount,
// "#.#" always "#,##0", "‰" tax rate, "x" none ...); other text unchanged.
QString GetGridCfgDisplayFormat(const QString &placeholder);
QString GetGridCfgDisplayFormat(const GridLayoutRow &row);

// Editor of a layout code 0 to 10; nullopt (the column keeps the text
// editor) for any other code.
std::optional<GridEditorKind> GetEditPropertiesClassName(int code);
// Summary kind of a code (0 average, 1 count, 2 max, 3 min, 4 none, 5 sum;
// other codes none) and position (1 in the group row, else the footer).
GridSummaryKind ToSummaryKind(int code);
GridSummaryPosition ToSummaryPosition(int code);

// Build options that turn layout placeholders into the account's pictures.
GridBuildOptions LayoutBuildOptions();

// Decimal places and picture of an amount edit from the account settings.
void SetCurrencyEditFormat(int kind, CurrencyEdit *edit);
// Shows and animates the indicator, or stops and hides it.
void ShowActivityIndicator(WaitSpinner *indicator, bool on);

// Every column unsorted.
void ClearGridSortOrder(DataGrid *grid);
void ClearBandedGridSortOrder(DataGrid *grid);
// Focus to the grid, its first row on top, current and selected. Does
// nothing more on an empty grid.
void FocusFirstGridRow(DataGrid *grid);
void FocusFirstBandedGridRow(DataGrid *grid);
// The data module's shared styles and the empty-grid text; the banded twin
// gives the header and footer the band styles.
void ApplyGridStyles(DataGrid *grid);
// Shares the grid's width among its visible columns by their design widths
// (indexed by column), at least 30 pixels each.
void FitGridColumns(DataGrid *grid, const std::vector<int> &designWidths);
void ApplyBandedGridStyles(DataGrid *grid);
// A shared style (band headers, fixed-column headers) as a cell style for
// the grid builders; nullopt when it sets no colour.
std::optional<CellStyle> CellStyleOf(const GridTextStyle &style);

// The contract states shown as pictures with a text in the grids, each with
// the pictures of the data module's lists it takes them from.
enum class ContractStateColumn { BillSource, BillState, PactFlag, BalanceType, PassState };
// billSource: the bill-source pictures; pactStatus: the contract-status ones.
// A picture missing from its list leaves the item without one.
std::vector<ImageComboItem> ContractStateItems(ContractStateColumn column, const QList<QIcon> &billSource,
                                               const QList<QIcon> &pactStatus);

// The export road with its messages: "当前无数据！" on an empty grid; the save
// dialog proposing the window (and tab) caption and a time stamp; the
// overwrite question; "导出成功！已保存到本机电脑上：" and the name, or the
// failure. A grid with check boxes exports its checked rows; with none
// checked, the whole list.
void ExportGridToFile(QWidget *owner, DataGrid *grid);
// The same, naming the file after the window and `pageCaption` (for a grid
// that is itself the page of a tab widget).
void ExportGridToFile(QWidget *owner, DataGrid *grid, const QString &pageCaption);
void ExportBandedGridToFile(QWidget *owner, DataGrid *grid);
