/*
 * Builds the product list window: filter pages beside the category tree, extra toolbar items and
 * the batch menu, all on top of the generic list window. A query starts in Query, which hands over
 * to the base class; the condition is then made by reading the filter widgets into a GoodsFilter
 * and turning that into SQL text. Batch updates and label printing work on the ticked rows instead
 * of the filters. The print and batch commands check the user's right first and stop quietly when
 * the user cancels. The constructor must create the category pages before the filters, because the
 * filter pages are tabs inside them.
 */
#include "masterdata/goods_list.h"

#include "core/data_colours.h"
#include "core/datamodule.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/record_text.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "masterdata/category_pages.h"
#include "masterdata/list_batch.h"
#include "masterdata/goods_edit.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/widgets/date_box.h"

#include "printing/printing_open.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One key serves two settings: the grid's column layout in listSpec and the captions of the filter
// pages loaded in FormShow. Changing it detaches both from what is stored under this name.
const QString GridName = QStringLiteral("产品目录主项");

// A label that opens the column configuration when clicked.
class HintLabel : public QLabel {
public:
    // The label knows nothing of the list window; the caller passes the action as a callback,
    // which may be empty.
    HintLabel(const QString &text, QWidget *parent, std::function<void()> click)
        : QLabel(text, parent), m_click(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("点我进行配置"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

// The product list's own column kinds: the print state and the currency decimals.
void adjustGoodsColumn(const GridLayoutRow &row, GridColumn &column)
{
    // Both the column name and the editor kind must match, so a printqty column laid out as plain
    // text is left alone. The item list is replaced as a whole: 0 shows "待打印", and other values
    // have no item here.
    if (row.s_truecolname.compare(QLatin1String("printqty"), Qt::CaseInsensitive) == 0
        && column.editor == GridEditorKind::ImageCombo) {
        ImageComboItem item;
        item.value = 0;
        item.imageIndex = 0;
        item.text = QStringLiteral("待打印");
        // The icon list can be missing or empty; the item then keeps its text and has no picture.
        if (Clt_DM1 && !Clt_DM1->cxImgs_PrintStatus.isEmpty())
            item.icon = Clt_DM1->cxImgs_PrintStatus.first();
        column.imageItems = {item};
    }
    // Decimals come from the layout row, and only currency columns take them; a row with 2 shows
    // two places.
    if (column.editor == GridEditorKind::Currency)
        column.decimals = row.d_decimalplaces;
}

} // namespace

// Static because the constructor passes the result to the base class before this window's own
// members exist.
forms::ListSpec TFrm_AA_GoodsList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("产品目录");
    s.table = QStringLiteral("aa_goods");
    // The alias a is part of the contract: the conditions built in goods_rules.cpp write their
    // columns as a.name, a.useflag and so on, and would not resolve without it.
    s.view = QStringLiteral("v_aa_goodslist a");
    s.keyField = QStringLiteral("goodsid");
    s.sort = QStringLiteral("goodsid asc");
    s.layoutName = GridName;
    s.menuPath = QStringLiteral("基础数据->员工资料->产品目录");
    s.addRight = Rights::GoodsAdd;
    s.editRight = Rights::GoodsModify;
    s.deleteRight = Rights::GoodsDelete;
    s.exportRight = Rights::GoodsExport;
    s.gridHint = true;
    s.paged = true;
    return s;
}

// Widgets are made first, signals are connected next and the starting values are set last. No
// query is started here.
TFrm_AA_GoodsList::TFrm_AA_GoodsList(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    Categories = new CategoryPages(QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"), this);
    TreeView1 = Categories->TreeView1;
    // One popup panel is shared by the six code filters. Each filter fills it for its own table at
    // the moment it opens, so nothing may rely on what the panel held before.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);

    // Adds a filter tab with a three-column grid: tick box, caption, editor. Column 2 takes the
    // spare width, so the editors grow and the captions do not.
    const auto addPage = [this](const char16_t *title) {
        auto *page = new QWidget(Categories->LeftPages);
        auto *g = new QGridLayout(page);
        g->setColumnStretch(2, 1);
        Categories->LeftPages->addTab(page, QString::fromUtf16(title));
        return page;
    };
    FilterPage1 = addPage(u"查询条件1");
    FilterPage2 = addPage(u"查询条件2");
    const auto grid = [](QWidget *page) { return static_cast<QGridLayout *>(page->layout()); };
    // Puts one filter line below the existing ones and returns its tick box, which the caller
    // keeps with the editor so that CurrentFilter can read them as a pair.
    const auto addRow = [&](QWidget *page, const char16_t *caption, QWidget *editor) {
        QGridLayout *g = grid(page);
        // Read once before anything is added; asking again after the first addWidget would give a
        // higher number and split the line over several rows.
        const int row = g->rowCount();
        auto *box = new QCheckBox(page);
        g->addWidget(box, row, 0);
        auto *label = new QLabel(QString::fromUtf16(caption), page);
        label->setBuddy(editor);
        g->addWidget(label, row, 1, Qt::AlignRight);
        g->addWidget(editor, row, 2);
        return box;
    };
    const auto text = [&](QWidget *page, const char16_t *caption) {
        TextFilter f;
        f.edit = new QLineEdit(page);
        f.edit->setMaxLength(50);
        f.box = addRow(page, caption, f.edit);
        return f;
    };
    // Makes a lookup filter on the first page. The table and key names are only stored here; the
    // lookup itself is opened when the user drops the list down.
    const auto code = [&](const char16_t *caption, const char *table, const char *key) {
        CodeFilter f;
        f.edit = new LookupEdit(FilterPage1);
        f.edit->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
        f.edit->setPopupPanel(PL_OneQuery);
        const QString t = QString::fromLatin1(table), k = QString::fromLatin1(key);
        LookupEdit *edit = f.edit;
        // The handler runs long after this lambda has returned, so the editor pointer and both
        // names are captured by value.
        connect(edit, &LookupEdit::popupInit, this, [this, edit, t, k] {
            Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, edit, t, k, QStringLiteral("*"), QString());
        });
        f.box = addRow(FilterPage1, caption, f.edit);
        return f;
    };

    auto *dates = new QWidget(FilterPage1);
    auto *dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    DateFrom = new DateBox(dates);
    DateTo = new DateBox(dates);
    for (DateBox *d : {DateFrom, DateTo})
        dateRow->addWidget(d);
    // Both date boxes sit in one container, so a single tick switches the whole range on or off.
    CB_UpdateTime = addRow(FilterPage1, u"更新时间：", dates);
    F_Tablecode = text(FilterPage1, u"产品编号：");
    F_Name = text(FilterPage1, u"产品名称：");
    F_Model = text(FilterPage1, u"规格型号：");
    F_ProviderNo = text(FilterPage1, u"原厂编号：");
    F_Texture = code(u"材质：", "aa_texture", "textureid");
    F_Parea = code(u"产地：", "aa_parea", "pareaid");
    F_Unit = code(u"单位：", "aa_unit", "unitid");
    F_Brand = code(u"品牌：", "aa_brand", "brandid");
    F_Color = code(u"颜色：", "aa_color", "colorid");
    F_Pdays = text(FilterPage1, u"保质期：");
    F_Store = code(u"默认仓库：", "aa_store", "storeid");
    // The stretch goes to a row after the last filter, which takes up the free height and keeps
    // the filters together at the top.
    grid(FilterPage1)->setRowStretch(grid(FilterPage1)->rowCount(), 1);

    F_Barcode = text(FilterPage2, u"条码：");
    F_Remark = text(FilterPage2, u"备注：");
    Box_UseFlag = new QComboBox(FilterPage2);
    CB_UseFlag = addRow(FilterPage2, u"停用标志：", Box_UseFlag);
    // The state filter cannot be switched off by its box; choosing "全部" does that. CurrentFilter
    // therefore reads the combo box without looking at this tick.
    CB_UseFlag->setChecked(true);
    CB_UseFlag->setEnabled(false);
    F_Fuzzy = text(FilterPage2, u"模糊查询：");
    grid(FilterPage2)->setRowStretch(grid(FilterPage2)->rowCount(), 1);

    auto *buttons = new QHBoxLayout;
    BtnCheckAll = new QPushButton(QStringLiteral("全勾"), this);
    BtnClearAll = new QPushButton(QStringLiteral("全清"), this);
    BtnQuery = new QPushButton(QStringLiteral("查询"), this);
    for (QPushButton *b : {BtnCheckAll, BtnClearAll, BtnQuery}) {
        // none is a default button: Enter in a filter must not tick or query
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    Categories->column()->addLayout(buttons);
    setSidePanel(Categories, 220);

    // The cast relies on the base window having laid out its toolbar horizontally.
    auto *bar = static_cast<QHBoxLayout *>(ToolBar1->layout());
    LB_Hint = new HintLabel(QStringLiteral("提示：表格中的产品字段可以自定义配置"), this, [this] { ColumnConfigClick(); });
    // Positions are looked up from the neighbouring buttons, not counted, so the hint follows
    // Delete and Print comes before Close even if the base toolbar gains buttons.
    bar->insertWidget(bar->indexOf(SpBtDelete) + 1, LB_Hint);
    SpBtPrint = forms::makeToolButton(this, QStringLiteral("打印"), QString());
    bar->insertWidget(bar->indexOf(SpBtClose), SpBtPrint);
    connect(SpBtPrint, &QToolButton::clicked, this, &TFrm_AA_GoodsList::SpBtPrintClick);
    N_Batch = AddBatchMenu(*this);

    // Each entry gives the column to set and the kind passed to the value picker. The kinds 0 to 5
    // stand for the six code tables in this order; -1 is the category tree, for which BatchUpdate
    // also names the table.
    const struct {
        const char16_t *caption;
        const char *field;
        int kind;
    } items[] = {
        {u"更新产品类别", "goodstypeid", -1}, {u"更新产品材质", "textureid", 0}, {u"更新产品产地", "pareaid", 1},
        {u"更新产品单位", "unitid", 2},       {u"更新产品品牌", "brandid", 3},   {u"更新产品颜色", "colorid", 4},
        {u"更新产品仓库", "storeid", 5},      {u"更新停用标志", "useflag", -10},
    };
    for (const auto &item : items) {
        QAction *a = N_Batch->addAction(QString::fromUtf16(item.caption));
        // Field and kind are copied for the lambda, since the items array is gone when a menu
        // entry is triggered.
        const QString field = QString::fromLatin1(item.field);
        const int kind = item.kind;
        connect(a, &QAction::triggered, this, [this, field, kind] { BatchUpdate(field, kind); });
    }

    connect(BtnCheckAll, &QPushButton::clicked, this, [this] {
        CheckAllBoxes(FilterPage1, true);
        CheckAllBoxes(FilterPage2, true);
    });
    connect(BtnClearAll, &QPushButton::clicked, this, [this] {
        CheckAllBoxes(FilterPage1, false);
        CheckAllBoxes(FilterPage2, false);
    });
    connect(BtnQuery, &QPushButton::clicked, this, &TFrm_AA_GoodsList::Query);
    // A tree click takes the same path as the button, so the chosen category is combined with the
    // filters that are ticked.
    connect(Categories, &CategoryPages::nodeClicked, this, &TFrm_AA_GoodsList::Query);

    // FormShow's starting values
    DateFrom->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    // The range runs from the first of the current month to today: on 17 May it is 1 May to 17
    // May. It has no effect until its box is ticked.
    DateTo->setDate(QDate::currentDate());
    // The order matters, because the index is passed on as useState: 0 adds no condition, 1 asks
    // for useflag 0 and 2 for useflag 1.
    Box_UseFlag->addItems({QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("停用")});
    // Disabled products are hidden until the user picks another state.
    Box_UseFlag->setCurrentIndex(1);

    cxGDBTV_M->setCellStyleHook([](int, const QString &field, const QVariant &value) -> std::optional<CellStyle> {
        // Empty cells count as zero here, and so does text that cannot be read as a number,
        // because its conversion yields 0.
        const bool zero = !value.isValid() || value.isNull() || value.toString() == u"0"
            || (value.canConvert<double>() && value.toDouble() == 0.0);
        if (field.compare(QLatin1String("costprice"), Qt::CaseInsensitive) == 0 && !zero) {
            CellStyle s;
            s.foreground = QColor(DataColour::Amount);
            s.bold = true;
            return s;
        }
        // Covers every column with "price" in its name, including a costprice of zero that the
        // rule above let through. An inprice of 0 gets the zero colour, 12.5 keeps the normal
        // style, and an empty cell is left alone.
        if (field.contains(QLatin1String("price"), Qt::CaseInsensitive) && value.isValid() && !value.isNull() && zero) {
            CellStyle s;
            s.foreground = QColor(DataColour::Zero);
            return s;
        }
        return std::nullopt;
    });
}

// An unticked filter is reported as empty text or id 0, the values GoodsListCondition skips. A
// ticked filter with nothing entered therefore restricts nothing either.
GoodsFilter TFrm_AA_GoodsList::CurrentFilter() const
{
    GoodsFilter f;
    const auto text = [](const TextFilter &t) { return t.box->isChecked() ? t.edit->text() : QString(); };
    // The lookup keeps the chosen record's id in its tag; the visible text is not used for
    // filtering.
    const auto id = [](const CodeFilter &c) { return c.box->isChecked() ? qint64(c.edit->tag()) : qint64(0); };
    if (CB_UpdateTime->isChecked())
        f.updateTime = std::make_pair(DateFrom->date(), DateTo->date());
    f.tablecode = text(F_Tablecode);
    f.name = text(F_Name);
    f.goodsmodal = text(F_Model);
    f.providerno = text(F_ProviderNo);
    f.textureid = id(F_Texture);
    f.pareaid = id(F_Parea);
    f.unitid = id(F_Unit);
    f.brandid = id(F_Brand);
    f.colorid = id(F_Color);
    f.pdays = text(F_Pdays);
    f.storeid = id(F_Store);
    f.barcode = text(F_Barcode);
    f.remark = text(F_Remark);
    f.fuzzy = text(F_Fuzzy);
    f.useState = Box_UseFlag->currentIndex();
    f.levelcode = Categories->selected().levelcode;
    return f;
}

bool TFrm_AA_GoodsList::isTreeLoading() const
{
    return Categories->isLoading();
}

QString TFrm_AA_GoodsList::buildListCondition()
{
    return GoodsListCondition(CurrentFilter());
}

// The dates are checked only when their filter is ticked, so a bad date in an unused filter does
// not block the query. A refused date leaves the current list as it is.
void TFrm_AA_GoodsList::Query()
{
    if (CB_UpdateTime->isChecked() && forms::refuseBadDate({DateFrom, DateTo}))
        return;
    pageAction(forms::PageAction::Query);
}

QString TFrm_AA_GoodsList::layoutFields(const std::vector<GridLayoutRow> &rows) const
{
    return keyWithLayoutFields(rows);
}

GridBuildOptions TFrm_AA_GoodsList::layoutBuildOptions() const
{
    return md::layoutColumns(forms::ListWindow::layoutBuildOptions(), adjustGoodsColumn);
}

QStringList TFrm_AA_GoodsList::keptOnHandBack() const
{
    return GoodsWriteBackSkip;
}


void TFrm_AA_GoodsList::FormShow()
{
    Categories->LoadTree();
    QPointer<TFrm_AA_GoodsList> self(this);
    WorkerOptions quiet = QuietWorkerOptions();
    // The worker gets its own copy of the client, so it does not touch the shared one from another
    // thread.
    HttpClient client = NHP_Master1;
    RunWorker(this, quiet, [self, client](WorkerContext &ctx) mutable {
        const auto rows = LoadLabelCfg(GridName, client);
        // Widgets may only be changed on the GUI thread, hence the sync. The block takes rows by
        // reference, which holds because the worker waits for it to finish.
        ctx.sync([&] {
            ApplyLabelCfg(self->FilterPage1, rows);
            ApplyLabelCfg(self->FilterPage2, rows);
        });
    });
    forms::ListWindow::FormShow();
}

void TFrm_AA_GoodsList::openEditor(int isModify)
{
    TFrm_AA_GoodsEdit1 editor(this);
    prepareEditor(editor, isModify);
    // A new product starts in the category selected in the tree. This must be set before exec,
    // which returns only when the editor is closed.
    if (isModify == 0) {
        const CategoryPages::Category c = Categories->selected();
        editor.DefaultGoodsTypeId = c.id;
        editor.DefaultGoodsTypeName = c.name;
    }
    editor.exec();
}

// Right, open and filled list, then the picker: any of these can end the call before something is
// written.
void TFrm_AA_GoodsList::BatchUpdate(const QString &field, int patchKind)
{
    if (!passes(spec().editRight, QStringLiteral("修改")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const auto choice = PickPatchValue(this, patchKind, patchKind == -1 ? QStringLiteral("aa_goodstype") : QString());
    if (!choice)
        return;
    // Time and operator are put into the text once, so all rows of the batch carry the same stamp.
    const QString set = GoodsPatchSetText(field, choice->value, forms::nowText(), Session().OpId);
    const PatchChoice c = *choice;
    // The same choice goes into the SQL text and into the callback that patches the list rows,
    // which keeps the screen in step without a new query. The callback owns copies, as the locals
    // may be gone when it runs.
    StartBatchUpdate(*this, set, TickedBatchTargets(*this), [field, c](MemTable &t, int row) {
        PatchListRow(t, row, field, c, field == u"useflag");
    });
}

void TFrm_AA_GoodsList::SpBtPrintClick()
{
    if (!passes(Rights::GoodsPrint, QStringLiteral("打印")))
        return;
    // Tested before the menu opens, so the user does not choose a style only to be turned away.
    if (PrintRunActive()) {
        ShowMsg(PrintBusyMessage);
        return;
    }
    PopupPrintStyleMenu(SpBtPrint, true, [this](const PrintStyleMenuItem &style) {
        // The ticks are read when a style is chosen, not when the menu opens.
        QList<qint64> ids;
        for (const BatchTarget &t : TickedBatchTargets(*this))
            ids.append(t.key);
        PrintSelectedGoods(this, style.recId, FDM_Master1, ids);
    });
}
