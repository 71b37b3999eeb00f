/*
 * Turns a PactRecord into the column and value lists of an insert or the SET text of an update.
 * valuesOf flattens the record into an ordered list of typed values, and both builders walk that
 * list, so a column is named in one place for both. The insert drops what insertText reports as
 * unset; the update flattens the edited and the loaded record and lets updateItem compare them
 * position by position. tablecode stays outside the list because each builder has its own rule for
 * it.
 */
#include "contracts/pact_record.h"

#include "core/sql_text.h"

#include <QDate>
#include <cmath>
#include <vector>

namespace {

// The kind decides what counts as unset: an Id at 0, a Code only below 0 because 0 is a real
// drop-down position, a Text or Date when empty. A Number or Flag has no unset state.
enum class Kind { Text, Id, Number, Date, Flag, Code };

// Only the member that fits the kind is filled: text for Text and Date, amount for Number, number
// for the rest. The others keep their defaults and carry no meaning.
struct Value {
    QString column;
    Kind kind;
    QString text;
    qint64 number = 0;   // ids, codes, flags
    double amount = 0;
    // Lets BuildPactUpdate put these columns after useflag.
    bool userDefined = false;
};

Value text(const char *c, const QString &v) { return {QString::fromLatin1(c), Kind::Text, v}; }
Value id(const char *c, int v) { return {QString::fromLatin1(c), Kind::Id, {}, v}; }
Value num(const char *c, double v) { return {QString::fromLatin1(c), Kind::Number, {}, 0, v}; }
Value date(const char *c, const QString &v) { return {QString::fromLatin1(c), Kind::Date, v}; }
Value flag(const char *c, bool v) { return {QString::fromLatin1(c), Kind::Flag, {}, v ? 1 : 0}; }
Value code(const char *c, int v) { return {QString::fromLatin1(c), Kind::Code, {}, v}; }

// Rows 1 to 76 of the record in the insert's order (the number and the
// audit columns are added by the insert itself).
std::vector<Value> valuesOf(const PactRecord &r)
{
    // BuildPactUpdate relies on this order: name at index 0, namecode at 1, useflag last. Unset
    // values are listed too, so that two records give lists of the same length and order.
    std::vector<Value> v = {
        text("name", r.name), text("namecode", r.namecode), id("pacttypeid", r.pacttypeid),
        id("itemtypeid", r.itemtypeid), num("amt", r.amt), id("chargecurrencyid", r.chargecurrencyid),
        id("chargetypeid", r.chargetypeid), id("chargemodeid", r.chargemodeid), date("signdate", r.signdate),
        date("newdate", r.newdate), date("enddate", r.enddate), id("departmentid", r.departmentid),
        id("salesmanid", r.salesmanid), date("opdate", r.opdate), id("jcompanyid", r.jcompanyid),
        text("jlinkman", r.jlinkman), text("jphone", r.jphone), text("jadr", r.jadr), text("jfax", r.jfax),
        text("jtaxno", r.jtaxno), text("jbankno", r.jbankno), text("jbank", r.jbank), id("ycompanyid", r.ycompanyid),
        text("ylinkman", r.ylinkman), text("yphone", r.yphone), text("yadr", r.yadr), text("yfax", r.yfax),
        text("ytaxno", r.ytaxno), text("ybankno", r.ybankno), text("ybank", r.ybank), id("freightid", r.freightid),
        id("depositid", r.depositid), id("paymentid", r.paymentid), id("execnodeid", r.execnodeid),
        id("collectionsnodeid", r.collectionsnodeid), num("collectionsrate", r.collectionsrate),
        id("execabnormalid", r.execabnormalid), num("warrantyrate", r.warrantyrate),
        num("warrantyamt", r.warrantyamt), flag("warrantyflag", r.warrantyflag), date("warrantydate", r.warrantydate),
        num("stamprate", r.stamprate), num("stampamt", r.stampamt), text("docpath", r.docpath),
        code("balancetype", r.balancetype), code("billstate", r.billstate), code("pactflag", r.pactflag),
        text("remark", r.remark),
    };
    for (int i = 0; i < 18; ++i) {
        v.push_back({QStringLiteral("suserdef%1").arg(i + 1), Kind::Text, r.suserdef[size_t(i)]});
        v.back().userDefined = true;
    }
    for (int i = 0; i < 6; ++i) {
        v.push_back({QStringLiteral("fuserdef%1").arg(i + 1), Kind::Number, {}, 0, r.fuserdef[size_t(i)]});
        v.back().userDefined = true;
    }
    for (int i = 0; i < 3; ++i) {
        v.push_back({QStringLiteral("duserdef%1").arg(i + 1), Kind::Date, r.duserdef[size_t(i)]});
        v.back().userDefined = true;
    }
    v.push_back(flag("useflag", r.useflag));
    return v;
}

// The value text of an insert; nullopt leaves the column out.
std::optional<QString> insertText(const Value &v)
{
    switch (v.kind) {
    case Kind::Text:
        return v.text.isEmpty() ? std::nullopt : std::optional<QString>(PactSqlText(v.text));
    case Kind::Id:
        return v.number == 0 ? std::nullopt : std::optional<QString>(QString::number(v.number));
    case Kind::Code:
        return v.number < 0 ? std::nullopt : std::optional<QString>(QString::number(v.number));
    case Kind::Number:
        return PactSqlNumber(v.amount);
    case Kind::Date:
        return PactSqlDate(v.text);
    case Kind::Flag:
        return QString::number(v.number);
    }
    return std::nullopt;
}

// The SET item of a changed column; nullopt when it did not change.
std::optional<QString> updateItem(const Value &now, const Value &loaded)
{
    const QString &c = now.column;
    switch (now.kind) {
    case Kind::Text:
        if (now.text == loaded.text)
            return std::nullopt;
        // Unlike in the insert, an empty text is written here, so that clearing a box overwrites
        // the stored text.
        return c + QLatin1Char('=') + PactSqlText(now.text);
    case Kind::Id:
        if (now.number == loaded.number)
            return std::nullopt;
        return c + QLatin1Char('=') + SqlId(now.number);
    case Kind::Code:
        // a drop-down without an item keeps what is stored
        if (now.number == loaded.number || now.number < 0)
            return std::nullopt;
        return c + QLatin1Char('=') + QString::number(now.number);
    case Kind::Flag:
        if (now.number == loaded.number)
            return std::nullopt;
        return c + QLatin1Char('=') + QString::number(now.number);
    case Kind::Number:
        // Compared in the form that is written: 0.1 + 0.2 and 0.3 both give "0.3", so rounding
        // noise in a double makes no SET item.
        if (PactSqlNumber(now.amount) == PactSqlNumber(loaded.amount))
            return std::nullopt;
        return c + QLatin1Char('=') + PactSqlNumber(now.amount);
    case Kind::Date: {
        // "0000-00-00" and an empty column are the same "no date"
        const QString a = PactDateKey(now.text), b = PactDateKey(loaded.text);
        if (a == b)
            return std::nullopt;
        // The keys differ, so no date here means that a stored one was cleared, and the column is
        // set to null.
        const auto d = PactSqlDate(now.text);
        return c + QLatin1Char('=') + (d ? *d : QStringLiteral("null"));
    }
    }
    return std::nullopt;
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString PactSqlText(const QString &text)
{
    return SqlText(text);
}

QString PactSqlNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");   // also -0
    // 15 significant digits, then the shortest text that keeps them
    const double rounded = QString::number(value, 'g', 15).toDouble();
    // The position of the first digit tells how many decimals 15 digits need: 1234.5 has magnitude
    // 3 and gets 14 - 3 = 11, 0.05 has -2 and gets 16. From 1e14 up there are none. Zero has
    // returned above, as log10 has no finite result for it.
    const int magnitude = int(std::floor(std::log10(std::fabs(rounded))));
    const int decimals = std::clamp(14 - magnitude, 0, 340);
    QString s = QString::number(rounded, 'f', decimals);
    // Zeros may be cut only behind a point: "1234.50000000000" becomes "1234.5", but 1e15 has no
    // decimals and would shrink to "1" without this test.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == u"-0")
        return QStringLiteral("0");
    return s;
}

std::optional<QString> PactSqlDate(const QString &dateText)
{
    const QString key = PactDateKey(dateText);
    if (key.isEmpty())
        return std::nullopt;
    return QLatin1Char('\'') + key + QLatin1Char('\'');
}

QString PactDateKey(const QString &dateText)
{
    const QString t = dateText.trimmed();
    if (t.isEmpty() || t == PactNoDate)
        return {};
    // a date-time column read as text keeps its date
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    // Ten good characters are not enough: "2024-05-01 08:30:00" keeps its date, "2024-05-012"
    // counts as no date. A zero date followed by a time also ends here, since it is no valid
    // QDate.
    if (!d.isValid() || (t.size() > 10 && t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T')))
        return {};
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

PactInsertLists BuildPactInsert(const PactRecord &r, const QDateTime &now, int opId)
{
    PactInsertLists out;
    QString names, values;
    bool numbersDone = false;
    // Names and values grow side by side, each piece with its own comma, so a column skipped in
    // one must be skipped in the other.
    for (const Value &v : valuesOf(r)) {
        if (v.kind == Kind::Number && v.column.startsWith(QLatin1String("fuserdef"))) {
            // the six number fields go in as one piece of names
            if (!numbersDone)
                names += QStringLiteral("fuserdef1,fuserdef2,fuserdef3,fuserdef4,fuserdef5,fuserdef6,");
            numbersDone = true;
            // The six fields are neighbours in valuesOf, so their values line up with the names
            // added on the first pass.
            values += PactSqlNumber(v.amount) + QLatin1Char(',');
            continue;
        }
        if (const auto t = insertText(v)) {
            names += v.column + QLatin1Char(',');
            values += *t + QLatin1Char(',');
        }
    }
    names += QStringLiteral("billsource,startdate,updatetime,updateopid,opid,");
    values += QStringLiteral("0,'") + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("','")
        + timeText(now) + QStringLiteral("',") + QString::number(opId) + QLatin1Char(',') + QString::number(opId)
        + QLatin1Char(',');
    names += QStringLiteral("tablecode,");
    // The name is sent even without a number and must stay last: it is then the one name without a
    // value, and billflag 1 asks the server to number the row. A column added behind it would be
    // paired with the wrong value.
    if (r.tablecode.isEmpty()) {
        out.billflag = 1;
    } else {
        values += PactSqlText(r.tablecode) + QLatin1Char(',');
    }
    names.chop(1);
    values.chop(1);
    out.fldname = names;
    out.fldcontent = values;
    out.condition = QStringLiteral("tablecode=") + PactSqlText(r.tablecode);
    return out;
}

PactUpdateText BuildPactUpdate(const PactRecord &now, const PactRecord &loaded, const QDateTime &time, int opId)
{
    // Both lists come from valuesOf, so index i is the same column in each.
    const std::vector<Value> a = valuesOf(now), b = valuesOf(loaded);
    QString set;
    auto add = [&](size_t i) {
        if (const auto item = updateItem(a[i], b[i]))
            set += *item + QLatin1Char(',');
    };
    // name, namecode, the number, the rest of the plain columns, useflag,
    // then the user-defined fields
    add(0);
    add(1);
    if (now.tablecode != loaded.tablecode)
        set += QStringLiteral("tablecode=") + PactSqlText(now.tablecode) + QLatin1Char(',');
    // Both loops start at 2 because name and namecode are already in. The first leaves useflag
    // out, so that it is not set twice.
    const size_t useflag = a.size() - 1;
    for (size_t i = 2; i < a.size(); ++i)
        if (!a[i].userDefined && i != useflag)
            add(i);
    add(useflag);
    for (size_t i = 2; i < a.size(); ++i)
        if (a[i].userDefined)
            add(i);
    // Closes the list without a comma. If only useflag changed, operator 7 gets
    // "useflag=1,updatetime='2024-05-01 08:30:00',updateopid=7".
    set += QStringLiteral("updatetime='") + timeText(time) + QStringLiteral("',updateopid=") + QString::number(opId);

    PactUpdateText out;
    out.set = set;
    out.checkfld = now.tablecode != loaded.tablecode ? QStringLiteral("tablecode=") + PactSqlText(now.tablecode)
                                                     : QStringLiteral("pactid<0");
    out.condition = QStringLiteral("pactid=") + QString::number(now.pactid);
    return out;
}
