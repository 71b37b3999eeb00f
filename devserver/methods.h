#pragma once
// The server methods, one file per group. Each takes the request and answers
// the members of its answer object.
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <functional>

namespace devserver {

class ServerContext;
class Request;

using MethodHandler = std::function<QJsonObject(ServerContext &, const Request &)>;

// Connection and sign-in (methods_login.cpp): AA_LinkSrv, AA_GetLoginData,
// XT_LoginUser, XT_LoginPWD.
void addLoginMethods(QHash<QString, MethodHandler> &methods);
// Generic data (methods_data.cpp): AA_GetPackData, AA_Insert1, AA_Update1, AA_Delete1.
void addDataMethods(QHash<QString, MethodHandler> &methods);
// Master-detail saves (methods_bill.cpp): AA_EditBill.
void addBillMethods(QHash<QString, MethodHandler> &methods);
// Contracts (methods_pact.cpp): AA_EditMulit of contracts and shipments (other
// masters go to the AA_EditMulit registered before), OP_PactPass, AA_EditBigFld.
void addPactMethods(QHash<QString, MethodHandler> &methods);
// Reports and start-page counts (methods_report.cpp): RE_Report, XT_Warn, PR_Warn.
void addReportMethods(QHash<QString, MethodHandler> &methods);
// Grid layouts (methods_layout.cpp): XT_ColCfg, XT_ColCopy.
void addLayoutMethods(QHash<QString, MethodHandler> &methods);
// Tools and files (methods_tools.cpp): XT_Refresh, XT_BakMyData, AA_GetFile.
void addToolMethods(QHash<QString, MethodHandler> &methods);
// Category trees (methods_tree.cpp): AA_Tree1.
void addTreeMethods(QHash<QString, MethodHandler> &methods);

// Contract history (pact_log.cpp): AA_Insert1 of contracts leaves a row in
// the operation log (wraps the handler before); AA_Update1 and AA_Delete1
// log the contracts they write themselves, in their transaction.
void addContractLogging(QHash<QString, MethodHandler> &methods);

// Staff saves and rights copy (methods_staff.cpp): AA_EditMulit, XT_RightCopy.
void addStaffMethods(QHash<QString, MethodHandler> &methods);
// Spreadsheet import rows (methods_import.cpp): AA_InputData.
void addImportMethods(QHash<QString, MethodHandler> &methods);

// Attachments (methods_files.cpp): AA_GetFile_Thread, AA_PostFile, AA_InputFile;
// "AA_GetFile/" of attachments answers through picfile_store.h.
void addFileMethods(QHash<QString, MethodHandler> &methods);

// Printing (methods_print.cpp): PR_Print, PR_File.
void addPrintMethods(QHash<QString, MethodHandler> &methods);
class Database;
// The demonstration report styles of the four kinds with our sample templates.
bool loadDemoReportStyles(Database &db, const QString &templateDir, QString *error);

QHash<QString, MethodHandler> allMethods();

// The page behind a contract QR code, GET "U_ViewData/…" (methods_qr.cpp):
// the HTTP status and the HTML page.
QPair<int, QString> viewDataPage(ServerContext &ctx, int accountId, int staffId, int pactId, int style,
                                 const QString &key);
// The same for the rest of the address after "U_ViewData/": the three digits
// of the status, then the page's UTF-8 bytes.
inline const QString ViewDataMethod = QStringLiteral("U_ViewData");
QByteArray viewDataReply(ServerContext &ctx, const QByteArray &target);

} // namespace devserver
