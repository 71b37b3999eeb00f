#pragma once
// The conditions and request bodies of the staff list, the staff selector
// and the system log, as pure functions. Typed text goes into LIKE patterns
// through SqlLike (quotes doubled, wildcards taken literally).
#include "platform/net/json_request.h"

#include <QString>
#include <QStringList>

// --- staff list ("员工目录")

// The items of the search field box, in order; the last is "显示全部".
const QStringList &StaffSearchModes();
// The search part for a keyword: " 1=1" for an empty keyword, else the
// fragment of the mode (0-5). Mode 6 ("显示全部") gives nullopt-like empty.
QString StaffSearchCondition(int mode, const QString &keyword);
// Employment filter: 0 全部, 1 在职, 2 离职.
enum class StaffUseFilter { All, Active, Left };
// condition + the use filter + the department (0 = the root "全部").
QString StaffListCondition(const QString &search, StaffUseFilter use, qint64 departmentId);

// --- staff selector ("选择员工")

// Title of a mode (0-3), as the texts stand.
QString StaffSelectTitle(int mode);
// The keyword condition of the selector's search (five LIKE terms).
QString StaffSelectKeywordCondition(const QString &keyword);
// The whole list condition: search part, mode part, department, "useflag=0".
// sourceId is the source operator (mode 2) or the excluded member (mode 3).
QString StaffSelectCondition(int mode, const QString &search, qint64 sourceId, qint64 departmentId);

// --- rights copy and password reset

// "XT_RightCopy/" after the head: souid, rowcnt, insertdata0..n-1 = [id].
JsonRequest RightCopyBody(const JsonRequest &head, qint64 sourceId, const QList<qint64> &targets);
// "XT_LoginPWD/" of an administrator's reset (editflag 1): the new
// one-time password goes as "newpwd"; the server makes the member change it
// at the next sign-in.
JsonRequest PasswordResetBody(qint64 accountId, qint64 actorId, const QString &actorName, qint64 targetId,
                              const QString &oneTimePassword);
// A random one-time password: 10 characters of letters and digits without
// the look-alikes 0/O, 1/l/I.
QString MakeOneTimePassword();

// --- system log ("系统日志")

// The date tree's nodes under the root "全部", in order.
const QStringList &SysLogPeriods();
// The condition of a node text ("全部", "今日", ...); "1=1" for any other.
QString SysLogPeriodCondition(const QString &node);
// The keyword condition; "1=1" for an empty keyword.
QString SysLogKeywordCondition(const QString &keyword);

// --- paging buttons after a load (staff list and system log)

struct PageButtons {
    bool first = false;
    bool prior = false;
    bool next = false;
    bool last = false;
    bool all = false;
};
// ShowPageState: the buttons' new states from their current ones, the page
// asked for (corrected in place) and the action of the load (0 first or
// reload, 1 prior, 2 next, 3 last, 4 all).
PageButtons NextPageButtons(PageButtons now, int &curPage, int pageCount, int action);
