#include "masterdata/company_list.h"

#include "core/globals.h"
#include "core/messages.h"
#include "masterdata/company_edit.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MasterDocSpec TFrm_Clt_CompanyList::listSpec()
{
    MasterDocSpec s;
    s.caption = QStringLiteral("客户目录");
    s.table = QStringLiteral("aa_company");
    s.view = QStringLiteral("v_aa_companylist a");
    s.keyField = QStringLiteral("companyid");
    s.sort = QStringLiteral("companyid asc");
    s.gridName = QStringLiteral("客户目录主项");
    s.treeTable = QStringLiteral("aa_companytype");
    s.treeKeyField = QStringLiteral("companytypeid");
    s.menuPath = QStringLiteral("基础数据->员工资料->客户目录");
    s.addRight = QStringLiteral("0100603");
    s.editRight = QStringLiteral("0100604");
    s.deleteRight = QStringLiteral("0100605");
    s.exportRight = QStringLiteral("0100606");
    s.leftWidth = 195;
    return s;
}

TFrm_Clt_CompanyList::TFrm_Clt_CompanyList(QWidget *owner) : MasterDocList(listSpec(), owner)
{
    auto *radios = new QWidget(this);
    auto *radioRow = new QHBoxLayout(radios);
    RB_All = new QRadioButton(QStringLiteral("全部"), radios);
    RB_Normal = new QRadioButton(QStringLiteral("正常"), radios);
    RB_Stopped = new QRadioButton(QStringLiteral("停用"), radios);
    RB_Normal->setChecked(true);
    for (QRadioButton *r : {RB_All, RB_Normal, RB_Stopped}) {
        radioRow->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TFrm_Clt_CompanyList::ReloadFromFirstPage);
    }
    static_cast<QVBoxLayout *>(LeftPages->parentWidget()->layout())->addWidget(radios);

    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(CompanySearchModes());
    ComboBox1->setMaxVisibleItems(8);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(160);
    SpeedButton3 = md::toolButton(this, QStringLiteral("查询"), QStringLiteral("search"));
    TopBar->insertWidget(0, new QLabel(QStringLiteral("字段名："), this));
    TopBar->insertWidget(1, ComboBox1);
    TopBar->insertWidget(2, new QLabel(QStringLiteral("条件："), this));
    TopBar->insertWidget(3, Edit1);
    TopBar->insertWidget(4, SpeedButton3);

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
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        if (index == CompanyShowAllMode)
            ReloadFromFirstPage();
        else
            Edit1->setFocus();
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { ReloadFromFirstPage(); });
}

QString TFrm_Clt_CompanyList::buildCondition()
{
    const int use = RB_Normal->isChecked() ? 1 : RB_Stopped->isChecked() ? 2 : 0;
    return CompanyListCondition(ListCondition, use, SelectedCategory().levelcode);
}

void TFrm_Clt_CompanyList::ReloadFromFirstPage()
{
    ListCondition = QStringLiteral("1=1");
    pageAction(forms::PageAction::Query);
}

void TFrm_Clt_CompanyList::SpeedButton3Click()
{
    const int mode = ComboBox1->currentIndex();
    if (mode == CompanyShowAllMode)
        return;
    ListCondition = CompanySearchCondition(mode, Edit1->text());
    pageAction(forms::PageAction::Query);
}

void TFrm_Clt_CompanyList::openEditor(int isModify)
{
    TFrm_Clt_CompanyEdit1 editor(this);
    editor.IsModify = isModify;
    editor.SourceView = cxGDBTV_M;
    if (isModify == 0) {
        const Category c = SelectedCategory();
        editor.DefaultCompanyTypeId = c.id;
        editor.DefaultCompanyTypeName = c.name;
    }
    takeSavedRows(&editor);
    editor.exec();
}

void TFrm_Clt_CompanyList::BatchUpdate(const QString &field, int patchKind)
{
    if (!passes(spec().editRight, QStringLiteral("修改")))
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const bool category = field == u"companytypeid";
    const auto choice = PickPatchValue(patchKind, category ? QStringLiteral("aa_companytype") : QString());
    if (!choice)
        return;
    // clearing one party flag of a company that lacks the other is refused row by row
    const int jCol = FDM_Master1.findColumn(u"jflag");
    const int yCol = FDM_Master1.findColumn(u"yflag");
    const qint64 value = choice->value;
    auto refusal = [this, field, value, jCol, yCol](int row) {
        if (jCol < 0 || yCol < 0)
            return QString();
        return CompanyBatchRefusal(field, value, FDM_Master1.intValue(row, jCol) != 0,
                                   FDM_Master1.intValue(row, yCol) != 0);
    };
    const QString set = CompanyBatchSetText(field, value, MasterEditor::nowText(), OpId);
    const PatchChoice c = *choice;
    StartBatchUpdate(set, TickedBatchTargets(refusal), [field, c, category](MemTable &t, int row) {
        PatchListRow(t, row, field, c, !category);
    });
}
