#pragma once
// Translation of the SQL Server fragments that clients send (conditions,
// sorts, field lists, SET lists and value lists) into SQLite text.
//
// A fragment is tokenized (quoted strings respected), checked (a single read:
// no ";", no comments, no statements, only known tables), and rewritten:
//   convert(nvarchar[(n)],x,style)  -> tsql_convert(x, style, n)
//   datediff(unit,a,b)              -> tsql_datediff('unit', a, b)
//   dateadd(unit,n,d)               -> tsql_dateadd('unit', n, d)
//   getdate()                       -> tsql_getdate()
//   isnull(a,b)                     -> ifnull(a, b)
//   <date column> + n               -> tsql_dateadd('day', n, <date column>)
//   N'...'                          -> '...'
//   like '..[%]..'                  -> like '..\%..' escape '\'
// The tsql_* functions are registered by sql_functions.h.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace devsql {

// Longest fragment and deepest parenthesis nesting accepted; longer or
// deeper ones are refused with a message.
constexpr qsizetype kMaxFragmentLength = 1 << 20;
constexpr int kMaxNesting = 64;
// Deepest nesting of derived tables (subqueries in FROM) accepted; the
// client's own conditions use none.
constexpr int kMaxDerivedNesting = 2;

// What a fragment may refer to. Names are lower case.
struct Catalog {
    QSet<QString> tables;       // readable tables and views
    QSet<QString> dateColumns;  // columns holding dates or date-times
    QSet<QString> fragmentRefused; // read only through the main query's data scope
    QSet<QString> rowScoped;    // read with a per-operator row scope: never inside a fragment
    QHash<QString, QString> fragmentViews; // read inside a fragment through this scoped view
};

struct Translation {
    bool ok = false;
    QString sql;
    QString error;  // user-facing text when !ok
};

// A condition ("where" text). Empty input gives "1=1". The result is meant to
// be wrapped in parentheses by the caller.
Translation translateCondition(QStringView text, const Catalog &catalog);
// An "order by" list. Empty input gives an empty text.
Translation translateSort(QStringView text, const Catalog &catalog);
// One expression without subqueries (the right-hand side of a SET item).
Translation translateExpression(QStringView text, const Catalog &catalog);

struct FieldList {
    bool ok = false;
    QString error;
    bool star = false;      // "*"
    QStringList columns;    // plain identifiers, in order
    int top = -1;           // "top N", -1 when absent
};
// "*", "top 1 name,id", "a,b,c".
FieldList parseFieldList(QStringView text);
// A comma-separated list of plain identifiers ("fldname" of an insert).
bool parseColumnList(QStringView text, QStringList *columns, QString *error);

// Values of an insert: literals only (strings, numbers, null, getdate()).
// Each value comes back as SQLite text.
bool parseValueList(QStringView text, QStringList *values, QString *error);

struct Assignment {
    QString column;  // plain identifier
    QString expr;    // SQLite text
};
// "a=1, b='x', c=c+1, d=null".
bool parseSetList(QStringView text, const Catalog &catalog, QList<Assignment> *items, QString *error);

// "table" or "table alias".
struct TableRef {
    bool ok = false;
    QString error;
    QString table;  // lower case
    QString alias;  // empty when none
};
TableRef parseTableRef(QStringView text, const Catalog &catalog);

// The SQLite functions a translated fragment may call (lower case).
const QSet<QString> &translatedFunctions();

bool isPlainIdentifier(QStringView text);
// SQL literal of a text: quotes doubled.
QString quoteText(const QString &text);

// A T-SQL LIKE pattern (with [x] classes, optionally an escape character) as
// an SQLite pattern that uses '\' as its escape. False for classes that have
// no SQLite form ([a-z], [^x]).
bool likePatternToSqlite(const QString &pattern, QChar escape, QString *out, QString *error);

// The search text of the first "like '%…%'" of a condition, with its
// [x] escapes read back as plain characters; empty when there is none.
QString likeSearchText(QStringView condition);

} // namespace devsql
