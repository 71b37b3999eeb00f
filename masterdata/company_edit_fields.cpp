/*
 * Builds the widgets of the customer editor and converts between them and a CompanyValues. The
 * constructor takes the header widgets from md::buildEditHead, lays out the page below them and
 * then links the Enter chain. showRecord and clearForNew fill the same widgets for an existing and
 * a new company, and values() reads them back for checking and saving. A new field has to be added
 * to all three, or old content stays on screen or an edit is lost.
 */
#include "masterdata/company_edit_fields.h"

#include "forms/form_builders.h"
#include "listtools/lookup_edit.h"
#include "masterdata/category_drop_down.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/record_values.h"
#include "platform/data/memtable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Reads a column of row 0 and gives an empty string when the table is closed or empty, the column
// is missing or the value is null. The open and empty tests come first so that isNull and text run
// only when there is a row to read.
QString textOf(const MemTable &t, const char *column)
{
    const int c = t.findColumn(QString::fromLatin1(column));
    return t.isOpen() && !t.isEmpty() && c >= 0 && !t.isNull(0, c) ? t.text(0, c) : QString();
}

} // namespace

CompanyEditFields::CompanyEditFields(QWidget *parent) : QWidget(parent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const auto label = [](const char16_t *text, QWidget *p) { return new QLabel(QString::fromUtf16(text), p); };

    // h refers to the member m_head, which is kept because eventFilter and the Enter chain use it
    // after the constructor ends. The public pointers assigned below point to the same widgets.
    const md::EditHead &h = m_head = md::buildEditHead(this, root, QStringLiteral("客户名称："), QStringLiteral("客户编号："),
                                             QStringLiteral("联系电话："));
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
    QWidget *p = GridPanel2;
    Box_Goodstype = new LookupEdit(p);
    CategoryPicker = new CategoryDropDown(Box_Goodstype, this);
    Edit5 = md::lineEdit(p, 50);
    Edit6 = md::lineEdit(p, 50);
    Edit7 = md::lineEdit(p, 10);
    Edit8 = md::lineEdit(p, 100);
    Edit9 = md::lineEdit(p, 50);
    Edit10 = md::lineEdit(p, 50);
    Edit11 = md::lineEdit(p, 50);
    Edit12 = md::lineEdit(p, 50);
    Edit13 = md::lineEdit(p, 50);
    Edit14 = md::lineEdit(p, 50);
    Edit15 = md::lineEdit(p, 100);
    // Set here rather than beside the picker's creation because Edit5 does not exist until after
    // it.
    CategoryPicker->setNextFocus(Edit5);
    Memo1 = new QTextEdit(p);
    // Pasted formatting is dropped, which matches values() reading the remark back as plain text.
    Memo1->setAcceptRichText(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    forms::limitTextLength(Memo1, 500);
    CB_JF = new QCheckBox(QStringLiteral("甲方标志"), p);
    CB_YF = new QCheckBox(QStringLiteral("乙方标志"), p);
    for (QCheckBox *c : {CB_JF, CB_YF}) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
        md::markRequired(c);
    }
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), p);
    LB_UpdateLog = new QLabel(p);

    g->addWidget(label(u"类别：", p), 0, 0, Qt::AlignRight);
    g->addWidget(Box_Goodstype, 0, 1);
    g->addWidget(label(u"联系人：", p), 0, 2, Qt::AlignRight);
    g->addWidget(Edit5, 0, 3);
    g->addWidget(label(u"微信：", p), 0, 4, Qt::AlignRight);
    g->addWidget(Edit6, 0, 5);
    g->addWidget(label(u"邮编：", p), 1, 0, Qt::AlignRight);
    g->addWidget(Edit7, 1, 1);
    g->addWidget(label(u"地址：", p), 1, 2, Qt::AlignRight);
    g->addWidget(Edit8, 1, 3, 1, 3);
    g->addWidget(label(u"网址：", p), 2, 0, Qt::AlignRight);
    g->addWidget(Edit9, 2, 1);
    g->addWidget(label(u"邮箱：", p), 2, 2, Qt::AlignRight);
    g->addWidget(Edit10, 2, 3);
    g->addWidget(label(u"QQ：", p), 2, 4, Qt::AlignRight);
    g->addWidget(Edit11, 2, 5);
    g->addWidget(label(u"传真：", p), 3, 0, Qt::AlignRight);
    g->addWidget(Edit12, 3, 1);
    g->addWidget(label(u"税号：", p), 3, 2, Qt::AlignRight);
    g->addWidget(Edit13, 3, 3);
    g->addWidget(label(u"开户帐号：", p), 3, 4, Qt::AlignRight);
    g->addWidget(Edit14, 3, 5);
    g->addWidget(label(u"开户行：", p), 4, 0, Qt::AlignRight);
    g->addWidget(Edit15, 4, 1, 1, 5);
    g->addWidget(label(u"备注：", p), 5, 0, Qt::AlignRight | Qt::AlignTop);
    // The remark spans rows 5 to 7, so the check boxes start at row 8; a larger span needs the
    // rows below moved as well.
    g->addWidget(Memo1, 5, 1, 3, 5);
    g->addWidget(CB_JF, 8, 0, 1, 2, Qt::AlignHCenter);
    g->addWidget(CB_YF, 8, 2, 1, 2, Qt::AlignHCenter);
    g->addWidget(CheckBox1, 8, 4, 1, 2, Qt::AlignHCenter);
    g->addWidget(LB_UpdateLog, 9, 4, 1, 2, Qt::AlignRight);
    // Odd columns hold the inputs and share the spare width; the even ones hold labels and stay
    // narrow.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);

    // The name and the mnemonic are watched so that their events reach md::editHeadEvent through
    // eventFilter.
    for (QLineEdit *w : {Edit1, Edit2})
        w->installEventFilter(this);
    // Must stay after the creation of all fields, since enterChain() lists the member pointers as
    // they are at this moment.
    md::chainEditFields(m_head, this, enterChain());
}

QList<QWidget *> CompanyEditFields::enterChain() const
{
    // The list order is the order in which Enter moves on. The check boxes are not part of it, so
    // the chain ends at the remark.
    return {Edit1, Edit2, Edit3, Edit4, Box_Goodstype, Edit5, Edit6, Edit7, Edit8,
            Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Memo1};
}

bool CompanyEditFields::eventFilter(QObject *watched, QEvent *event)
{
    md::editHeadEvent(m_head, watched, event);
    // The base class decides the result and by default lets the event through, so the line edit
    // still handles its own input.
    return QWidget::eventFilter(watched, event);
}

// Texts are taken as typed, without trimming. The mapping must mirror showRecord field by field:
// the update plan compares this result with the loaded row, so a mismatch would show up as a
// change the user never made.
CompanyValues CompanyEditFields::values() const
{
    CompanyValues v;
    v.name = Edit1->text();
    v.namecode = Edit2->text();
    v.tablecode = Edit3->text();
    v.phone = Edit4->text();
    v.companytypeid = Box_Goodstype->tag();
    v.linkman = Edit5->text();
    v.wxcode = Edit6->text();
    v.zip = Edit7->text();
    v.adr = Edit8->text();
    v.url = Edit9->text();
    v.e_mail = Edit10->text();
    v.qq = Edit11->text();
    v.fax = Edit12->text();
    v.taxno = Edit13->text();
    v.bankno = Edit14->text();
    v.bank = Edit15->text();
    v.remark = Memo1->toPlainText();
    v.jflag = CB_JF->isChecked();
    v.yflag = CB_YF->isChecked();
    v.useFlag = CheckBox1->isChecked();
    return v;
}

void CompanyEditFields::showRecord(const MemTable &row)
{
    const CompanyValues v = CompanyValuesOf(row);
    Edit1->setText(v.name);
    Edit2->setText(v.namecode);
    Edit3->setText(v.tablecode);
    Edit4->setText(v.phone);
    // The category name is not part of CompanyValues, so it is read from the row directly, while
    // the id becomes the tag that values() returns.
    Box_Goodstype->setPick(int(v.companytypeid), textOf(row, "by_companytype"));
    Edit5->setText(v.linkman);
    Edit6->setText(v.wxcode);
    Edit7->setText(v.zip);
    Edit8->setText(v.adr);
    Edit9->setText(v.url);
    Edit10->setText(v.e_mail);
    Edit11->setText(v.qq);
    Edit12->setText(v.fax);
    Edit13->setText(v.taxno);
    Edit14->setText(v.bankno);
    Edit15->setText(v.bank);
    Memo1->setPlainText(v.remark);
    CB_JF->setChecked(v.jflag);
    CB_YF->setChecked(v.yflag);
    CheckBox1->setChecked(v.useFlag);
    LB_UpdateLog->setText(textOf(row, "by_updateop") + QStringLiteral("最后更新于") + textOf(row, "updatetime"));
    // Undoes the hide() of clearForNew when the same widgets go from a new company to a saved one.
    LB_UpdateLog->show();
}

void CompanyEditFields::clearForNew(const QString &typedName, qint64 defaultTypeId, const QString &defaultTypeName)
{
    Edit1->setText(typedName);
    // Edit1 is left out because it has just received the typed name.
    for (QLineEdit *e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13,
                         Edit14, Edit15})
        e->clear();
    Memo1->clear();
    // Both party flags start ticked, like the defaults in CompanyValues, so an untouched new
    // company already passes the party check.
    CB_JF->setChecked(true);
    CB_YF->setChecked(true);
    CheckBox1->setChecked(false);
    // Id 0 means no category. Its name is dropped then, so the box does not show a category that
    // the save would leave out.
    Box_Goodstype->setPick(int(defaultTypeId), defaultTypeId ? defaultTypeName : QString());
    LB_UpdateLog->hide();
}
