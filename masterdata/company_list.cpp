/*
 * Shows the customer list and turns its filters into one SQL condition. The keyword part is kept
 * in SearchCondition, while the use state and the category are read from the widgets each time
 * buildListCondition runs. Filter changes go through ReloadFromFirstPage or SpeedButton3Click,
 * which set the keyword part before they ask the base window for a query. The same window opens
 * the editor and runs batch updates on the ticked rows, with the SQL text and the refusals
 * supplied by the company rules.
 */
#include "masterdata/company_list.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "forms/form_builders.h"
#include "forms/record_text.h"
#include "masterdata/category_pages.h"
#include "masterdata/company_edit.h"
#include "masterdata/list_batch.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Static because the constructor passes the result to the base class before this object's own
// members exist.
forms::ListSpec TFrm_Clt_CompanyList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("客户目录");
    s.table = QStringLiteral("aa_company");
    s.view = QStringLiteral("v_aa_companylist a");
    s.keyField = QStringLiteral("companyid");
    s.sort = QStringLiteral("companyid asc");
    s.layoutName = QStringLiteral("客户目录主项");
    s.menuPath = QStringLiteral("基础数据->员工资料->客户目录");
    s.addRight = Rights::CustomerAdd;
    s.editRight = Rights::CustomerModify;
    s.deleteRight = Rights::CustomerDelete;
    s.exportRight = Rights::CustomerExport;
    s.gridHint = true;
    s.paged = true;
    return s;
}

TFrm_Clt_CompanyList::TFrm_Clt_CompanyList(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    Categories = new CategoryPages(QStringLiteral("aa_companytype"), QStringLiteral("companytypeid"), this);
    TreeView1 = Categories->TreeView1;
    auto *radios = new QWidget(this);
    auto *radioRow = new QHBoxLayout(radios);
    RB_All = new QRadioButton(QStringLiteral("全部"), radios);
    RB_Normal = new QRadioButton(QStringLiteral("正常"), radios);
    RB_Stopped = new QRadioButton(QStringLiteral("停用"), radios);
    // Checking it in code does not emit clicked(), which is the signal connected below, so no
    // query starts during construction.
    RB_Normal->setChecked(true);
    for (QRadioButton *r : {RB_All, RB_Normal, RB_Stopped}) {
        radioRow->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TFrm_Clt_CompanyList::ReloadFromFirstPage);
    }
    Categories->column()->addWidget(radios);
    setSidePanel(Categories, 195);

    ComboBox1 = new QComboBox(this);
    // The item's position is the mode number passed to CompanySearchCondition, so the items must
    // not be sorted or filtered here.
    ComboBox1->addItems(CompanySearchModes());
    ComboBox1->setMaxVisibleItems(8);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(160);
    SpeedButton3 = forms::makeToolButton(this, QStringLiteral("查询"), QString());
    auto *bar = static_cast<QHBoxLayout *>(ToolBar1->layout());
    // The search widgets follow the delete button in the order of these calls: with that button at
    // index 2 they take positions 3 to 7.
    int at = bar->indexOf(SpBtDelete) + 1;
    bar->insertWidget(at++, new QLabel(QStringLiteral("字段名："), this));
    bar->insertWidget(at++, ComboBox1);
    bar->insertWidget(at++, new QLabel(QStringLiteral("条件："), this));
    bar->insertWidget(at++, Edit1);
    bar->insertWidget(at++, SpeedButton3);
    N_Batch = AddBatchMenu(*this);

    QAction *type = N_Batch->addAction(QStringLiteral("更新客户类别"));
    N_Batch->addSeparator();
    QAction *jflag = N_Batch->addAction(QStringLiteral("更新甲方标志"));
    QAction *yflag = N_Batch->addAction(QStringLiteral("更新乙方标志"));
    N_Batch->addSeparator();
    QAction *useflag = N_Batch->addAction(QStringLiteral("更新停用标志"));
    connect(type, &QAction::triggered, this, [this] { BatchUpdate(QStringLiteral("companytypeid"), 0); });
    connect(jflag, &QAction::triggered, this, [this] { BatchUpdate(QStringLiteral("jflag"), -16); });
    connect(yflag, &QAction::triggered, this, [this] { BatchUpdate(QStringLiteral("yflag"), -17); });
    connect(useflag, &QAction::triggered, this, [this] { BatchUpdate(QStringLiteral("useflag"), -15); });

    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_CompanyList::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_CompanyList::SpeedButton3Click);
    // activated() reports choices by the user, including picking the same item again. The last
    // mode reloads at once; the others wait for a keyword.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        if (index == CompanyShowAllMode)
            ReloadFromFirstPage();
        else
            Edit1->setFocus();
    });
    connect(Categories, &CategoryPages::nodeClicked, this, &TFrm_Clt_CompanyList::ReloadFromFirstPage);
}

bool TFrm_Clt_CompanyList::isTreeLoading() const
{
    return Categories->isLoading();
}

void TFrm_Clt_CompanyList::FormShow()
{
    Categories->LoadTree();
    forms::ListWindow::FormShow();
}

GridBuildOptions TFrm_Clt_CompanyList::layoutBuildOptions() const
{
    return md::layoutColumns(forms::ListWindow::layoutBuildOptions());
}

QString TFrm_Clt_CompanyList::buildListCondition()
{
    // Gives 1 for normal, 2 for stopped and 0 for all, the coding CompanyListCondition expects.
    const int use = RB_Normal->isChecked() ? 1 : RB_Stopped->isChecked() ? 2 : 0;
    return CompanyListCondition(SearchCondition, use, Categories->selected().levelcode);
}

void TFrm_Clt_CompanyList::ReloadFromFirstPage()
{
    // Drops the keyword from the condition but leaves its text in Edit1. A click on a category or
    // a state button therefore lists all matching companies until the next search applies the
    // keyword again.
    SearchCondition = QStringLiteral("1=1");
    pageAction(forms::PageAction::Query);
}

void TFrm_Clt_CompanyList::SpeedButton3Click()
{
    const int mode = ComboBox1->currentIndex();
    // The show-all mode has no keyword fragment; passed on, it would fall into the default branch
    // and act as a fuzzy search. Enter in Edit1 also arrives here.
    if (mode == CompanyShowAllMode)
        return;
    SearchCondition = CompanySearchCondition(mode, Edit1->text());
    pageAction(forms::PageAction::Query);
}

void TFrm_Clt_CompanyList::openEditor(int isModify)
{
    TFrm_Clt_CompanyEdit1 editor(this);
    prepareEditor(editor, isModify);
    // A new company starts in the category selected in the tree. An existing one keeps its own, so
    // the defaults are left alone.
    if (isModify == 0) {
        const CategoryPages::Category c = Categories->selected();
        editor.DefaultCompanyTypeId = c.id;
        editor.DefaultCompanyTypeName = c.name;
    }
    editor.exec();
}

void TFrm_Clt_CompanyList::BatchUpdate(const QString &field, int patchKind)
{
    if (!passes(spec().editRight, QStringLiteral("修改")))
        return;
    // Without loaded rows there is nothing to tick, so the picker is not opened.
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const bool category = field == u"companytypeid";
    // The category passes its table so the value comes from the tree, while the flags pass an
    // empty name and are told apart by patchKind. An empty result ends the update before anything
    // is sent.
    const auto choice = PickPatchValue(this, patchKind, category ? QStringLiteral("aa_companytype") : QString());
    if (!choice)
        return;
    // clearing one party flag of a company that lacks the other is refused row by row
    const int jCol = FDM_Master1.findColumn(u"jflag");
    const int yCol = FDM_Master1.findColumn(u"yflag");
    const qint64 value = choice->value;
    // Returns the reason a row is skipped, or an empty string to let it through. Both flags are
    // read from the row itself, as the answer depends on the one that is not being changed.
    auto refusal = [this, field, value, jCol, yCol](int row) {
        if (jCol < 0 || yCol < 0)
            return QString();
        return CompanyBatchRefusal(field, value, FDM_Master1.intValue(row, jCol) != 0,
                                   FDM_Master1.intValue(row, yCol) != 0);
    };
    // Built once, so every row of the batch gets the same value, time and operator.
    const QString set = CompanyBatchSetText(field, value, forms::nowText(), Session().OpId);
    const PatchChoice c = *choice;
    // The row callback captures copies, not references, so it does not depend on this function's
    // locals if it runs after the return. Its last argument is true for the flags and false for
    // the category.
    StartBatchUpdate(*this, set, TickedBatchTargets(*this, refusal), [field, c, category](MemTable &t, int row) {
        PatchListRow(t, row, field, c, !category);
    });
}
