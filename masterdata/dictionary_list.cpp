/*
 * Shows the dictionaries in a side tree and the rows of the selected one in the list of
 * forms::ListWindow. DictTable, DictKeyField and DictCaption hold the current choice;
 * takeDictionary sets them together and passes the source on to the base, and openEditor hands
 * them to the row editor. Choosing a node therefore has to take the dictionary first and load
 * after it.
 */
#include "masterdata/dictionary_list.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/right_codes.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/masterdata_ui.h"

#include <QTreeWidget>

forms::ListSpec TFrm_AA_BaseList::listSpec()
{
    forms::ListSpec s;
    s.caption = QStringLiteral("系统字典");
    // Default rows come first, since a flag of 1 sorts before 0 in descending order, and names
    // decide within each group. Table, view and key are left out here because takeDictionary sets
    // them through setSource.
    s.sort = QStringLiteral("defaultflag desc,name asc");
    s.menuPath = QStringLiteral("权限组->基础数据->系统字典");
    s.addRight = Rights::DictionaryAdd;
    s.editRight = Rights::DictionaryModify;
    s.deleteRight = Rights::DictionaryDelete;
    s.exportRight = Rights::DictionaryExport;
    s.gridHint = true;
    s.columns = {
        md::listColumn("name", u"名称", 168),
        md::listColumn("namecode", u"助记码", 120),
        md::listColumn("defaultflag", u"默认标志", 90, true),
        md::listColumn("useflag", u"停用标志", 90, true),
    };
    return s;
}

TFrm_AA_BaseList::TFrm_AA_BaseList(QWidget *owner) : forms::ListWindow(listSpec(), owner)
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMinimumWidth(100);
    QIcon icon;
    // Both images have to exist before either is read. Without them the nodes get an empty icon
    // and still work.
    if (Clt_DM1 && Clt_DM1->cxImgs_Tree.size() >= 2) {
        icon.addPixmap(Clt_DM1->cxImgs_Tree[0].pixmap(24), QIcon::Normal);
        icon.addPixmap(Clt_DM1->cxImgs_Tree[1].pixmap(24), QIcon::Selected);
    }
    // Nodes are added in the order of DictionaryTree, and takeDictionary relies on this when it
    // uses a node's position as an index.
    for (const DictionaryEntry &e : DictionaryTree()) {
        auto *item = new QTreeWidgetItem(TreeView1, QStringList{e.nodeCaption});
        item->setIcon(0, icon);
    }
    sizeToMainOnShow = false;
    leastSize = QSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    setSidePanel(TreeView1, 145);
    // the first dictionary is the one the first load reads
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    takeDictionary(0);
    // only a mouse click on a node loads it
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
}

void TFrm_AA_BaseList::takeDictionary(int index)
{
    // The index is not checked here: the constructor passes 0 and TreeView1Click the position of
    // an existing node.
    const DictionaryEntry &e = DictionaryTree()[size_t(index)];
    DictTable = e.table;
    DictKeyField = e.keyField;
    DictCaption = e.caption;
    setSource(DictTable, DictTable, DictKeyField);
}

void TFrm_AA_BaseList::selectDictionary(int index)
{
    // Setting the current item does not emit itemClicked, so the click handler is called directly.
    // An index outside the tree changes nothing.
    if (index < 0 || index >= TreeView1->topLevelItemCount())
        return;
    TreeView1->setCurrentItem(TreeView1->topLevelItem(index));
    TreeView1Click();
}

void TFrm_AA_BaseList::TreeView1Click()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    // While the window is busy the source is left alone, so it is not switched to another table in
    // the middle of that work.
    if (!item || isBusy())
        return;
    takeDictionary(TreeView1->indexOfTopLevelItem(item));
    LoadData();
}

void TFrm_AA_BaseList::openEditor(int isModify)
{
    TFrm_AA_BaseEdit1 editor(DictTable, DictKeyField, DictCaption, this);
    prepareEditor(editor, isModify);
    editor.exec();
}
