/*
 * Lets the user pick one entry of a code table from a list and puts its name and id into an edit
 * or a grid's data set. OpenLookup binds the frame to a table and a target, starts the load and
 * sets the names the add editor needs. PickCurrent and SpBtClearClick both branch on TargetIsGrid,
 * so the two kinds of target have to be kept in step. DictionaryCaptionMap decides which tables
 * the dictionary editor can extend; departments have their own editor and right.
 */
#include "code_lookup_frame.h"

#include "editor_hooks.h"

#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "platform/grid/data_grid.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

const QString kDepartmentTable = QStringLiteral("aa_department");

} // namespace

// A row here is what makes a table extendable through the dictionary editor. aa_department has
// none, because updateAddButton and SpBtAddClick test for it separately.
const std::vector<DictionaryCaption> &DictionaryCaptionMap()
{
    static const std::vector<DictionaryCaption> map = {
        {QStringLiteral("aa_texture"), QStringLiteral("textureid"), QStringLiteral("材质"), QStringLiteral("材质列表")},
        {QStringLiteral("aa_parea"), QStringLiteral("pareaid"), QStringLiteral("产地"), QStringLiteral("产地列表")},
        {QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("单位"), QStringLiteral("计量单位")},
        {QStringLiteral("aa_brand"), QStringLiteral("brandid"), QStringLiteral("品牌"), QStringLiteral("品牌列表")},
        {QStringLiteral("aa_color"), QStringLiteral("colorid"), QStringLiteral("颜色"), QStringLiteral("颜色列表")},
        {QStringLiteral("aa_store"), QStringLiteral("storeid"), QStringLiteral("仓库"), QStringLiteral("仓库列表")},
        {QStringLiteral("aa_chargecurrency"), QStringLiteral("chargecurrencyid"), QStringLiteral("币种"), QStringLiteral("结算币种")},
        {QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), QStringLiteral("方式"), QStringLiteral("结算方式")},
        {QStringLiteral("aa_chargemode"), QStringLiteral("chargemodeid"), QStringLiteral("类型"), QStringLiteral("结算类型")},
        {QStringLiteral("aa_freight"), QStringLiteral("freightid"), QStringLiteral("方式"), QStringLiteral("运费方式")},
        {QStringLiteral("aa_deposit"), QStringLiteral("depositid"), QStringLiteral("方式"), QStringLiteral("定金方式")},
        {QStringLiteral("aa_payment"), QStringLiteral("paymentid"), QStringLiteral("方式"), QStringLiteral("货款方式")},
        {QStringLiteral("aa_invoice"), QStringLiteral("invoiceid"), QStringLiteral("类别"), QStringLiteral("发票类别")},
        {QStringLiteral("aa_execnode"), QStringLiteral("execnodeid"), QStringLiteral("节点"), QStringLiteral("执行节点")},
        {QStringLiteral("aa_collectionsnode"), QStringLiteral("collectionsnodeid"), QStringLiteral("节点"), QStringLiteral("回款节点")},
        {QStringLiteral("aa_execabnormal"), QStringLiteral("execabnormalid"), QStringLiteral("异常"), QStringLiteral("执行异常")},
        {QStringLiteral("aa_advice"), QStringLiteral("adviceid"), QStringLiteral("意见"), QStringLiteral("审批意见")},
    };
    return map;
}

// The pointer refers to a row of the static map and is not owned by the caller. A table outside
// the map gives nullptr, which callers take as "no dictionary".
const DictionaryCaption *FindDictionaryCaption(const QString &table)
{
    for (const DictionaryCaption &row : DictionaryCaptionMap())
        if (row.table == table)
            return &row;
    return nullptr;
}

TFrm_AA_OneQuery::TFrm_AA_OneQuery(QWidget *parent) : LookupFrameBase(parent)
{
    setObjectName(QStringLiteral("Frm_AA_OneQuery"));
    setListColumns({{QStringLiteral("name"), QStringLiteral("名称"), 165, -1},
                    {QStringLiteral("namecode"), QStringLiteral("助记码"), 90, -1}});
    updateAddButton();
}

void TFrm_AA_OneQuery::OpenLookup(QWidget *hostPanel, LookupEdit *targetEdit, const QString &table,
                                  const QString &keyField, const QString &fieldList, const QString &extraCondition)
{
    OpenLookup(EditLookupRequest(hostPanel, targetEdit, table, keyField, fieldList, extraCondition));
}

// beginOpen comes first because the later steps work with SourceTable and KeyField, and the target
// and grid key are set before StartLoad. For aa_unit the map then supplies unitid, 单位 and 计量单位 for
// the editor.
void TFrm_AA_OneQuery::OpenLookup(const LookupRequest &r)
{
    beginOpen(r.hostPanel, r.targetEdit, r.source, r.keyField, r.fieldList, r.extraCondition);
    setGridTarget(r.targetKind, r.targetDataSet, r.targetGrid, r.targetView, r.targetColumn);
    setHostPanelWidth(kPanelWidth);
    cxGrid1->setKeyField(KeyField);
    StartLoad();
    IsOpening = false;

    DictTable = SourceTable;
    DictNameField = QStringLiteral("name");
    if (const DictionaryCaption *row = FindDictionaryCaption(SourceTable)) {
        DictKeyField = row->keyField;
        DictCaption = row->caption;
        DictListCaption = row->listCaption;
    } else {
        // Nothing stale from an earlier table reaches the editor.
        DictKeyField = SourceTable == kDepartmentTable ? KeyField : QString();
        DictCaption.clear();
        DictListCaption.clear();
    }
    updateAddButton();
}

QString TFrm_AA_OneQuery::searchConditionFor(const QString &text) const
{
    return LookupLikeCondition({QStringLiteral("name"), QStringLiteral("namecode")}, text);
}

// Limits only the department list to the operator's scope. The result starts with "and", so it
// must follow another term; an empty scope gives an empty string, not a lone "and".
QString TFrm_AA_OneQuery::scopeCondition() const
{
    if (SourceTable != kDepartmentTable)
        return {};
    const QString scope = DepartmentScopeCondition();
    return scope.isEmpty() ? QString() : QStringLiteral(" and ") + scope;
}

// With no current row an edit target receives id 0 and an empty name, so the pick acts as a
// clearing. A grid's data set is not written in that case.
void TFrm_AA_OneQuery::PickCurrent()
{
    const int row = currentListRow();
    if (TargetIsGrid) {
        pickIntoGrid(row);
        return;
    }
    if (row < 0) {
        PickedName.clear();
        PickedId = 0;
    } else {
        const int nameCol = FDM_Pop.findColumn(u"name");
        const int keyCol = FDM_Pop.findColumn(KeyField);
        PickedName = nameCol >= 0 ? FDM_Pop.text(row, nameCol) : QString();
        PickedId = keyCol >= 0 ? int(FDM_Pop.intValue(row, keyCol)) : 0;
    }
    if (TargetEdit)
        TargetEdit->setPick(PickedId, PickedName);
    closeToTargetEdit();
}

// Cancels the cell editor and closes the list before it writes the pick. Without a current row the
// write is skipped, but the grid editor still moves on.
void TFrm_AA_OneQuery::pickIntoGrid(int row)
{
    MemTable *target = TargetDataSet;
    // The cell editor that opened the list must not write its old text back.
    if (TargetGrid)
        TargetGrid->cancelEdit();
    closeHostPanel();
    if (!target || !TargetGrid)
        return;
    if (row >= 0) {
        const int nameCol = FDM_Pop.findColumn(u"name");
        const int keyCol = FDM_Pop.findColumn(KeyField);
        PickedName = nameCol >= 0 ? FDM_Pop.text(row, nameCol) : QString();
        PickedId = keyCol >= 0 ? int(FDM_Pop.intValue(row, keyCol)) : 0;
        // An empty or closed data set has no record to change, so one is appended; otherwise an
        // existing one is edited. Name and id are both set before the single post.
        if (target->recordCount() == 0 || !target->isOpen())
            target->append();
        else
            target->edit();
        Field name = target->field(TargetColumn);
        if (name.isValid())
            name.setValue(PickedName);
        // The id goes into a column named like the lookup's key field, for instance unitid; a data
        // set without that column gets the name alone.
        Field key = target->field(KeyField);
        if (key.isValid())
            key.setValue(QVariant::fromValue<qint64>(PickedId));
        target->post();
    }
    moveGridEditorOn();
}

void TFrm_AA_OneQuery::SpBtClearClick()
{
    if (TargetIsGrid) {
        // A pick fills KeyField beside the name column, so it is passed for clearing too; an id
        // left behind would still point to the old entry.
        clearGridTarget({KeyField});
        SpBtCloseClick();
        return;
    }
    if (TargetEdit)
        TargetEdit->clearPick();
    SpBtCloseClick();
}

// A known table with an editor enables the button; one without an editor disables it and shows the
// reason as a tooltip. A table such as aa_house disables it with no tooltip. Rights are checked on
// the click, not here.
void TFrm_AA_OneQuery::updateAddButton()
{
    const bool department = SourceTable == kDepartmentTable;
    const bool dictionary = !department && FindDictionaryCaption(SourceTable);
    const LookupAddKind kind = department ? LookupAddKind::Department : LookupAddKind::Dictionary;
    const bool available = (department || dictionary) && HasLookupAddEditor(kind);
    SpBtAdd->setEnabled(available);
    SpBtAdd->setToolTip(available || !(department || dictionary) ? QString() : EditorMissingTip);
}

void TFrm_AA_OneQuery::SpBtAddClick()
{
    LookupAddRequest request;
    request.owner = this;
    // The callback holds a guarded pointer, so a row saved after the frame is destroyed is
    // ignored.
    request.onSaved = [self = QPointer<TFrm_AA_OneQuery>(this)](const MemTable &row) {
        if (self)
            self->takeSavedRow(row);
    };
    request.typedName = Edit1->text();
    if (SourceTable == kDepartmentTable) {
        if (!HasRight(Rights::DepartmentAdd)) {
            ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->部门目录"), QStringLiteral("新增")));
            return;
        }
        RunLookupAddEditor(LookupAddKind::Department, request);
        return;
    }
    // Tables outside the caption map ("aa_house", "aa_printway") are not
    // extended from a lookup.
    if (!FindDictionaryCaption(SourceTable))
        return;
    if (!HasRight(Rights::DictionaryAdd)) {
        ShowMsg(LangText(RightDenialText(QStringLiteral("基础数据->员工资料->系统字典"), QStringLiteral("新增"))));
        return;
    }
    // OpenLookup set these names for the current table. The department editor above gets only the
    // owner, the callback and the typed name.
    request.dictTable = DictTable;
    request.dictKeyField = DictKeyField;
    request.dictNameField = DictNameField;
    request.dictCaption = DictCaption;
    request.dictListCaption = DictListCaption;
    RunLookupAddEditor(LookupAddKind::Dictionary, request);
}
