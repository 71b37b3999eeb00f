#include "masterdata/dictionary_list.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "masterdata/dictionary_edit.h"
#include "platform/grid/data_grid.h"

#include <QSplitter>
#include <QTreeWidget>

MasterListSpec TFrm_AA_BaseList::listSpec()
{
    MasterListSpec s;
    s.caption = QStringLiteral("系统字典");
    s.sort = QStringLiteral("defaultflag desc,name asc");
    s.menuPath = QStringLiteral("权限组->基础数据->系统字典");
    s.addRight = QStringLiteral("0100103");
    s.editRight = QStringLiteral("0100104");
    s.deleteRight = QStringLiteral("0100105");
    s.exportRight = QStringLiteral("0100106");
    s.columns = {
        ListColumn("name", u"名称", 168),
        ListColumn("namecode", u"助记码", 120),
        ListColumn("defaultflag", u"默认标志", 90, true),
        ListColumn("useflag", u"停用标志", 90, true),
    };
    return s;
}

TFrm_AA_BaseList::TFrm_AA_BaseList(QWidget *owner) : MasterList(listSpec(), owner)
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMinimumWidth(100);
    QIcon icon;
    if (Clt_DM1 && Clt_DM1->cxImgs_Tree.size() >= 2) {
        icon.addPixmap(Clt_DM1->cxImgs_Tree[0].pixmap(24), QIcon::Normal);
        icon.addPixmap(Clt_DM1->cxImgs_Tree[1].pixmap(24), QIcon::Selected);
    }
    for (const DictionaryEntry &e : DictionaryTree()) {
        auto *item = new QTreeWidgetItem(TreeView1, QStringList{e.nodeCaption});
        item->setIcon(0, icon);
    }
    splitter()->insertWidget(0, TreeView1);
    splitter()->setStretchFactor(0, 0);
    splitter()->setStretchFactor(1, 1);
    // only a mouse click on a node loads it
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    resize(kClientWidth, kClientHeight);
}

void TFrm_AA_BaseList::showEvent(QShowEvent *event)
{
    // the first dictionary is chosen before the base's first load
    if (!m_started) {
        m_started = true;
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        const DictionaryEntry &e = DictionaryTree().front();
        DictTable = e.table;
        DictKeyField = e.keyField;
        DictCaption = e.caption;
    }
    MasterList::showEvent(event);
    splitter()->setSizes({145, qMax(200, width() - 150)});
}

void TFrm_AA_BaseList::selectDictionary(int index)
{
    if (index < 0 || index >= TreeView1->topLevelItemCount())
        return;
    TreeView1->setCurrentItem(TreeView1->topLevelItem(index));
    TreeView1Click();
}

void TFrm_AA_BaseList::TreeView1Click()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item || isBusy())
        return;
    const DictionaryEntry &e = DictionaryTree()[size_t(TreeView1->indexOfTopLevelItem(item))];
    DictTable = e.table;
    DictKeyField = e.keyField;
    DictCaption = e.caption;
    cxGDBTV_M->setKeyField(DictKeyField);
    LoadData();
}

void TFrm_AA_BaseList::openEditor(int isModify)
{
    TFrm_AA_BaseEdit1 editor(DictTable, DictKeyField, DictCaption, this);
    editor.IsModify = isModify;
    editor.SourceView = cxGDBTV_M;
    takeSavedRows(&editor);
    editor.exec();
}
