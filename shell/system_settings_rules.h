#pragma once
// The rules behind the system settings dialog: the yes/no settings, the
// number rules and their example numbers, the check of numeric settings
// before a save, and the save request itself ("AA_EditBill/").
#include <QDate>
#include <QString>
#include <QStringList>

class HttpClient;
class JsonRequest;
class MemTable;

// The remark that marks a setting as yes/no (three blanks in the middle).
inline const QString YesNoRemark = QStringLiteral("1---是   0---否");
inline const QString SysCfgSaveFailedText = QStringLiteral("保存失败！");

// The offered texts of the number-rule columns ("编号方式", "分隔符", "起始编号").
const QStringList &CodeTypeChoices();
const QStringList &SeparatorChoices();
const QStringList &StartNoChoices();

// A typed "codetype" outside the offered texts becomes "自定义"; a typed
// "startno" outside them becomes "0001".
QString NormalizeCodeType(const QString &codeType);
QString NormalizeStartNo(const QString &startNo);

// The example number of a rule on the given day: prefix, separator, the
// date part of the code type (its parts joined by the separator when
// dateSeparator is set), separator and start number. "年" never takes a
// separator inside; "自定义" has no date part.
QString NumberRuleExample(const QString &billMark, const QString &codeType, const QString &separator,
                          const QString &startNo, bool dateSeparator, const QDate &today);

// Before a row of the function settings is posted: a yes/no setting whose
// value is neither "0" nor "1" becomes "1". Returns whether it changed.
bool ApplyYesNoRule(MemTable &settings, int row);
// Before a row of the number rules is posted: code type and start number
// brought to the offered texts, the example rebuilt for `today`.
void ApplyNumberRule(MemTable &rules, int row, const QDate &today);

struct SettingProblem {
    int row = -1;            // -1: every value is fine
    QString message;
};
// Every known numeric setting must hold a whole number of at least 0 (the
// session start would otherwise fall back to the default without telling
// anybody). The first row that does not, with the message for the user.
SettingProblem CheckSettingValues(const MemTable &settings);

// The request of the save: the request head, the fixed members and the
// changes of both tables (table 0 "xt_accountset", table 1 "xt_billconfig").
// False (with `error`) when a changed row has no key.
bool BuildSysCfgSaveRequest(const MemTable &settings, const MemTable &rules, JsonRequest &request,
                            QString *error);
// Sends the save. Returns the answer's "msg" (empty = saved), or
// SysCfgSaveFailedText when nothing usable came back.
QString SrvSaveSysCfg(HttpClient &client, const MemTable &settings, const MemTable &rules);
