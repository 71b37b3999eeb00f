#pragma once
// The eight kinds of the spreadsheet import: texts, template, add right and
// the captions the user pairs with sheet columns; the pairing rules, the row
// request "AA_InputData/" and how its reply becomes a result line.
#include "platform/net/json_request.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct ImportKindInfo {
    int kind = 0;                // "inflag"
    QString command;             // "导入产品"
    QString right;               // "0101003"
    QString moduleName;          // "导入产品资料" (denial message)
    QString boxItem;             // "产品资料"
    QString caption;             // "导入产品资料"
    QString templateFile;        // "产品资料导入模板.xls" (in the folder "Template")
    QStringList fields;          // ImportFieldList, "*" = required
    // Captions sent without "*" that a run needs all the same ("合同数量":
    // a product line has no quantity of its own); shown with the "*".
    QStringList needed;
    // Column names people give a caption besides the caption itself
    // ("数量" for "合同数量"), tried after every caption had its own.
    QHash<QString, QStringList> shortForms;
};

constexpr int ImportKindCount = 8;
// Kinds 0-7; an unknown kind gives kind 0's entry.
const ImportKindInfo &ImportKindOf(int kind);

// The column paired with each caption: the index into `columns` (sheet
// order), or -1. The first column that qualifies wins: equal to the
// caption, "*" + column equal to it, or holding the caption (with or
// without its "*") in (), （）, [] or 【】. A caption that no column names
// so is then tried with its short forms, by the same rules.
QList<int> PairImportColumns(const QStringList &captions, const QStringList &columns,
                             const QHash<QString, QStringList> &shortForms = {});
// The first required caption ("*" in it, or one of `needed`) without a
// column, or -1.
int FirstUnpairedRequired(const QStringList &captions, const QList<int> &pairing, const QStringList &needed = {});
// The caption as the pairing grid shows it: a needed one with "*" before it.
QString ImportCaptionShown(const ImportKindInfo &kind, const QString &caption);

// A cell as sent: blanks and control characters cut from both ends.
QString ImportCellText(const QString &cell);

// The row request after the head: inflag, fldcnt, rowindex, inputfld, inputdata.
JsonRequest ImportRowBody(const JsonRequest &head, int kind, int rowIndex, const QStringList &fields,
                          const QStringList &values);

// The row's failure text from the reply body: "" = stored; the server's
// "msg" when the reply is an object whose first member is an array whose
// element 0 is an object with "msg"; else "导入失败！" (a reply of another shape).
QString ImportReplyText(const QByteArray &reply);
// The line of a row: "导入成功！行(n)" or "导入失败！行(n)" + the failure text,
// the generic "导入失败！" not repeated.
QString ImportResultLine(bool failed, int rowIndex, const QString &text);
