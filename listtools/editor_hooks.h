#pragma once
// Windows of other subsystems that the list tools open: the editors behind
// the lookups' "新增" button (dictionaries and departments, staff,
// customers, products) and the staff selector of the column configuration.
// The subsystems that own them register them here at start-up; until one is
// registered the button that needs it is disabled with the tip
// EditorMissingTip.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataGrid;
class MemTable;
class QWidget;

inline const QString EditorMissingTip = QStringLiteral("尚未提供");

enum class LookupAddKind {
    Dictionary,  // TFrm_AA_BaseEdit1
    Department,  // TFrm_Clt_DepartmentEdit1
    Staff,       // TFrm_AA_StaffEdit1
    Company,     // TFrm_Clt_CompanyEdit1
    Goods,       // TFrm_AA_GoodsEdit1
};

// What "新增" hands to the editor. The editor is modal, owned by `owner`,
// opened for a new record (IsModify 0) with `typedName` offered as the name
// and the default category or department empty; after each save it hands
// the reloaded row to `onSaved`, and the lookup appends it to its own list
// and makes it current, so that Enter in the lookup picks it.
struct LookupAddRequest {
    QWidget *owner = nullptr;
    std::function<void(const MemTable &savedRow)> onSaved;
    QString typedName;
    // dictionaries only
    QString dictTable;
    QString dictKeyField;
    QString dictNameField;
    QString dictCaption;
    QString dictListCaption;
};

using LookupAddEditor = std::function<void(const LookupAddRequest &request)>;
// An empty editor unregisters the kind.
void SetLookupAddEditor(LookupAddKind kind, LookupAddEditor editor);
bool HasLookupAddEditor(LookupAddKind kind);
// Opens the registered editor; false when none is registered.
bool RunLookupAddEditor(LookupAddKind kind, const LookupAddRequest &request);

// The staff selector in its "选择其他操作员" mode: the source operator and
// the ticked operators, nullopt when it was not confirmed.
struct StaffSelection {
    int sourceOperatorId = 0;
    QList<int> tickedStaffIds;
};
using StaffSelector = std::function<std::optional<StaffSelection>(QWidget *owner)>;
void SetStaffSelector(StaffSelector selector);
bool HasStaffSelector();
// nullopt without a registered selector or when the user cancelled.
std::optional<StaffSelection> RunStaffSelector(QWidget *owner);
