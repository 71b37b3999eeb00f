/*
 * Turns company values into SQL text and decides what may be saved, without touching widgets or
 * the network. CompanySaveMessage checks the typed values, after which the insert or update plan
 * lists the columns to write. The search functions work in two steps: CompanySearchCondition
 * builds the keyword part and CompanyListCondition appends the state and category to it with
 * "and". The batch functions produce one SET text for all rows and a refusal for single rows.
 */
#include "masterdata/company_rules.h"

#include "core/sql_text.h"
#include "masterdata/goods_rules.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Matches the keyword anywhere in the column. The prefix a. is the alias given to the view in
// "v_aa_companylist a", so the fragment works only in queries that use that alias.
QString like(const char *column, const QString &k)
{
    return QStringLiteral("a.") + QLatin1String(column) + QStringLiteral(" like '%") + SqlLike(k) + QStringLiteral("%'");
}

} // namespace

QString CompanySaveMessage(bool modify, const CompanyValues &typed, const QString &nameCaption,
                           const QString &numberCaption, int *field)
{
    // The checks run in the order name, number, party flags, and the first failure wins. Names and
    // numbers made of blanks count as empty here, though the values themselves are not trimmed.
    if (typed.name.trimmed().isEmpty()) {
        if (field)
            *field = 0;
        return RequiredFieldMessage(nameCaption);
    }
    // The number is required only for an existing company; a new one may leave it empty and is
    // then sent with billflag 1.
    if (modify && typed.tablecode.trimmed().isEmpty()) {
        if (field)
            *field = 1;
        return RequiredFieldMessage(numberCaption);
    }
    if (!typed.jflag && !typed.yflag) {
        if (field)
            *field = 2;
        return PartyFlagsMessage;
    }
    return QString();
}

InsertPlan CompanyInsertPlan(const CompanyValues &v, const QString &today, const QString &now, qint64 opId)
{
    QString columns;
    QString values;
    // Appends to both lists at once, which keeps each value at the position of its column. The
    // trailing commas are removed when the plan is filled.
    const auto add = [&](const char *column, const QString &value) {
        columns += QLatin1String(column) + u',';
        values += value + u',';
    };
    // Empty texts are left out of the statement altogether, so an unfilled field is not written as
    // an empty string.
    const auto text = [&](const char *column, const QString &value) {
        if (!value.isEmpty())
            add(column, SqlText(value));
    };
    text("name", v.name);
    text("namecode", v.namecode);
    text("phone", v.phone);
    text("linkman", v.linkman);
    if (v.companytypeid != 0)
        add("companytypeid", SqlNumber(v.companytypeid));
    text("wxcode", v.wxcode);
    text("zip", v.zip);
    text("adr", v.adr);
    text("url", v.url);
    text("e_mail", v.e_mail);
    text("qq", v.qq);
    text("fax", v.fax);
    text("taxno", v.taxno);
    text("bankno", v.bankno);
    text("bank", v.bank);
    text("remark", v.remark);
    add("jflag", flag(v.jflag));
    add("yflag", flag(v.yflag));
    add("useflag", flag(v.useFlag));
    add("startdate", SqlText(today));
    add("updatetime", SqlText(now));
    add("updateopid", SqlNumber(opId));
    // The number column is named even when no value follows, so with an empty number the column
    // list is one entry longer than the value list. It must stay last: any column added after it
    // would shift against its value. billflag 1 below marks exactly this case.
    columns += QStringLiteral("tablecode,");
    if (!v.tablecode.isEmpty())
        values += SqlText(v.tablecode) + u',';

    InsertPlan p;
    p.tbname = QStringLiteral("aa_company");
    p.fldname = DropTrailingComma(columns);
    p.fldcontent = DropTrailingComma(values);
    p.condition = QStringLiteral("tablecode=") + SqlText(v.tablecode);
    p.repeat = QStringLiteral("客户编号");
    p.tbid = QStringLiteral("companyid");
    p.billflag = v.tablecode.isEmpty() ? 1 : 0;
    p.billid = 2;
    p.reloadView = QStringLiteral("v_aa_companylist");
    return p;
}

UpdatePlan CompanyUpdatePlan(qint64 recordId, const CompanyValues &was, const CompanyValues &v, const QString &now,
                             qint64 opId)
{
    QString set;
    // Adds a column only if it changed. Changing the name and clearing jflag gives
    // "name=…,jflag=0," and the closing comma is right because updatetime always follows.
    const auto text = [&set](const char *column, const QString &before, const QString &after) {
        if (before != after)
            set += QLatin1String(column) + u'=' + SqlText(after) + u',';
    };
    const auto flagSet = [&set](const char *column, bool before, bool after) {
        if (before != after)
            set += QLatin1String(column) + u'=' + flag(after) + u',';
    };
    text("name", was.name, v.name);
    text("namecode", was.namecode, v.namecode);
    text("tablecode", was.tablecode, v.tablecode);
    text("phone", was.phone, v.phone);
    text("linkman", was.linkman, v.linkman);
    // Removing the category writes NULL instead of 0, in line with the insert, which omits the
    // column for id 0.
    if (was.companytypeid != v.companytypeid)
        set += QStringLiteral("companytypeid=")
            + (v.companytypeid == 0 ? QStringLiteral("NULL") : SqlNumber(v.companytypeid)) + u',';
    text("wxcode", was.wxcode, v.wxcode);
    text("zip", was.zip, v.zip);
    text("adr", was.adr, v.adr);
    text("url", was.url, v.url);
    text("e_mail", was.e_mail, v.e_mail);
    text("qq", was.qq, v.qq);
    text("fax", was.fax, v.fax);
    text("taxno", was.taxno, v.taxno);
    text("bankno", was.bankno, v.bankno);
    text("bank", was.bank, v.bank);
    text("remark", was.remark, v.remark);
    flagSet("jflag", was.jflag, v.jflag);
    flagSet("yflag", was.yflag, v.yflag);
    flagSet("useflag", was.useFlag, v.useFlag);

    UpdatePlan p;
    p.tbname = QStringLiteral("aa_company");
    // The time and operator are written even if no field changed, so the SET text is never empty.
    p.fldcontent = set + QStringLiteral("updatetime=") + SqlText(now) + QStringLiteral(",updateopid=") + SqlNumber(opId);
    p.checkid = QStringLiteral("companyid=") + SqlNumber(recordId);
    // A changed number is put into the check by its new value. Otherwise companyid<0 serves as a
    // condition that matches no row as long as ids are not negative.
    p.checkfld = v.tablecode != was.tablecode ? QStringLiteral("tablecode=") + SqlText(v.tablecode)
                                              : QStringLiteral("companyid<0");
    p.condition = p.checkid;
    p.reloadView = QStringLiteral("v_aa_companylist");
    p.reloadKey = QStringLiteral("companyid");
    return p;
}

const QStringList &CompanySearchModes()
{
    // The positions are the mode numbers: a reordered item needs the switch in
    // CompanySearchCondition and CompanyShowAllMode changed with it.
    static const QStringList modes = {
        QStringLiteral("模糊查询"),   QStringLiteral("按客户编号查询"), QStringLiteral("按客户名称查询"),
        QStringLiteral("按客户联系人查询"), QStringLiteral("按联系电话查询"), QStringLiteral("按地址查询"),
        QStringLiteral("按备注查询"), QStringLiteral("显示全部"),
    };
    return modes;
}

QString CompanySearchCondition(int mode, const QString &k)
{
    // Only a truly empty keyword lifts the filter; one made of blanks is still searched for.
    if (k.isEmpty())
        return QStringLiteral(" 1=1");
    switch (mode) {
    case 1:
        return u' ' + like("tablecode", k);
    case 2:
        // A name search also looks at the mnemonic, so either spelling finds the company.
        return QStringLiteral(" (") + like("name", k) + QStringLiteral(" or ") + like("namecode", k) + u')';
    case 3:
        return QStringLiteral(" (") + like("linkman", k) + u')';
    case 4:
        return QStringLiteral(" (") + like("phone", k) + u')';
    case 5:
        return u' ' + like("adr", k);
    case 6:
        return u' ' + like("remark", k);
    // Mode 0 lands here and searches name, mnemonic, number, contact, phone and address, but not
    // the remark. The outer parentheses matter because CompanyListCondition appends "and" terms,
    // which would otherwise bind to the last "or" alternative alone.
    default:
        return QStringLiteral(" ((") + like("name", k) + QStringLiteral(" or ") + like("namecode", k)
            + QStringLiteral(") or ") + like("tablecode", k) + QStringLiteral(" or ") + like("linkman", k)
            + QStringLiteral(" or ") + like("phone", k) + QStringLiteral(" or ") + like("adr", k) + u')';
    }
}

QString CompanyListCondition(const QString &listCondition, int useState, const QString &levelcode)
{
    QString c = listCondition;
    if (useState == 1)
        c += QStringLiteral(" and a.useflag=0");
    else if (useState == 2)
        c += QStringLiteral(" and a.useflag=1");
    // A prefix match takes in the categories whose code begins with the selected one: "01" also
    // finds "0102". State 0 and an empty code add no term.
    if (!levelcode.isEmpty())
        c += QStringLiteral(" and a.levelcode like '") + SqlLike(levelcode) + QStringLiteral("%'");
    return c;
}

QString CompanyBatchSetText(const QString &field, qint64 value, const QString &now, qint64 opId)
{
    const bool isFlag = field == u"useflag" || field == u"jflag" || field == u"yflag";
    // Flags keep their 0, since it means off, whereas a category of 0 or below means none: jflag
    // with 0 gives "jflag=0", companytypeid with -1 gives "companytypeid=null".
    const QString v = value > 0 || isFlag ? SqlNumber(value) : QStringLiteral("null");
    return field + u'=' + v + QStringLiteral(",updatetime=") + SqlText(now) + QStringLiteral(",updateopid=")
        + SqlNumber(opId);
}

QString CompanyBatchRefusal(const QString &field, qint64 value, bool rowJflag, bool rowYflag)
{
    // Switching a flag on cannot leave a company without a party, so only 0 needs a look at the
    // row. Clearing jflag is refused when yflag is off and allowed when it is on; useflag matches
    // neither test and passes.
    if (value != 0)
        return QString();
    if ((field == u"jflag" && !rowYflag) || (field == u"yflag" && !rowJflag))
        return PartyFlagsMessage;
    return QString();
}
