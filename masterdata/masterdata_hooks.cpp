#include "masterdata/masterdata_hooks.h"

#include "forms/source_view.h"
#include "listtools/editor_hooks.h"
#include "masterdata/company_edit.h"
#include "masterdata/department_edit.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/goods_edit.h"

namespace {

// The lookup is the opener: each saved row goes back to it (it appends the
// row to its own list and makes it current); a save whose row could not be
// read back hands an empty table, and the lookup reads its list again.
void run(forms::RecordEditor &editor, const LookupAddRequest &r, const QStringList &kept = {})
{
    editor.IsModify = 0;
    editor.TypedName = r.typedName;
    const auto handBack = r.onSaved;
    if (handBack) {
        const QString keyField = editor.spec().keyField;
        QObject::connect(&editor, &forms::RecordEditor::recordSaved, &editor,
                         [handBack, kept, keyField](const forms::SavedRecord &saved) {
                             if (!forms::holdsExactly(saved.row, keyField, saved.key)) {
                                 handBack(MemTable());
                                 return;
                             }
                             MemTable row = saved.row;
                             for (const QString &name : kept) {
                                 const int c = row.findColumn(name);
                                 if (c >= 0)
                                     row.setValue(0, c, QVariant());
                             }
                             handBack(row);
                         });
    }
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
