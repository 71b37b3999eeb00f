#pragma once
// Record numbers from the number rules of "xt_billconfig" (one rule per
// number series, billconfigid = the series).
//
// A number is billmark + separator + running number when the rule has no
// date part ("自定义"), else billmark + separator + date part + separator +
// running number. The date part follows "codetype" ("年", "年月", "月年",
// "年月日", "月日年"), with the separator between its pieces when
// "dateseparator" is set. The running number has the width of "startno" and
// starts at its value. With "notype" (当日日期连续流水) the running number
// restarts for every date part; without it, it runs on across dates. With
// "departmentlimit" the operator's department mark follows the billmark, so
// each department has its own series.
#include <QDate>
#include <QString>
#include <optional>

namespace devserver {

class Database;

struct NumberRule {
    QString mark;
    QString codetype;
    QString separator;
    QString startno;
    bool dateSeparator = false;
    bool perDate = false;
    bool byDepartment = false;
};

std::optional<NumberRule> loadNumberRule(Database &db, int series);
QString numberDatePart(const NumberRule &rule, const QDate &day);
// The example shown beside a rule: the first number of the day.
QString numberExample(const NumberRule &rule, const QDate &day);
// The next free number for `table` (its "tablecode" column).
QString nextNumber(Database &db, const NumberRule &rule, const QString &table, const QString &departmentMark,
                   const QDate &day, QString *error);
// Writes the example of every rule for `day`.
void refreshNumberExamples(Database &db, const QDate &day);

} // namespace devserver
