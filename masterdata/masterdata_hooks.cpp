#include "masterdata/masterdata_hooks.h"

#include "listtools/editor_hooks.h"
#include "masterdata/company_edit.h"
#include "masterdata/department_edit.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/goods_edit.h"

namespace {

// The lookup is the opener: each saved row goes into its grid and becomes current.
template <typename Editor>
void run(Editor &editor, const LookupAddRequest &r, const QStringList &skip = {})
{
    editor.IsModify = 0;
    editor.SourceView = r.sourceView;
    editor.TypedName = r.typedName;
    ConnectWriteBack(&editor, r.sourceView, skip);
    editor.exec();
}

} // namespace

void InstallMasterdataLookupEditors()
{
    SetLookupAddEditor(LookupAddKind::Dictionary, [](const LookupAddRequest &r) {
        TFrm_AA_BaseEdit1 editor(r.dictTable, r.dictKeyField, r.dictCaption, r.owner);
        run(editor, r);
    });
    SetLookupAddEditor(LookupAddKind::Department, [](const LookupAddRequest &r) {
        TFrm_Clt_DepartmentEdit1 editor(r.owner);
        run(editor, r);
    });
    SetLookupAddEditor(LookupAddKind::Company, [](const LookupAddRequest &r) {
        TFrm_Clt_CompanyEdit1 editor(r.owner);
        run(editor, r);
    });
    SetLookupAddEditor(LookupAddKind::Goods, [](const LookupAddRequest &r) {
        TFrm_AA_GoodsEdit1 editor(r.owner);
        run(editor, r, GoodsWriteBackSkip);
    });
}
