/*
 * Turns the staff editor's values into the request body that saves a member together with the
 * rights changes. BuildStaffSaveBody chooses by saveMode: an insert gets two parallel comma lists
 * from StaffInsertFields, an update gets a SET list from StaffUpdateSet, which compares each
 * column with the loaded row. The column lists fix the order and, with isDate, decide which map of
 * StaffValues a column is read from. The rights changes are added last and determine the result.
 */
#include "staff/staff_save_request.h"

#include "core/sql_text.h"
#include "platform/data/memtable.h"

namespace {

bool isDate(const QString &c)
{
    return c == u"birthday" || c == u"entrydate" || c == u"leavedate";
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Blanks and case are ignored, so " True " counts as set. Anything else, including an empty or
// absent text, counts as not set.
bool loadedFlag(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"-1";
}

} // namespace

const QStringList &StaffInsertColumns()
{
    static const QStringList cols {"name", "namecode", "phone", "birthday", "sex", "place", "education",
                                   "professional", "school", "job", "departmentid", "entrydate", "leavedate",
                                   "idcard", "zip", "adr", "wxcode", "e_mail", "qq", "remark"};
    return cols;
}

const QStringList &StaffFlagColumns()
{
    static const QStringList cols {"useflag", "loginflag_p", "loginflag_m", "gly_flag",
                                   "ywy_flag", "skr_flag", "fkr_flag", "kpr_flag"};
    return cols;
}

// Built once on first use: the 20 insert columns, "tablecode" put in at index 2 between "namecode"
// and "phone", then the 8 flags, 29 in all.
const QStringList &StaffUpdateColumns()
{
    static const QStringList cols = [] {
        QStringList c = StaffInsertColumns();
        c.insert(2, QStringLiteral("tablecode"));
        return c + StaffFlagColumns();
    }();
    return cols;
}

// Empty texts, empty dates and department 0 are left out of both lists together, so names and
// values stay in step. Flags are always written, and one absent from the map becomes 0.
StaffInsertLists StaffInsertFields(const StaffSaveInput &in)
{
    StaffInsertLists out;
    QStringList names;
    QStringList values;
    for (const QString &c : StaffInsertColumns()) {
        if (isDate(c)) {
            const QDate d = in.values.date.value(c);
            if (d.isValid()) {
                names << c;
                values << SqlDate(d);
            }
        } else if (c == u"departmentid") {
            if (in.values.departmentId != 0) {
                names << c;
                values << SqlNumber(in.values.departmentId);
            }
        } else {
            const QString t = in.values.text.value(c);
            if (!t.isEmpty()) {
                names << c;
                values << SqlText(t);
            }
        }
    }
    for (const QString &c : StaffFlagColumns()) {
        names << c;
        values << QString(in.values.flag.value(c) ? u'1' : u'0');
    }
    names << QStringLiteral("startdate") << QStringLiteral("updatetime") << QStringLiteral("updateopid");
    values << SqlDate(in.now.date())
           << SqlText(in.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) << SqlNumber(in.opId);
    // The number has to be the last name, because its value may be missing. With only a name
    // filled in there are 13 names (1 text, 8 flags, 3 audit columns, "tablecode") but 12 values,
    // and billflag 1 marks the gap.
    names << QStringLiteral("tablecode");
    const QString number = in.values.text.value(QStringLiteral("tablecode"));
    if (number.isEmpty()) {
        out.billflag = 1;   // the server numbers the member
    } else {
        values << SqlText(number);
    }
    out.fldname = names.join(QLatin1Char(','));
    out.fldcontent = values.join(QLatin1Char(','));
    return out;
}

// Each changed column adds a part ending in a comma; the audit columns close the list without one.
// A column absent from the loaded row compares as empty text.
QString StaffUpdateSet(const StaffSaveInput &in)
{
    QString set;
    for (const QString &c : StaffUpdateColumns()) {
        const QString old = in.loaded.value(c);
        if (isDate(c)) {
            const QDate d = in.values.date.value(c);
            // An empty box compares as "0000-00-00": a loaded zero date then adds nothing, while a
            // loaded empty text adds "birthday=null,".
            const QString now = d.isValid() ? dateText(d) : QStringLiteral("0000-00-00");
            if (now != old)
                set += d.isValid() ? c + u'=' + SqlDate(d) + u',' : c + QStringLiteral("=null,");
        } else if (c == u"departmentid") {
            // Compared as numbers, so a loaded empty text equals department 0 and adds nothing.
            if (in.values.departmentId != old.toLongLong())
                set += in.values.departmentId != 0 ? c + u'=' + SqlNumber(in.values.departmentId) + u','
                                                   : QStringLiteral("departmentid=NULL,");
        } else if (StaffFlagColumns().contains(c)) {
            const bool v = in.values.flag.value(c);
            if (v != loadedFlag(old))
                set += c + (v ? QStringLiteral("=1,") : QStringLiteral("=0,"));
        } else {
            const QString t = in.values.text.value(c);
            if (t != old)
                set += c + u'=' + SqlText(t) + u',';
        }
    }
    set += QStringLiteral("updatetime=") + SqlText(in.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
           + QStringLiteral(",updateopid=") + SqlNumber(in.opId);
    return set;
}

bool BuildStaffSaveBody(const StaffSaveInput &in, const JsonRequest &head, const MemTable &rights,
                        JsonRequest &body, QString *error)
{
    body = head;
    // Every mode other than 2 inserts, which covers both 0 and 1.
    const bool insert = in.saveMode != 2;
    const QString number = in.values.text.value(QStringLiteral("tablecode"));
    const QString numberCondition = QStringLiteral("tablecode=") + SqlText(number);
    int billflag = 0;
    QString fldname;
    QString fldcontent;
    QString condition;
    QString checkfld;
    if (insert) {
        const StaffInsertLists lists = StaffInsertFields(in);
        fldname = lists.fldname;
        fldcontent = lists.fldcontent;
        billflag = lists.billflag;
        condition = numberCondition;
    } else {
        fldcontent = StaffUpdateSet(in);
        condition = QStringLiteral("staffid=") + SqlNumber(in.recordId);
        // An unchanged number would find the member's own row, so the check becomes "staffid<0",
        // which no positive id meets. Changing "A01" to "A02" checks for "A02" instead. An insert
        // leaves this field empty and puts the number into the condition.
        checkfld = number != in.loaded.value(QStringLiteral("tablecode")) ? numberCondition
                                                                           : QStringLiteral("staffid<0");
    }
    body.addString(QStringLiteral("updateflag"), insert ? QStringLiteral("1") : QStringLiteral("2"));
    body.addInt(QStringLiteral("tbcnt"), 1);
    body.addString(QStringLiteral("tbname"), QStringLiteral("aa_staff"));
    body.addString(QStringLiteral("fldname"), fldname);
    body.addString(QStringLiteral("fldcontent"), fldcontent);
    body.addString(QStringLiteral("condition"), condition);
    body.addString(QStringLiteral("repeat"), QStringLiteral("员工编号"));
    body.addString(QStringLiteral("tbid"), QStringLiteral("staffid"));
    body.addString(QStringLiteral("checkid"), condition);
    body.addString(QStringLiteral("checkfld"), checkfld);
    body.addInt(QStringLiteral("m_tbid"), insert ? 0 : in.recordId);
    body.addInt(QStringLiteral("billflag"), billflag);
    body.addString(QStringLiteral("billid"), QStringLiteral("3"));
    body.addString(QStringLiteral("referbillid"), QStringLiteral("0"));
    DeltaRequest delta;
    // By now the body already holds the member's fields, so after a false result it is incomplete
    // and must not be sent.
    return AddDetailDeltaToJson(rights, body, 0, QStringLiteral("xt_authoritydetail"),
                                QStringLiteral("authoritydetailid"), delta, error);
}
