/*
 * Turns the values of the department editor into plans for one insert or one update of
 * aa_department. Both functions only fill in text and touch neither widgets nor the database.
 * Texts go through SqlText and the record id through SqlNumber before they become part of SQL.
 */
#include "masterdata/department_rules.h"

#include "core/sql_text.h"

#include <QStringList>

InsertPlan DepartmentInsertPlan(const DepartmentValues &typed)
{
    InsertPlan p;
    p.tbname = QStringLiteral("aa_department");
    // Columns and values are matched by position, so a column added here needs its value at the
    // same place in fldcontent.
    p.fldname = QStringLiteral("name,namecode,controller,billmark,remark,useflag");
    p.fldcontent = QStringList{SqlText(typed.name), SqlText(typed.namecode), SqlText(typed.controller),
                               SqlText(typed.billmark), SqlText(typed.remark),
                               typed.useFlag ? QStringLiteral("1") : QStringLiteral("0")}
                       .join(u',');
    p.condition = QStringLiteral("name=") + SqlText(typed.name);
    p.repeat = QStringLiteral("名称");
    p.tbid = QStringLiteral("departmentid");
    p.reloadView = QStringLiteral("aa_department");
    return p;
}

UpdatePlan DepartmentUpdatePlan(qint64 recordId, const DepartmentValues &loaded, const DepartmentValues &typed)
{
    UpdatePlan p;
    p.tbname = QStringLiteral("aa_department");
    p.checkid = QStringLiteral("departmentid=") + SqlNumber(recordId);
    p.condition = p.checkid;
    p.reloadView = QStringLiteral("aa_department");
    p.reloadKey = QStringLiteral("departmentid");
    // An unchanged plan leaves with fldcontent and checkfld unset, so the flag has to be looked at
    // before either is used.
    if (loaded == typed) {
        p.unchanged = true;
        return p;
    }
    QStringList set;
    const auto text = [&set](const char *column, const QString &was, const QString &now) {
        if (now != was)
            set.append(QLatin1String(column) + u'=' + SqlText(now));
    };
    text("name", loaded.name, typed.name);
    text("namecode", loaded.namecode, typed.namecode);
    text("controller", loaded.controller, typed.controller);
    text("billmark", loaded.billmark, typed.billmark);
    text("remark", loaded.remark, typed.remark);
    if (typed.useFlag != loaded.useFlag)
        set.append(typed.useFlag ? QStringLiteral("useflag=1") : QStringLiteral("useflag=0"));
    p.fldcontent = set.join(u',');
    // A changed name is put into the check condition. Otherwise departmentid<0 takes its place,
    // which matches no row as long as keys are not negative, so the row's own unchanged name is
    // not looked up.
    p.checkfld = typed.name != loaded.name ? QStringLiteral("name=") + SqlText(typed.name)
                                           : QStringLiteral("departmentid<0");
    return p;
}
