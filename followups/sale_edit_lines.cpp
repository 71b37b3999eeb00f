// The shipment editor's lines: the bar and menu, columns from the layout,
// adding and deleting lines, the product lookup, export and the notice.
#include "followups/sale_edit.h"

#include "followups/sale_rules.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the lines part of the form: the button bar, the menu behind 其它操作 and the right click, and
// the grid over FDM_Detail1. It creates the grid that the other line methods use unchecked, so it
// has to run before any of them.
QWidget *TFrm_AA_PactSale1::buildLinePanel()
{
    auto *panel = new QWidget(this);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto *bar = new QHBoxLayout;
    m_BtAdd = new QPushButton(QStringLiteral("添加(&A)"), panel);
    m_BtDelete = new QPushButton(QStringLiteral("删除(&D)"), panel);
    BtOther = new QPushButton(QStringLiteral("其它操作"), panel);
    for (QPushButton *b : {m_BtAdd, m_BtDelete, BtOther}) {
        // In a dialog a push button is auto-default, so Enter pressed in a field could click 添加 or
        // 删除 by accident.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    v->addLayout(bar);

    PopupMenu1 = new QMenu(this);
    m_N_ColumnConfig = PopupMenu1->addAction(QStringLiteral("表格列配置"), this, &TFrm_AA_PactSale1::ConfigureLineColumns);
    PopupMenu1->addSeparator();
    m_N_AddLine = PopupMenu1->addAction(QStringLiteral("新增一行"), this, &TFrm_AA_PactSale1::AddLine);
    m_N_InsertLine = PopupMenu1->addAction(QStringLiteral("插入一行"), this, &TFrm_AA_PactSale1::InsertLine);
    m_N_DeleteLine = PopupMenu1->addAction(QStringLiteral("删除一行"), this, &TFrm_AA_PactSale1::DeleteLine);
    m_N_DeleteAll = PopupMenu1->addAction(QStringLiteral("删除全部行"), this, &TFrm_AA_PactSale1::DeleteAllLines);
    PopupMenu1->addSeparator();
    m_N_Export = PopupMenu1->addAction(QStringLiteral("导出明细到文件"), this, &TFrm_AA_PactSale1::ExportLines);
    m_N_CopyText = PopupMenu1->addAction(QStringLiteral("导出发货信息到粘贴板"), this, &TFrm_AA_PactSale1::CopyShipmentText);
    connect(m_BtAdd, &QPushButton::clicked, this, &TFrm_AA_PactSale1::AddLine);
    connect(m_BtDelete, &QPushButton::clicked, this, &TFrm_AA_PactSale1::DeleteLine);
    connect(BtOther, &QPushButton::clicked, this, [this] { PopupUnder(BtOther, PopupMenu1); });

    m_cxGDBTV_D1 = forms::makeLineGrid(panel, &FDM_Detail1, QStringLiteral("pactsaledetailid"), QStringLiteral("cxGDBTV_D1"));
    m_cxGDBTV_D1->setIndicatorPainter(DrawGridIndicatorCell);
    // The hook gets the raw value, while SaleLineCellStyle compares text such as "0", so the value
    // is turned into text first.
    m_cxGDBTV_D1->setCellStyleHook(
        [](int, const QString &field, const QVariant &value) { return SaleLineCellStyle(field, GridModel::valueText(value)); });
    m_cxGDBTV_D1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request carries a point relative to the grid's viewport; the menu needs it in screen
    // coordinates.
    connect(m_cxGDBTV_D1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(m_cxGDBTV_D1->viewport()->mapToGlobal(at)); });
    // posting a line by any road keeps its amount
    connect(m_cxGDBTV_D1, &DataGrid::cellEdited, this, [this](int row, const QString &field) {
        // Only these two columns feed the amount. Editing qty to 3 at a price of 2.5 puts 7.5 into
        // "amt"; an edit of another column leaves it alone.
        if (field.compare(u"qty", Qt::CaseInsensitive) == 0 || field.compare(u"price", Qt::CaseInsensitive) == 0)
            SaleLineAmount(FDM_Detail1, row);
    });
    // Enter past the last cell starts a new line, as 新增一行 does
    m_cxGDBTV_D1->setAppendHandler([this] { return newLine(false); });
    v->addWidget(m_cxGDBTV_D1, 1);
    return panel;
}

// Replaces the grid's columns with those of the layout rows and ties the product picker to them;
// used again after the user has changed the column configuration.
void TFrm_AA_PactSale1::BuildLineColumns(const std::vector<GridLayoutRow> &rows)
{
    // A cell still being typed in is posted first, as its column may be gone from the new
    // definition.
    m_cxGDBTV_D1->commitEdit();
    // The picker is kept by the grid definition, so it holds a guarded pointer and does nothing
    // once the editor is destroyed.
    QPointer<TFrm_AA_PactSale1> self(this);
    const GridPopupHandler picker = [self](DataGrid *, int, QWidget *editor) {
        if (self)
            self->OpenPactGoodsLookup(editor);
    };
    m_cxGDBTV_D1->setDefinition(SaleLineGridDefinition(
        rows, [](const GridLayoutRow &r) { return GetGridCfgDisplayFormat(r); }, picker));
}

void TFrm_AA_PactSale1::AddLine()
{
    newLine(false);
}

void TFrm_AA_PactSale1::InsertLine()
{
    newLine(true);
}

// The one road for new lines, shared by the button, the menu and Enter past the last cell. Returns
// false when the shipment is locked, the lines are not loaded or the grid yields no row.
bool TFrm_AA_PactSale1::newLine(bool beforeFocused)
{
    if (!m_editable || !FDM_Detail1.isOpen())
        return false;
    // The open cell is posted and the amounts are refreshed before the focus moves on, so the line
    // being left keeps qty times price.
    m_cxGDBTV_D1->commitEdit();
    SaleLineAmounts(FDM_Detail1);
    // With no lines there is no row to insert before, so 插入一行 then appends as 新增一行 does.
    const int row = beforeFocused && !FDM_Detail1.isEmpty() ? m_cxGDBTV_D1->insertRow() : m_cxGDBTV_D1->appendRow();
    if (row < 0)
        return false;
    // The contract is put on the line before the user types, since the line is sent with its own
    // "pactid".
    PresetSaleLine(FDM_Detail1, row, PactId);
    if (!m_cxGDBTV_D1->visibleColumns().empty()) {
        m_cxGDBTV_D1->setFocus();
        m_cxGDBTV_D1->editFirstColumn();
    }
    return true;
}

void TFrm_AA_PactSale1::DeleteLine()
{
    if (!m_editable || !FDM_Detail1.isOpen() || FDM_Detail1.isEmpty() || m_cxGDBTV_D1->focusedRow() < 0)
        return;
    if (!AskYesNo(QStringLiteral("是否确定删除数据？"), this))
        return;
    // The cell edit is dropped, not posted: its line is about to go. This comes after the
    // question, so answering no keeps what was typed.
    m_cxGDBTV_D1->cancelEdit();
    m_cxGDBTV_D1->deleteFocusedRow();
}

void TFrm_AA_PactSale1::DeleteAllLines()
{
    if (!m_editable || !FDM_Detail1.isOpen() || FDM_Detail1.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("是否确定删除数据？"), this))
        return;
    m_cxGDBTV_D1->cancelEdit();
    // Runs from the last row to the first, because a deletion moves the later rows up. Of rows 0
    // to 2 it deletes 2, 1, 0; counting upwards would skip rows.
    for (int row = FDM_Detail1.recordCount() - 1; row >= 0; --row)
        FDM_Detail1.deleteRow(row);
}

// Opens the product lookup for the "by_goodsno" cell, limited to this contract's lines not yet
// fully shipped. For PactId 7 the condition reads "qty>by_referqty and pactid=7", so a line with
// 10 ordered and 10 shipped is not offered.
void TFrm_AA_PactSale1::OpenPactGoodsLookup(QWidget *editor)
{
    m_Frm_AA_TwoQuery1->OpenGridLookup(PL_TwoQuery, &FDM_Detail1, m_cxGDBTV_D1, QStringLiteral("by_goodsno"),
                                       QStringLiteral("v_aa_pactgoodslist"), QStringLiteral("goodsid"), QStringLiteral("*"),
                                       QStringLiteral("qty>by_referqty and pactid=") + QString::number(PactId));
    PL_TwoQuery->popupUnder(editor ? editor : m_cxGDBTV_D1);
}

void TFrm_AA_PactSale1::ConfigureLineColumns()
{
    if (!m_editable)
        return;
    QPointer<TFrm_AA_PactSale1> self(this);
    configureLineColumns(SaleLinesLayout, [self](const std::vector<GridLayoutRow> &rows) { self->BuildLineColumns(rows); });
}

void TFrm_AA_PactSale1::ExportLines()
{
    // Posts the cell being typed in, so that the exported file holds what the user sees.
    m_cxGDBTV_D1->commitEdit();
    ExportGridToFile(this, m_cxGDBTV_D1);
}

// Gathers the notice from what is on screen, not from FDM_Master1, so unsaved changes are
// included. The sender comes from the session, the recipient from the fields and the goods from
// FDM_Detail1. It does not post an open cell edit; CopyShipmentText does that before calling it.
QString TFrm_AA_PactSale1::shipmentText() const
{
    ShipmentTextInput in;
    in.senderName = Session().UserCompanyName;
    in.senderTel = Session().UserCompanyTel;
    in.senderAddress = Session().UserCompanyAddress;
    in.expressno = m_Edit8->text();
    in.expresscar = m_Edit9->text();
    in.linkman = m_Edit5->text();
    in.phone = m_Edit3->text();
    in.adr = m_Edit4->text();
    in.remark = m_Edit2->text();
    in.lines = ShipmentTextLines(FDM_Detail1);
    return ShipmentText(in);
}

void TFrm_AA_PactSale1::CopyShipmentText()
{
    m_cxGDBTV_D1->commitEdit();
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shipmentText());
    ShowMsg(QStringLiteral("导出成功！"));
}
