/*
 * Registers what opens the master-data windows under the handler names of the ribbon commands.
 * InstallMasterdataWindows runs once; the lambdas it stores run later, when a command is carried
 * out. Dialogs get a runner that blocks in exec(), while the goods and company lists get a factory
 * for a document window.
 */
#include "shell/masterdata_windows.h"

#include "masterdata/category_tree_list.h"
#include "masterdata/company_list.h"
#include "masterdata/department_list.h"
#include "masterdata/dictionary_list.h"
#include "masterdata/goods_list.h"
#include "masterdata/masterdata_hooks.h"
#include "masterdata/tree_rules.h"
#include "shell/main_window.h"
#include "shell/ribbon_commands.h"

namespace {

// The table is looked up at installation, not at the click; for an unknown table no runner is set
// for the handler.
void installCategoryCommand(const char *handler, const char *table)
{
    const CategoryTable *t = FindCategoryTable(QString::fromLatin1(table));
    if (!t)
        return;
    const CategoryTable info = *t;
    SetRibbonCommandRunner(QString::fromLatin1(handler), [info](TFrm_Main &main) {
        // The fields must be set before exec(), which returns only when the dialog closes.
        TFrm_Clt_TreeList list(&main);
        list.TreeMode = 0;
        list.TreeKeyField = info.keyField;
        list.TreeTable = info.table;
        list.setWindowTitle(info.title);
        list.exec();
    });
}

} // namespace

void InstallMasterdataWindows()
{
    installCategoryCommand("B_B_GoodsTypeClick", "aa_goodstype");
    installCategoryCommand("B_B_CustomerTypeClick", "aa_companytype");
    installCategoryCommand("B_P_PactTypeClick", "aa_pacttype");
    installCategoryCommand("B_P_ItemTypeClick", "aa_itemtype");
    SetRibbonCommandRunner(QStringLiteral("B_B_BaseListClick"), [](TFrm_Main &main) {
        {
            // The inner block destroys the list before the default values are read again.
            TFrm_AA_BaseList list(&main);
            list.exec();
        }
        // a default changed there takes effect at once
        main.LoadDefaultDictValues();
    });
    SetRibbonCommandRunner(QStringLiteral("B_B_DepartmentListClick"), [](TFrm_Main &main) {
        TFrm_Clt_DepartmentList list(&main);
        list.exec();
    });
    SetRibbonDocumentWindow(QStringLiteral("B_B_GoodsListClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_AA_GoodsList(owner); });
    SetRibbonDocumentWindow(QStringLiteral("B_B_CustomerListClick"),
                            [](QWidget *owner) -> QWidget * { return new TFrm_Clt_CompanyList(owner); });
    InstallMasterdataLookupEditors();
}
