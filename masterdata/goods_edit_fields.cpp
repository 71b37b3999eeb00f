/*
 * Holds the input boxes of a product and converts between them and GoodsValues. The constructor
 * builds the head, the lookup boxes, the number boxes and the grid, then links them for the Enter
 * key. After that showRecord or clearForNew fills the boxes and values() reads them back. Lookup
 * boxes keep an id as their tag beside the visible name, and only the id goes into GoodsValues. A
 * new field has to be added to the constructor, enterChain, values, showRecord and clearForNew
 * alike.
 */
#include "masterdata/goods_edit_fields.h"

#include "core/grid_helpers.h"
#include "forms/form_builders.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "masterdata/category_drop_down.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/record_values.h"
#include "platform/data/memtable.h"
#include "platform/grid/currency_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Reads a display column from the first row. A closed or empty table, a missing column and a null
// all give an empty string, so callers need no check of their own.
QString textOf(const MemTable &t, const char *column)
{
    const int c = t.findColumn(QString::fromLatin1(column));
    return t.isOpen() && !t.isEmpty() && c >= 0 && !t.isNull(0, c) ? t.text(0, c) : QString();
}

} // namespace

GoodsEditFields::GoodsEditFields(QWidget *parent) : QWidget(parent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // The head is kept in m_head because the event filter and the Enter chain use it later; the
    // members below are shortcuts to the same widgets.
    const md::EditHead &h = m_head = md::buildEditHead(this, root, QStringLiteral("产品名称："), QStringLiteral("产品编号："),
                                             QStringLiteral("规格型号："));
    GridPanel1 = h.panel;
    Label1 = h.nameLabel;
    Edit1 = h.name;
    Edit2 = h.namecode;
    Label3 = h.numberLabel;
    Edit3 = h.number;
    Edit4 = h.fourth;
    PageControl1 = h.pages;
    GridPanel2 = h.page;
    auto *g = new QGridLayout(GridPanel2);

    // One panel and one query frame serve all the code boxes. They are pointed at a table each
    // time a box opens, so they hold nothing that belongs to a single box.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    const auto codeBox = [this](const char *table, const char *key) {
        auto *box = new LookupEdit(GridPanel2);
        box->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
        box->setPopupPanel(PL_OneQuery);
        const QString t = QString::fromLatin1(table), k = QString::fromLatin1(key);
        // The lambda runs long after codeBox has returned, so box, table and key are captured by
        // value.
        connect(box, &LookupEdit::popupInit, this, [this, box, t, k] {
            Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, box, t, k, QStringLiteral("*"), QString());
        });
        return box;
    };
    Edit5 = md::lineEdit(GridPanel2, 50);
    // The category box does not go through codeBox: its choices come from CategoryPicker, which
    // works on a tree instead of the shared query panel.
    Box_Goodstype = new LookupEdit(GridPanel2);
    CategoryPicker = new CategoryDropDown(Box_Goodstype, this);
    Box_Texture = codeBox("aa_texture", "textureid");
    Box_Parea = codeBox("aa_parea", "pareaid");
    Box_Unit = codeBox("aa_unit", "unitid");
    Box_Brand = codeBox("aa_brand", "brandid");
    Box_Color = codeBox("aa_color", "colorid");
    // The next box has to exist before it can be named here, so this follows the creation of
    // Box_Texture. It matches the step from category to texture in enterChain.
    CategoryPicker->setNextFocus(Box_Texture);
    Edit6 = md::lineEdit(GridPanel2, 50);
    Edit7 = md::lineEdit(GridPanel2, 50);
    Box_Store = codeBox("aa_store", "storeid");
    // The kind selects the number format: stock limits use the quantity format and the three
    // prices the price format.
    const auto number = [this](int kind) {
        auto *e = new CurrencyEdit(GridPanel2);
        SetCurrencyEditFormat(kind, e);
        return e;
    };
    Num_MaxStock = number(NumberQty);
    Num_MinStock = number(NumberQty);
    Num_InPrice = number(NumberPrice);
    Num_OutPrice = number(NumberPrice);
    Num_CostPrice = number(NumberPrice);
    QFont costFont = Num_CostPrice->font();
    costFont.setBold(true);
    costFont.setPixelSize(15);
    Num_CostPrice->setFont(costFont);
    md::markRequired(Num_CostPrice);
    Memo1 = new QTextEdit(GridPanel2);
    // The remark is saved as plain text, so pasted formatting is not accepted.
    Memo1->setAcceptRichText(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    forms::limitTextLength(Memo1, 500);
    Memo1->setFixedHeight(Edit1->sizeHint().height() * 3);
    CheckBox1 = new QCheckBox(QStringLiteral("停用"), GridPanel2);
    LB_UpdateLog = new QLabel(GridPanel2);

    // The order of this list sets the place in the grid, filled row by row with three pairs of
    // label and box. Changing it moves the boxes but not the Enter order.
    const QList<std::pair<const char16_t *, QWidget *>> cells = {
        {u"原厂编号：", Edit5},     {u"类别：", Box_Goodstype},    {u"材质：", Box_Texture},
        {u"产地：", Box_Parea},     {u"单位：", Box_Unit},         {u"品牌：", Box_Brand},
        {u"颜色：", Box_Color},     {u"保质期：", Edit6},          {u"条码：", Edit7},
        {u"默认仓库：", Box_Store}, {u"最大库存：", Num_MaxStock}, {u"最小库存：", Num_MinStock},
        {u"进货价：", Num_InPrice}, {u"销售价：", Num_OutPrice},   {u"成本价：", Num_CostPrice},
    };
    for (int i = 0; i < cells.size(); ++i) {
        // Each pair takes two columns. Entry 4, the unit, gets row 1 and column 2 for its label
        // and column 3 for its box; the last entry, 14, ends in row 4.
        const int row = i / 3, col = (i % 3) * 2;
        g->addWidget(new QLabel(QString::fromUtf16(cells[i].first), GridPanel2), row, col, Qt::AlignRight);
        g->addWidget(cells[i].second, row, col + 1);
    }
    g->addWidget(new QLabel(QStringLiteral("备注："), GridPanel2), 5, 0, Qt::AlignRight | Qt::AlignTop);
    // The fifteen pairs fill rows 0 to 4, so the memo starts at row 5. It covers rows 5 to 7 and
    // columns 1 to 5, which leaves row 8 for the flag and the update note.
    g->addWidget(Memo1, 5, 1, 3, 5);
    g->addWidget(new QLabel(QStringLiteral("停用标志："), GridPanel2), 8, 0, Qt::AlignRight);
    g->addWidget(CheckBox1, 8, 1);
    g->addWidget(LB_UpdateLog, 8, 3, 1, 3, Qt::AlignRight);
    // The odd columns hold the boxes and share the spare width; the label columns keep their
    // natural size.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    g->setRowStretch(9, 1);

    // The name and mnemonic boxes report their events to eventFilter, which hands them on to the
    // head helper.
    for (QLineEdit *w : {Edit1, Edit2})
        w->installEventFilter(this);
    // This comes last because enterChain returns the member pointers, and they all have to be set
    // by then.
    md::chainEditFields(m_head, this, enterChain());
}

// Covers every input except the disabled checkbox, in the order of the form from the name to the
// remark.
QList<QWidget *> GoodsEditFields::enterChain() const
{
    return {Edit1,     Edit2,     Edit3,    Edit4,     Edit5,        Box_Goodstype, Box_Texture,
            Box_Parea, Box_Unit,  Box_Brand, Box_Color, Edit6,        Edit7,         Box_Store,
            Num_MaxStock, Num_MinStock, Num_InPrice, Num_OutPrice, Num_CostPrice, Memo1};
}

bool GoodsEditFields::eventFilter(QObject *watched, QEvent *event)
{
    // The helper only gets to see the event. Its outcome is not used, and the base filter returns
    // false, so the boxes still handle their own input.
    md::editHeadEvent(m_head, watched, event);
    return QWidget::eventFilter(watched, event);
}

GoodsValues GoodsEditFields::values() const
{
    GoodsValues v;
    v.name = Edit1->text();
    v.namecode = Edit2->text();
    v.tablecode = Edit3->text();
    v.goodsmodal = Edit4->text();
    v.providerno = Edit5->text();
    // Lookup boxes give the id stored with the pick; their visible text is not read.
    v.goodstypeid = Box_Goodstype->tag();
    v.textureid = Box_Texture->tag();
    v.pareaid = Box_Parea->tag();
    v.unitid = Box_Unit->tag();
    v.brandid = Box_Brand->tag();
    v.colorid = Box_Color->tag();
    v.pdays = Edit6->text();
    v.barcode = Edit7->text();
    v.storeid = Box_Store->tag();
    // The numbers pass through GoodsNumber here as well as in normaliseNumbers, so the values
    // checked before a save follow the same rule as those written.
    v.maxstock = GoodsNumber(Num_MaxStock->value());
    v.minstock = GoodsNumber(Num_MinStock->value());
    v.inprice = GoodsNumber(Num_InPrice->value());
    v.outprice = GoodsNumber(Num_OutPrice->value());
    v.costprice = GoodsNumber(Num_CostPrice->value());
    v.remark = Memo1->toPlainText();
    v.useFlag = CheckBox1->isChecked();
    return v;
}

// Writes the converted numbers back into the boxes, so that the form shows what values() returns
// and the save uses.
void GoodsEditFields::normaliseNumbers()
{
    for (CurrencyEdit *e : {Num_MaxStock, Num_MinStock, Num_InPrice, Num_OutPrice, Num_CostPrice})
        e->setValue(GoodsNumber(e->value()));
}

void GoodsEditFields::showRecord(const MemTable &row)
{
    const GoodsValues v = GoodsValuesOf(row);
    Edit1->setText(v.name);
    Edit2->setText(v.namecode);
    Edit3->setText(v.tablecode);
    Edit4->setText(v.goodsmodal);
    Edit5->setText(v.providerno);
    // The id comes from the converted record and the name from a by_ column of the same row, so
    // showing a pick needs no further query. A missing name leaves the text empty while the id is
    // kept.
    Box_Goodstype->setPick(int(v.goodstypeid), textOf(row, "by_goodstype"));
    Box_Texture->setPick(int(v.textureid), textOf(row, "by_texture"));
    Box_Parea->setPick(int(v.pareaid), textOf(row, "by_parea"));
    Box_Unit->setPick(int(v.unitid), textOf(row, "by_goodsunit"));
    Box_Brand->setPick(int(v.brandid), textOf(row, "by_goodsbrand"));
    Box_Color->setPick(int(v.colorid), textOf(row, "by_goodscolor"));
    Edit6->setText(v.pdays);
    Edit7->setText(v.barcode);
    Box_Store->setPick(int(v.storeid), textOf(row, "by_store"));
    Num_MaxStock->setValue(v.maxstock);
    Num_MinStock->setValue(v.minstock);
    Num_InPrice->setValue(v.inprice);
    Num_OutPrice->setValue(v.outprice);
    Num_CostPrice->setValue(v.costprice);
    Memo1->setPlainText(v.remark);
    CheckBox1->setChecked(v.useFlag);
    // Joins operator, fixed words and time. An empty column just leaves its part out, and the
    // fixed words remain.
    LB_UpdateLog->setText(textOf(row, "by_updateop") + QStringLiteral("最后更新于") + textOf(row, "updatetime"));
    // clearForNew hides the note, so it has to be shown again when a record follows a new entry.
    LB_UpdateLog->show();
}

// Resets every input for a new product; the typed name and the default category are the only
// values carried in.
void GoodsEditFields::clearForNew(const QString &typedName, qint64 defaultTypeId, const QString &defaultTypeName)
{
    Edit1->setText(typedName);
    for (QLineEdit *e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    for (LookupEdit *b : {Box_Texture, Box_Parea, Box_Unit, Box_Brand, Box_Color, Box_Store})
        b->clearPick();
    // Without a default category the id is 0, and the name is then dropped even if one was passed,
    // so the box does not show a category that has no id behind it.
    Box_Goodstype->setPick(int(defaultTypeId), defaultTypeId ? defaultTypeName : QString());
    for (CurrencyEdit *e : {Num_MaxStock, Num_MinStock, Num_InPrice, Num_OutPrice, Num_CostPrice})
        e->setValue(Decimal());
    Memo1->clear();
    CheckBox1->setChecked(false);
    // A product that has not been saved has no last update to show.
    LB_UpdateLog->hide();
}
