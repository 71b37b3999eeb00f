/*
 * Turns a row of xt_billconfig into a NumberRule, and the rule into a sample number or the next
 * unused number of a table. loadNumberRule cleans the stored texts, and numberDatePart gives the
 * date text that numberExample and nextNumber both build on. No counter is kept: nextNumber works
 * out the highest running number from the stored codes on each call, and it neither reserves nor
 * writes the number it returns. refreshNumberExamples runs the load and example steps for the
 * stored rules and saves the results.
 */
#include "numbering.h"

#include "database.h"
#include "sql_dialect.h"

namespace devserver {

namespace {

const QStringList &startNumbers()
{
    static const QStringList list = {QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),
                                     QStringLiteral("00001"),  QStringLiteral("000001"), QStringLiteral("0000001"),
                                     QStringLiteral("00000001")};
    return list;
}

// Puts a backslash before the LIKE wildcards and before the backslash itself, so a mark with such
// characters matches literally: "A_1" becomes "A\_1%". The query has to name the backslash in its
// escape clause for this to work.
QString likePrefix(const QString &prefix)
{
    QString p;
    for (const QChar c : prefix) {
        if (c == u'%' || c == u'_' || c == u'\\')
            p += QLatin1Char('\\');
        p += c;
    }
    return p + QLatin1Char('%');
}

// Accepts ASCII digits only. Empty text is refused, so a code that ends right after its prefix is
// not taken for a number.
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

std::optional<NumberRule> loadNumberRule(Database &db, int series)
{
    Statement st(db.handle(), QStringLiteral("select ifnull(billmark,''), ifnull(codetype,''), ifnull(separator,''), "
                                             "ifnull(startno,''), ifnull(dateseparator,0), ifnull(notype,0), "
                                             "ifnull(departmentlimit,0) from xt_billconfig where billconfigid = ?"));
    st.bind(1, series);
    if (!st.next())
        return std::nullopt;
    NumberRule r;
    r.mark = st.text(0).trimmed();
    r.codetype = st.text(1).trimmed();
    r.separator = st.text(2);
    r.startno = st.text(3).trimmed();
    r.dateSeparator = st.int64(4) != 0;
    r.perDate = st.int64(5) != 0;
    r.byDepartment = st.int64(6) != 0;
    // An empty or unlisted start number becomes "0001". The text matters twice later: its value is
    // the first number and its length the width.
    if (!startNumbers().contains(r.startno))
        r.startno = QStringLiteral("0001");
    return r;
}

QString numberDatePart(const NumberRule &rule, const QDate &day)
{
    const QString s = rule.dateSeparator ? rule.separator : QString();
    const QString y = day.toString(QStringLiteral("yyyy"));
    const QString m = day.toString(QStringLiteral("MM"));
    const QString d = day.toString(QStringLiteral("dd"));
    if (rule.codetype == u"年")
        return y;
    if (rule.codetype == u"年月")
        return y + s + m;
    if (rule.codetype == u"月年")
        return m + s + y;
    if (rule.codetype == u"年月日")
        return y + s + m + s + d;
    if (rule.codetype == u"月日年")
        return m + s + d + s + y;
    // Any other codetype gives an empty text, which the callers read as "no date part".
    return QString();
}

QString numberExample(const NumberRule &rule, const QDate &day)
{
    const QString datePart = numberDatePart(rule, day);
    // Without a date part the separator is written once, "HT-0001" and not "HT--0001". The
    // department mark does not appear in an example, since no department is passed in.
    if (datePart.isEmpty())
        return rule.mark + rule.separator + rule.startno;
    return rule.mark + rule.separator + datePart + rule.separator + rule.startno;
}

QString nextNumber(Database &db, const NumberRule &rule, const QString &table, const QString &departmentMark,
                   const QDate &day, QString *error)
{
    // The table name is pasted into the SQL text because a name cannot be bound as a parameter, so
    // it has to pass the identifier test before anything else uses it.
    if (!devsql::isPlainIdentifier(table) || !db.columnsOf(table).contains(QStringLiteral("tablecode"), Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("表 %1 没有编号列，不能自动编号").arg(table);
        return QString();
    }
    const QString mark = rule.mark + (rule.byDepartment ? departmentMark.trimmed() : QString());
    const QString datePart = numberDatePart(rule, day);
    const QString head = mark + rule.separator;
    // Numbers of this series: head, then (with a date part) the date part and
    // the separator, then digits.
    const QString scanPrefix = datePart.isEmpty() || !rule.perDate ? head : head + datePart + rule.separator;
    // When numbers run on across dates, the scan prefix ends before the date, and this many
    // characters are stepped over instead. With "20240305" and the separator "-" that is 9, so
    // "20240304-0007" still counts as 7. It relies on a rule's date part having the same length on
    // any day.
    const int skip = datePart.isEmpty() || rule.perDate ? 0 : int(datePart.size() + rule.separator.size());
    const qint64 start = qMax<qint64>(1, rule.startno.toLongLong());
    // One below the start, so that a table without matching codes yields the start number itself.
    qint64 last = start - 1;
    {
        Statement st(db.handle(), QStringLiteral("select tablecode from %1 where tablecode like ? escape '\\'").arg(table));
        st.bind(1, likePrefix(scanPrefix));
        while (st.next()) {
            const QString code = st.text(0);
            const QStringView rest = QStringView(code).mid(scanPrefix.size());
            if (rest.size() <= skip)
                continue;
            if (skip > 0) {
                const QStringView sep = rest.mid(skip - rule.separator.size(), rule.separator.size());
                if (sep != rule.separator)
                    continue;
            }
            const QStringView digits = rest.mid(skip);
            // Eighteen digits fit into a qint64; longer runs could overflow and are left out of
            // the maximum.
            if (!allDigits(digits) || digits.size() > 18)
                continue;
            last = qMax(last, digits.toLongLong());
        }
        // A read error ends the loop just as the last row does. Without this test the maximum of
        // only some of the rows would be used.
        if (st.failed()) {
            if (error)
                *error = st.error();
            return QString();
        }
    }
    const QString before = datePart.isEmpty() ? head : head + datePart + rule.separator;
    const int width = int(rule.startno.size());
    // The padding sets a minimum width and cuts nothing: with width 4, 9999 is followed by 10000.
    // The lookup also covers codes the scan skipped, such as those with more than 18 digits.
    for (qint64 n = last + 1;; ++n) {
        const QString number = before + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        const int taken = db.scalar(QStringLiteral("select count(*) from %1 where tablecode = ?").arg(table), {number})
                              .toInt();
        if (taken == 0)
            return number;
    }
}

void refreshNumberExamples(Database &db, const QDate &day)
{
    // The ids are collected first so that the reading statement is closed before the same table is
    // updated.
    QList<int> ids;
    {
        Statement st(db.handle(), QStringLiteral("select billconfigid from xt_billconfig"));
        while (st.next())
            ids.append(int(st.int64(0)));
    }
    for (int id : ids) {
        if (const auto rule = loadNumberRule(db, id))
            db.run(QStringLiteral("update xt_billconfig set example = ? where billconfigid = ?"),
                   {numberExample(*rule, day), id});
    }
}

} // namespace devserver
