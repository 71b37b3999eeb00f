/*
 * Decides what the signed-in operator may do, and turns the same rights into SQL conditions that
 * narrow a query. The rights tests read the role name and the code text through RequestSession(),
 * so on a worker holding a session copy they judge by that copy. The window gates test a right
 * where one applies, then fetch a registered callback and run it, or show a message when none is
 * set. The callbacks are the shared state here, and one mutex guards them, so registering and
 * opening may happen on different threads.
 */
#include "rights.h"

#include "core/right_codes.h"
#include "globals.h"
#include "messages.h"

#include <QMutex>

namespace {

// Guards the three slots below. It is held while a slot is copied or replaced, never while a
// window callback runs.
QMutex g_windowsMutex;
PicFilesWindow g_picFiles;
OutputFileWindow g_outputFile;
OpLogWindow g_opLog;

// Gives a copy taken under the lock, so the caller can test and run it after the lock is gone.
// QMutex is not recursive: a callback run under the lock would deadlock as soon as it opened
// another gate or called a setter.
template <typename F>
F windowOf(const F &slot)
{
    QMutexLocker lock(&g_windowsMutex);
    return slot;
}

// Compares with '0' to '9' because QChar::isDigit() would also let in the digits of other scripts.
// The leading "01" is not tested here.
bool isRightCode(const QString &code)
{
    if (code.size() != 7)
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The position in the list is the module number less one, so new names belong at the end;
// inserting or reordering entries would shift the names of the codes behind them.
const QStringList &RightModuleNames()
{
    static const QStringList names = {
        QStringLiteral("系统字典"), QStringLiteral("部门目录"), QStringLiteral("员工目录"),
        QStringLiteral("员工图文"), QStringLiteral("客户分类"), QStringLiteral("客户目录"),
        QStringLiteral("导入客户资料"), QStringLiteral("产品分类"), QStringLiteral("产品目录"),
        QStringLiteral("导入产品资料"), QStringLiteral("合同分类"), QStringLiteral("合同项目"),
        QStringLiteral("合同目录"), QStringLiteral("合同图文"), QStringLiteral("收款单"),
        QStringLiteral("收款发票"), QStringLiteral("付款单"), QStringLiteral("付款发票"),
        QStringLiteral("合同执行情况"), QStringLiteral("合同自定义提醒"), QStringLiteral("合同产品明细"),
        QStringLiteral("导入合同资料"), QStringLiteral("导入合同图文"), QStringLiteral("合同明细统计"),
        QStringLiteral("收款单统计"), QStringLiteral("收款发票统计"), QStringLiteral("付款单统计"),
        QStringLiteral("付款发票统计"), QStringLiteral("记事本"), QStringLiteral("内部公告"),
        QStringLiteral("打印配置"), QStringLiteral("备份数据"), QStringLiteral("表格列配置"),
        QStringLiteral("查看保密图文"), QStringLiteral("查看其他操作员合同"), QStringLiteral("查看其他业务员合同"),
        QStringLiteral("查看其他部门合同"), QStringLiteral("合同归档"), QStringLiteral("查看合同截止提醒"),
        QStringLiteral("查看收款发票提醒"), QStringLiteral("查看付款发票提醒"), QStringLiteral("查看自定义提醒"),
        QStringLiteral("权限设置"), QStringLiteral("发货单"), QStringLiteral("关联子合同"),
        QStringLiteral("收款计划"), QStringLiteral("付款计划"), QStringLiteral("查看收款计划提醒"),
        QStringLiteral("查看付款计划提醒"), QStringLiteral("收款计划统计"), QStringLiteral("付款计划统计"),
        QStringLiteral("导入收款单"), QStringLiteral("导入付款单"), QStringLiteral("导入收款发票"),
        QStringLiteral("导入付款发票"), QStringLiteral("查看执行情况提醒"), QStringLiteral("应收款汇总统计"),
        QStringLiteral("应付款汇总统计"), QStringLiteral("执行节点应收款汇总统计"), QStringLiteral("执行节点应付款汇总统计"),
        QStringLiteral("回款节点应收款汇总统计"), QStringLiteral("回款节点应付款汇总统计"), QStringLiteral("执行异常应收款汇总统计"),
        QStringLiteral("执行异常应付款汇总统计"), QStringLiteral("查看合同质保到期提醒"), QStringLiteral("合同执行情况统计"),
        QStringLiteral("合同自定义提醒统计"), QStringLiteral("限制查看收款合同"), QStringLiteral("限制查看付款合同"),
        QStringLiteral("导入合同产品"), QStringLiteral("审批合同"), QStringLiteral("合同发货明细统计"),
    };
    return names;
}

QString RightModuleName(const QString &rightCode)
{
    if (!isRightCode(rightCode))
        return {};
    // "0103602" gives "036", so 36, and the name at index 35: 查看其他业务员合同.
    const int module = rightCode.mid(2, 3).toInt();
    // value() answers an index outside the list with an empty string, which covers module 000
    // (index -1) and numbers past the last name.
    return RightModuleNames().value(module - 1);
}

bool IsAdministrator()
{
    // A substring test: a role name with further text around the administrator text counts as
    // well.
    return RequestSession().OpRightName.contains(AdministratorRoleText);
}

bool RightTextHolds(const QString &rightDetail, const QString &rightCode)
{
    if (!isRightCode(rightCode))
        return false;
    // Each run of digits is a sequence of whole codes; compare only at the
    // code boundaries inside it.
    auto digit = [&](int k) { return rightDetail[k] >= QLatin1Char('0') && rightDetail[k] <= QLatin1Char('9'); };
    const int n = int(rightDetail.size());
    int i = 0;
    while (i < n) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && digit(end))
            ++end;
        // In the run "01014020101406" at takes 0 and 7, so "0101402" and "0101406" are found,
        // while "1402010", which begins at offset 3, is not. Fewer than seven digits left at the
        // end of a run are ignored.
        for (int at = i; at + 7 <= end; at += 7) {
            if (QStringView(rightDetail).mid(at, 7) == rightCode)
                return true;
        }
        i = end;
    }
    return false;
}

bool HasRight(const QString &rightCode)
{
    // This comes before the code's form is looked at, so an administrator passes even with a
    // malformed code, which RightTextHolds() refuses for others.
    if (IsAdministrator())
        return true;
    return RightTextHolds(RequestSession().OpRightDetail, rightCode);
}

QString StaffScopeCondition()
{
    // An empty result means no restriction. The text has no leading " and ", so the caller joins
    // it and must leave out the joining word when it is empty.
    if (IsAdministrator() || HasRight(Rights::OtherSalesmanPactsBrowse) || RequestSession().OpId == 0)
        return {};
    return QStringLiteral("staffid=") + QString::number(RequestSession().OpId);
}

QString DepartmentScopeCondition(const QString &prefix)
{
    if (IsAdministrator() || HasRight(Rights::OtherDepartmentPactsBrowse) || RequestSession().OpDepartmentId == 0)
        return {};
    // The prefix goes directly before the column name and must bring its own dot: "a." with
    // department 5 gives "a.departmentid=5".
    return prefix + QStringLiteral("departmentid=") + QString::number(RequestSession().OpDepartmentId);
}

QString PactScopeCondition()
{
    if (IsAdministrator())
        return {};
    // The limits add up: an operator with none of the three browse rights sees only contracts that
    // match on operator, salesman and department together. Unlike the two functions above, an id
    // of 0 is written into the condition, not skipped.
    QString s;
    if (!HasRight(Rights::OtherOperatorPactsBrowse))
        s += QStringLiteral(" and a.opid=") + QString::number(RequestSession().OpId);
    if (!HasRight(Rights::OtherSalesmanPactsBrowse))
        s += QStringLiteral(" and a.salesmanid=") + QString::number(RequestSession().OpId);
    if (!HasRight(Rights::OtherDepartmentPactsBrowse))
        s += QStringLiteral(" and a.departmentid=") + QString::number(RequestSession().OpDepartmentId);
    // The last two rights work the other way round: holding them narrows the list. HasRight() is
    // true for an administrator, so without the early return above these limits would apply to
    // administrators too.
    if (HasRight(Rights::NoReceivingPactsBrowse))
        s += QStringLiteral(" and a.balancetype=1");
    if (HasRight(Rights::NoPayingPactsBrowse))
        s += QStringLiteral(" and a.balancetype=0");
    return s;
}

QString RightDenialText(const QString &menuPath, const QString &operation)
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在") + menuPath
        + QStringLiteral("中添加【") + operation + QStringLiteral("】权限！");
}

void SetPicFilesWindow(PicFilesWindow window)
{
    // An empty function takes the registration back, and the gate shows its message again. The
    // same holds for the other two setters.
    QMutexLocker lock(&g_windowsMutex);
    g_picFiles = std::move(window);
}

void SetOutputFileWindow(OutputFileWindow window)
{
    QMutexLocker lock(&g_windowsMutex);
    g_outputFile = std::move(window);
}

void SetOpLogWindow(OpLogWindow window)
{
    QMutexLocker lock(&g_windowsMutex);
    g_opLog = std::move(window);
}

void OpenPicFiles(int kind, int masterId, int detailId)
{
    // The right is tested before the slot is looked at, so an operator without it gets the denial
    // even when no window is registered.
    if (kind == 0 && !HasRight(Rights::PactFileBrowse)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同图文"), QStringLiteral("浏览")));
        return;
    }
    if (kind == 1 && !HasRight(Rights::StaffFileBrowse)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->员工图文"), QStringLiteral("浏览")));
        return;
    }
    const PicFilesWindow window = windowOf(g_picFiles);
    if (!window) {
        ShowMsg(PicFilesMissingText);
        return;
    }
    // Runs on the calling thread with no lock held. The local copy keeps the callable alive if a
    // setter replaces the slot meanwhile.
    window(kind, masterId, detailId);
}

void OpenOutputFile(int kind, MemTable *table, DataGrid *view)
{
    // Export has its own codes, so an operator who may browse these files can still be refused
    // here.
    if (kind == 0 && !HasRight(Rights::PactFileExport)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->合同图文"), QStringLiteral("导出")));
        return;
    }
    if (kind == 1 && !HasRight(Rights::StaffFileExport)) {
        ShowMsg(RightDenialText(QStringLiteral("基础数据->员工资料->员工图文"), QStringLiteral("导出")));
        return;
    }
    const OutputFileWindow window = windowOf(g_outputFile);
    if (!window) {
        ShowMsg(OutputFileMissingText);
        return;
    }
    window(kind, table, view);
}

void ShowOpLog(int billId, int logFlag)
{
    const OpLogWindow window = windowOf(g_opLog);
    if (!window) {
        ShowMsg(OpLogMissingText);
        return;
    }
    window(billId, logFlag);
}
