/*
 * Builds SQL condition fragments for the staff list, the staff selector and the system log, the
 * request bodies for copying rights and resetting a password, and the states of the paging
 * buttons. The functions share no changing state; their results depend on the arguments, apart
 * from the random password. Fragments are joined by plain concatenation: the search part comes
 * first, and the filter, mode and department parts follow it, each starting with " and ". Typed
 * keywords pass through SqlLike and ids through SqlNumber before they enter the text.
 */
#include "staff/staff_conditions.h"

#include "core/sql_text.h"

#include <QRandomGenerator>

const QStringList &StaffSearchModes()
{
    static const QStringList modes {QStringLiteral("模糊查询"),       QStringLiteral("按员工编号查询"),
                                    QStringLiteral("按员工姓名查询"), QStringLiteral("按联系电话查询"),
                                    QStringLiteral("按地址查询"),     QStringLiteral("按备注查询"),
                                    QStringLiteral("显示全部")};
    return modes;
}

QString StaffSearchCondition(int mode, const QString &keyword)
{
    // A condition that holds for each row, so that the " and ..." parts added later still have
    // something to follow.
    if (keyword.isEmpty())
        return QStringLiteral(" 1=1");
    const QString k = QStringLiteral("'%") + SqlLike(keyword) + QStringLiteral("%'");
    switch (mode) {
    case 0:
        // The outer parentheses keep the OR terms together; without them a following " and
        // a.useflag=0" would bind to the remark term alone.
        return QStringLiteral(" ((a.name like ") + k + QStringLiteral(" or a.namecode like ") + k + QStringLiteral(") or a.tablecode like ") + k
               + QStringLiteral(" or a.phone like ") + k + QStringLiteral(" or a.adr like ") + k + QStringLiteral(" or a.remark like ") + k + u')';
    case 1:
        return QStringLiteral(" a.tablecode like ") + k;
    case 2:
        return QStringLiteral(" (a.name like ") + k + QStringLiteral(" or a.namecode like ") + k + u')';
    case 3:
        return QStringLiteral(" (a.phone like ") + k + u')';
    case 4:
        return QStringLiteral(" (a.adr like ") + k + u')';
    case 5:
        return QStringLiteral(" a.remark like ") + k;
    default:
        return {};
    }
}

QString StaffListCondition(const QString &search, StaffUseFilter use, qint64 departmentId)
{
    // The search part has to be a condition already, because what is added here begins with " and
    // ". Search " 1=1", Active and department 5 give " 1=1 and a.useflag=0 and a.departmentid=5".
    QString c = search;
    if (use == StaffUseFilter::Active)
        c += QStringLiteral(" and a.useflag=0");
    else if (use == StaffUseFilter::Left)
        c += QStringLiteral(" and a.useflag=1");
    if (departmentId != 0)
        c += QStringLiteral(" and a.departmentid=") + SqlNumber(departmentId);
    return c;
}

QString StaffSelectTitle(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("选择操作员");
    case 2:
        return QStringLiteral("选择其他操作员");
    case 3:
        return QStringLiteral("选择操其他作员");
    default:
        return QStringLiteral("选择员工");
    }
}

QString StaffSelectKeywordCondition(const QString &keyword)
{
    const QString k = QStringLiteral("'%") + SqlLike(keyword) + QStringLiteral("%'");
    return QStringLiteral(" (tablecode like ") + k + QStringLiteral(" or name like ") + k + QStringLiteral(" or namecode like ") + k + QStringLiteral(" or by_department like ")
           + k + QStringLiteral(" or by_departmentcode like ") + k + u')';
}

QString StaffSelectCondition(int mode, const QString &search, qint64 sourceId, qint64 departmentId)
{
    QString c = search;
    const QString login = QStringLiteral(" and (loginflag_p=1 or loginflag_m=1)");
    if (mode == 1)
        c += login;
    else if (mode == 2)
        c += login + QStringLiteral(" and staffid<>") + SqlNumber(sourceId);
    else if (mode == 3)
        c += login + QStringLiteral(" and gly_flag=0 and staffid<>") + SqlNumber(sourceId);
    if (departmentId != 0)
        c += QStringLiteral(" and departmentid=") + SqlNumber(departmentId);
    // Applies in each mode, so members who have left are not offered. The columns here have no
    // "a." prefix, unlike those of the staff list, so the fragments of the two cannot be
    // exchanged.
    return c + QStringLiteral(" and useflag=0");
}

JsonRequest RightCopyBody(const JsonRequest &head, qint64 sourceId, const QList<qint64> &targets)
{
    JsonRequest body = head;
    body.addInt(QStringLiteral("souid"), sourceId);
    // The count and the numbered keys must agree: targets 7 and 9 give rowcnt 2, insertdata0 with
    // "7" and insertdata1 with "9".
    body.addInt(QStringLiteral("rowcnt"), targets.size());
    for (qsizetype i = 0; i < targets.size(); ++i)
        body.addStringArray(QStringLiteral("insertdata") + QString::number(i), {QString::number(targets.at(i))});
    return body;
}

JsonRequest PasswordResetBody(qint64 accountId, qint64 actorId, const QString &actorName, qint64 targetId,
                              const QString &oneTimePassword)
{
    JsonRequest body;
    body.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    body.addInt(QStringLiteral("accountid"), accountId);
    body.addInt(QStringLiteral("editflag"), 1);
    body.addString(QStringLiteral("oldpwd"), QString());
    body.addString(QStringLiteral("newpwd"), oneTimePassword);
    // The two ids belong to different people: oldopid is the one who resets, newopid the one whose
    // password is replaced.
    body.addInt(QStringLiteral("oldopid"), actorId);
    body.addInt(QStringLiteral("newopid"), targetId);
    body.addString(QStringLiteral("op"), actorName);
    return body;
}

QString MakeOneTimePassword()
{
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString p;
    // bounded() excludes its upper limit, so the index stays within the 56 characters. The system
    // generator draws on the operating system's random source.
    for (int i = 0; i < 10; ++i)
        p += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return p;
}

const QStringList &SysLogPeriods()
{
    static const QStringList nodes {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),
                                    QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("上月"),
                                    QStringLiteral("今年"), QStringLiteral("去年")};
    return nodes;
}

QString SysLogPeriodCondition(const QString &node)
{
    static const QStringList units {"day", "day", "week", "week", "month", "month", "year", "year"};
    const qsizetype i = SysLogPeriods().indexOf(node);
    if (i < 0)
        return QStringLiteral("1=1");
    // The nodes come in pairs of current and previous period, so the remainder is the distance in
    // units: "上周" has index 3 and gives datediff(week,opdate,getdate())=1. Reordering the node
    // list would break both this and the unit lookup.
    return QStringLiteral("datediff(%1,opdate,getdate())=%2").arg(units.at(i)).arg(i % 2);
}

QString SysLogKeywordCondition(const QString &keyword)
{
    if (keyword.isEmpty())
        return QStringLiteral("1=1");
    const QString k = QStringLiteral("'%") + SqlLike(keyword) + QStringLiteral("%'");
    return QStringLiteral("(billcode like ") + k + QStringLiteral(" or opdate like ") + k + QStringLiteral(" or opcontent like ") + k + QStringLiteral(" or by_op like ") + k
           + QStringLiteral(" or by_opcode like ") + k + u')';
}

PageButtons NextPageButtons(PageButtons b, int &curPage, int pageCount, int action)
{
    // On page 1 the forward buttons depend on the page count alone, whatever their state was
    // before; the action below may still change them.
    if (curPage == 1) {
        const bool more = pageCount != 0 && pageCount != 1;
        b.next = b.last = b.all = more;
        b.first = b.prior = false;
    }
    switch (action) {
    case 0:
        b.first = b.prior = false;
        if (curPage < pageCount)
            b.next = b.last = true;
        break;
    case 1:
        if (curPage <= 1) {
            b.first = b.prior = false;
            if (curPage < 1)
                curPage = 1;
        }
        if (curPage < pageCount)
            b.next = b.last = true;
        break;
    case 2:
        // The page is corrected before the backward buttons are decided: page 6 of 5 becomes 5,
        // which turns first and prior on. With no pages at all it becomes 1, and they are left as
        // they were.
        if (curPage >= pageCount) {
            b.next = b.last = false;
            if (curPage > pageCount)
                curPage = std::max(pageCount, 1);
        }
        if (curPage > 1)
            b.first = b.prior = true;
        break;
    case 3:
        b.next = b.last = false;
        if (curPage > 1)
            b.first = b.prior = true;
        break;
    case 4:
        // With all rows shown there is nothing to page through, so the "all" button goes off too.
        b = PageButtons {};
        break;
    default:
        break;
    }
    return b;
}
