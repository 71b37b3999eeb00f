#pragma once
// The operator's rights and data scope. A right is a seven-digit code:
// "01", a three-digit module number (RightModuleNames) and a two-digit
// operation ("02" browse, "03" add, "04" modify, "05" delete, "06" export,
// "07" print). The codes of the signed-in operator arrive as one text,
// OpRightDetail, and the role name as OpRightName.
#include <QString>
#include <QStringList>
#include <functional>

class MemTable;
class DataGrid;

// The role name that passes every test and limits no scope.
inline const QString AdministratorRoleText = QStringLiteral("管理员权限");

// The names of the modules 001 to 072, in order (index 0 is module 001).
const QStringList &RightModuleNames();
// The module name of a right code (digits 3 to 5), or empty.
QString RightModuleName(const QString &rightCode);

// The operator's role name holds the administrator role.
bool IsAdministrator();
// True for an administrator, or when OpRightDetail holds the code as a whole
// code: the text is a run of seven-digit codes, written back to back or
// parted by any non-digit characters, and a code counts only where it stands
// as one of them (never across the boundary of two codes).
bool HasRight(const QString &rightCode);
// The same test on given texts.
bool RightTextHolds(const QString &rightDetail, const QString &rightCode);

// Scope fragments (empty for an administrator):
// "staffid=" + OpId when the operator may not see other salesmen (0103602)
// and OpId is not 0.
QString StaffScopeCondition();
// prefix + "departmentid=" + OpDepartmentId when the operator may not see
// other departments (0103702) and the department is not 0.
QString DepartmentScopeCondition(const QString &prefix = {});
// The contract-list fragments, each starting " and ", for the view alias "a".
QString PactScopeCondition();

// Denial message: "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在"
// + menu path + "中添加【" + operation + "】权限！".
QString RightDenialText(const QString &menuPath, const QString &operation);
// The denial of a command that needs the administrator role.
inline const QString AdministratorDenialText =
    QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！");

// Gates that open another subsystem's window for one record. The windows
// register themselves with the setters below; until one is registered its
// gate says that the window is not available.
// kind 0 contract (needs 0101402), 1 staff member (0100402), other kinds
// need nothing.
void OpenPicFiles(int kind, int masterId, int detailId);
// kind 0 contracts (needs 0101406), 1 staff members (0100406).
void OpenOutputFile(int kind, MemTable *table, DataGrid *view);
// The operation log of one record (log kind as stored in "logflag").
void ShowOpLog(int billId, int logFlag);

using PicFilesWindow = std::function<void(int kind, int masterId, int detailId)>;
using OutputFileWindow = std::function<void(int kind, MemTable *table, DataGrid *view)>;
using OpLogWindow = std::function<void(int billId, int logFlag)>;
void SetPicFilesWindow(PicFilesWindow window);
void SetOutputFileWindow(OutputFileWindow window);
void SetOpLogWindow(OpLogWindow window);

// Texts shown while a window is not available yet.
inline const QString PicFilesMissingText = QStringLiteral("图文管理窗口尚未提供！");
inline const QString OutputFileMissingText = QStringLiteral("导出图文窗口尚未提供！");
inline const QString OpLogMissingText = QStringLiteral("操作日志窗口尚未提供！");
