/*
 * Turns SQL fragments written in a T-SQL style into SQLite text, refusing whatever it does not
 * know. tokenize() cuts the text into tokens, and a Writer walks them by index, checks words,
 * functions and tables against fixed word lists and the Catalog, and writes the result piece by
 * piece. Conditions, sort orders and expressions go through translate(); the list parsers split
 * the tokens at top-level commas and accept simpler shapes. Errors travel back as a false return
 * with a message for the user.
 */
#include "sql_dialect.h"

#include <functional>

namespace devsql {
namespace {

// Op covers the arithmetic, comparison and "||" operators, the star included; which one it is
// stands in the token's text. Keywords have no kind of their own: they come as Ident and are told
// apart later by their lower-cased text.
enum class Tk { Ident, Number, String, Op, LParen, RParen, Comma, Dot };

struct Token {
    Tk kind;
    QString text;  // String: the decoded value
};

bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Appends the tokens of `s` to `out`. On failure `out` keeps the tokens read so far, so callers
// must stop at false. The order of the tests below matters, because the first one that fits takes
// the character.
bool tokenize(QStringView s, QList<Token> &out, QString *error)
{
    if (s.size() > kMaxFragmentLength)
        return fail(error, QStringLiteral("SQL 片段太长（最多 %1 个字符）").arg(kMaxFragmentLength));
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        char16_t c = s[i].unicode();
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // Tested before the single-character operators, which would otherwise read "--" as two
        // minus signs. So "a--1" is refused while "a - -1" passes. Inside a string literal the
        // same characters are plain data, since the string branch consumes the literal whole.
        if (c == '-' && i + 1 < n && s[i + 1] == u'-')
            return fail(error, QStringLiteral("SQL 片段中不允许注释"));
        if (c == '/' && i + 1 < n && s[i + 1] == u'*')
            return fail(error, QStringLiteral("SQL 片段中不允许注释"));
        if (c == ';')
            return fail(error, QStringLiteral("只允许一条查询语句，不允许分号"));
        // The N prefix of a Unicode literal is dropped: N'abc' gives the same token as 'abc'. This
        // has to come before the identifier branch, which would take the N as a name and leave a
        // string behind it.
        if ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == u'\'') {
            ++i;
            c = '\'';
        }
        if (c == '\'') {
            QString value;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return fail(error, QStringLiteral("SQL 片段中的字符串没有结束引号"));
                // A doubled quote is one quote of the value, a single one ends the literal:
                // 'it''s' is stored as it's. The writer doubles the quotes again through
                // quoteText().
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        value += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += s[j];
                ++j;
            }
            out.append({Tk::String, value});
            i = j + 1;
            continue;
        }
        // Only ASCII letters, digits and underscores form names. Other letters, and names in
        // brackets or double quotes, end at the refusal at the bottom of the loop.
        if (isAsciiLetter(c) || c == '_') {
            qsizetype j = i + 1;
            while (j < n && (isAsciiLetter(s[j].unicode()) || isAsciiDigit(s[j].unicode()) || s[j] == u'_'))
                ++j;
            out.append({Tk::Ident, s.mid(i, j - i).toString()});
            i = j;
            continue;
        }
        // A dot starts a number only when a digit follows, so ".5" is a number while the dot in
        // "s.name" becomes a Dot token further down.
        if (isAsciiDigit(c) || (c == '.' && i + 1 < n && isAsciiDigit(s[i + 1].unicode()))) {
            qsizetype j = i;
            while (j < n && isAsciiDigit(s[j].unicode()))
                ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && isAsciiDigit(s[j].unicode()))
                    ++j;
            }
            // The exponent is taken only when at least one digit follows it. "1e3" is one number;
            // in "2e" or "2e+" the position stays on the "e", and the next test refuses it.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(s[k].unicode())) {
                    j = k;
                    while (j < n && isAsciiDigit(s[j].unicode()))
                        ++j;
                }
            }
            // A letter glued to a number, as in "3abc", is an error. Without this it would split
            // into the number 3 and the name abc, which SQL could read as a value with an alias.
            if (j < n && (isAsciiLetter(s[j].unicode()) || s[j] == u'_'))
                return fail(error, QStringLiteral("SQL 片段中的数字写法不正确：%1").arg(s.mid(i, j - i + 1).toString()));
            out.append({Tk::Number, s.mid(i, j - i).toString()});
            i = j;
            continue;
        }
        switch (c) {
        case '(': out.append({Tk::LParen, QStringLiteral("(")}); ++i; continue;
        case ')': out.append({Tk::RParen, QStringLiteral(")")}); ++i; continue;
        case ',': out.append({Tk::Comma, QStringLiteral(",")}); ++i; continue;
        case '.': out.append({Tk::Dot, QStringLiteral(".")}); ++i; continue;
        default: break;
        }
        // Two-character operators are tried first, or "<=" would come out as "<" and "=". A "!" or
        // "|" on its own matches neither list and is refused.
        if (i + 1 < n) {
            const QString two = s.mid(i, 2).toString();
            if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=" || two == u"||") {
                out.append({Tk::Op, two});
                i += 2;
                continue;
            }
        }
        if (c == '=' || c == '<' || c == '>' || c == '+' || c == '-' || c == '*' || c == '/' || c == '%') {
            out.append({Tk::Op, QString(QChar(c))});
            ++i;
            continue;
        }
        // Everything not listed above is refused, so a new character needs its own branch before
        // this point. Parameters such as "@x" or "?" stop here too.
        return fail(error, QStringLiteral("SQL 片段中有不允许的字符：%1").arg(QString(s[i])));
    }
    return true;
}

// write() refuses these at any depth, comparing the lower-cased word, so entries must be in lower
// case. The test comes before the function lookup, which is why REPLACE() is not available either.
// "top" is accepted in one place, the head of a field list, where parseFieldList() reads it before
// any word check.
const QSet<QString> &forbiddenWords()
{
    static const QSet<QString> words = {
        QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("drop"),
        QStringLiteral("attach"), QStringLiteral("detach"), QStringLiteral("pragma"), QStringLiteral("create"),
        QStringLiteral("alter"), QStringLiteral("replace"), QStringLiteral("vacuum"), QStringLiteral("reindex"),
        QStringLiteral("analyze"), QStringLiteral("begin"), QStringLiteral("commit"), QStringLiteral("rollback"),
        QStringLiteral("savepoint"), QStringLiteral("release"), QStringLiteral("exec"), QStringLiteral("execute"),
        QStringLiteral("with"), QStringLiteral("into"), QStringLiteral("truncate"), QStringLiteral("declare"),
        QStringLiteral("set"), QStringLiteral("grant"), QStringLiteral("revoke"), QStringLiteral("merge"),
        QStringLiteral("transaction"), QStringLiteral("returning"), QStringLiteral("waitfor"),
        QStringLiteral("shutdown"), QStringLiteral("top"),
    };
    return words;
}

// These are copied to the output in lower case and cannot serve as a column, alias or assignment
// target. "from", "join", "like", "escape" and "in" are caught by their own branches in write()
// before the general keyword branch.
const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("in"),
        QStringLiteral("exists"), QStringLiteral("between"), QStringLiteral("like"), QStringLiteral("is"),
        QStringLiteral("null"), QStringLiteral("select"), QStringLiteral("distinct"), QStringLiteral("all"),
        QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("join"), QStringLiteral("inner"),
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("outer"), QStringLiteral("cross"),
        QStringLiteral("on"), QStringLiteral("as"), QStringLiteral("group"), QStringLiteral("by"),
        QStringLiteral("having"), QStringLiteral("order"), QStringLiteral("asc"), QStringLiteral("desc"),
        QStringLiteral("escape"), QStringLiteral("case"), QStringLiteral("when"), QStringLiteral("then"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("collate"), QStringLiteral("limit"),
        QStringLiteral("offset"), QStringLiteral("union"), QStringLiteral("intersect"), QStringLiteral("except"),
    };
    return words;
}

// Words that would end or extend the surrounding statement when they stand
// outside parentheses.
const QSet<QString> &outerWords()
{
    // With these refused at depth 0, "1=1 order by x" fails, while "id in (select id from t order
    // by id)" may use them inside its parentheses.
    static const QSet<QString> words = {
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("group"),
        QStringLiteral("having"), QStringLiteral("order"), QStringLiteral("limit"), QStringLiteral("offset"),
        QStringLiteral("union"), QStringLiteral("intersect"), QStringLiteral("except"), QStringLiteral("join"),
        QStringLiteral("window"),
    };
    return words;
}

// Functions passed through under their own name.
const QSet<QString> &plainFunctions()
{
    // function() writes these as name(args) with no change beyond translating the arguments, so a
    // name belongs here only if SQLite knows it with the same meaning. The list also feeds
    // translatedFunctions().
    static const QSet<QString> names = {
        QStringLiteral("upper"), QStringLiteral("lower"), QStringLiteral("ltrim"), QStringLiteral("rtrim"),
        QStringLiteral("abs"), QStringLiteral("round"), QStringLiteral("coalesce"), QStringLiteral("nullif"),
        QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("min"), QStringLiteral("max"),
        QStringLiteral("avg"),
    };
    return names;
}

// Each name here has its own branch in function(). One added without a branch would fall through
// to the end of function() and be written under its T-SQL name.
const QSet<QString> &rewrittenFunctions()
{
    static const QSet<QString> names = {
        QStringLiteral("getdate"), QStringLiteral("isnull"), QStringLiteral("convert"), QStringLiteral("cast"),
        QStringLiteral("datediff"), QStringLiteral("dateadd"), QStringLiteral("datepart"), QStringLiteral("year"),
        QStringLiteral("month"), QStringLiteral("day"), QStringLiteral("len"), QStringLiteral("substring"),
        QStringLiteral("charindex"),
    };
    return names;
}

// Canonical name of a T-SQL date part, empty when unknown.
QString datePartName(const QString &unit)
{
    // The result is one of the fixed names below, not the text of the fragment, and function()
    // relies on that when it puts the unit between quotes without escaping it.
    const QString u = unit.toLower();
    if (u == u"d" || u == u"dd" || u == u"day" || u == u"dy" || u == u"y" || u == u"dayofyear")
        return QStringLiteral("day");
    if (u == u"wk" || u == u"ww" || u == u"week")
        return QStringLiteral("week");
    if (u == u"m" || u == u"mm" || u == u"month")
        return QStringLiteral("month");
    if (u == u"yy" || u == u"yyyy" || u == u"year")
        return QStringLiteral("year");
    if (u == u"q" || u == u"qq" || u == u"quarter")
        return QStringLiteral("quarter");
    if (u == u"hh" || u == u"hour")
        return QStringLiteral("hour");
    if (u == u"mi" || u == u"n" || u == u"minute")
        return QStringLiteral("minute");
    if (u == u"ss" || u == u"s" || u == u"second")
        return QStringLiteral("second");
    if (u == u"dw" || u == u"weekday")
        return QStringLiteral("weekday");
    return QString();
}

// Chunks are separated by a space except after "(" or "." and before ")", "," or ".". This keeps
// neighbouring tokens apart: the two operators of "a - -1" are written as "- -1" and cannot join
// into "--", which would start a comment in SQLite.
void appendChunk(QString &out, const QString &chunk)
{
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('(')) && !out.endsWith(QLatin1Char('.'))
        && chunk != u")" && chunk != u"," && chunk != u".")
        out += QLatin1Char(' ');
    out += chunk;
}

// Expression is the one mode that changes the writer's behaviour: it refuses "select". Condition
// and Sort are written alike.
enum class Mode { Condition, Sort, Expression };

// Writes token ranges [b, e) as SQLite text. write() is the main loop; it hands calls to
// function(), table lists to tableRefs() and patterns to likeClause(), and these come back to
// write() for nested parts. The token list and the catalog are held by reference and must outlive
// the writer. checkParens() has to pass first, on these tokens or on a list they were split from,
// because it bounds the recursion.
class Writer {
public:
    Writer(const QList<Token> &tokens, const Catalog &catalog, Mode mode)
        : t(tokens), cat(catalog), mode(mode) {}

    QString error;
    int derivedDepth = 0;  // derived tables (FROM subqueries) around the text being written

    // Balanced, and nested no deeper than kMaxNesting: the writer recurses
    // once per level.
    bool checkParens()
    {
        // The depth may not drop below zero on the way, not just end at zero. "a) or (b" has equal
        // counts but would close a parenthesis of the statement around the fragment, and it is
        // refused at its first ")".
        int depth = 0;
        for (const Token &tok : t) {
            if (tok.kind == Tk::LParen) {
                if (++depth > kMaxNesting)
                    return setError(QStringLiteral("SQL 片段嵌套太深（最多 %1 层括号）").arg(kMaxNesting));
            } else if (tok.kind == Tk::RParen && --depth < 0)
                return setError(QStringLiteral("SQL 片段中的括号不匹配"));
        }
        return depth == 0 || setError(QStringLiteral("SQL 片段中的括号不匹配"));
    }

    // `depth` counts the parentheses around [b, e) within the fragment.
    bool write(int b, int e, QString &out, int depth = 0)
    {
        // The index moves by hand: the branches for names, calls, tables and LIKE set it past what
        // they consumed and continue, the other tokens reach the increment at the end.
        int i = b;
        while (i < e) {
            const Token &tok = t[i];
            switch (tok.kind) {
            case Tk::Ident: {
                const QString low = tok.text.toLower();
                if (forbiddenWords().contains(low))
                    return setError(QStringLiteral("SQL 片段中不允许使用：%1").arg(tok.text));
                // The depth is counted within this call of write(). Function arguments start again
                // at 0, so "isnull((select ...), 0)" passes and "isnull(select ..., 0)" does not.
                if (depth == 0 && outerWords().contains(low))
                    return setError(QStringLiteral("SQL 片段中不允许使用：%1").arg(tok.text));
                if (low == u"select" && mode == Mode::Expression)
                    return setError(QStringLiteral("此处不允许子查询"));
                const bool callFollows = i + 1 < e && t[i + 1].kind == Tk::LParen;
                if (callFollows && (plainFunctions().contains(low) || rewrittenFunctions().contains(low))) {
                    QString chunk;
                    int next = 0;
                    if (!function(i, e, chunk, next))
                        return false;
                    const bool dateLike = low == u"getdate" || low == u"dateadd";
                    i = next;
                    // May consume a following "+ 3" or "- 3" and move the index past it, so it has
                    // to run before the chunk is appended. Among calls, only the results of
                    // getdate and dateadd count as dates here.
                    dateArithmetic(chunk, dateLike, i, e);
                    appendChunk(out, chunk);
                    continue;
                }
                // Keywords are let through because "and (", "in (" and "exists (" look like calls.
                // Any other name before a parenthesis is an unknown function.
                if (callFollows && !keywords().contains(low))
                    return setError(QStringLiteral("SQL 片段中有不支持的函数：%1").arg(tok.text));
                // The whole table list is consumed here. A comma after a table name therefore
                // stays with the table checks and does not reach the plain comma branch below.
                if (low == u"from" || low == u"join") {
                    appendChunk(out, low);
                    if (!tableRefs(i, e, out))
                        return false;
                    continue;
                }
                if (low == u"like") {
                    if (!likeClause(i, e, out))
                        return false;
                    continue;
                }
                if (low == u"escape")
                    return setError(QStringLiteral("ESCAPE 只能跟在 LIKE 模式之后"));
                // SQLite also accepts a bare table name after IN. That would read a table without
                // the catalog checks of tableRefs(), so a parenthesis is required.
                if (low == u"in" && (i + 1 >= e || t[i + 1].kind != Tk::LParen))
                    return setError(QStringLiteral("IN 之后应为括号中的列表或子查询"));
                if (keywords().contains(low)) {
                    appendChunk(out, low);
                    ++i;
                    continue;
                }
                // Joins a dotted name and remembers its last part, which alone decides whether the
                // column is a date. With "opdate" among the date columns, "s.opdate + 3" becomes
                // tsql_dateadd('day', 3, s.opdate).
                QString name = tok.text;
                QString last = tok.text;
                int j = i + 1;
                while (j + 1 < e && t[j].kind == Tk::Dot && t[j + 1].kind == Tk::Ident) {
                    const QString part = t[j + 1].text;
                    if (forbiddenWords().contains(part.toLower()) || keywords().contains(part.toLower()))
                        return setError(QStringLiteral("SQL 片段中的列名不正确：%1").arg(part));
                    name += QLatin1Char('.') + part;
                    last = part;
                    j += 2;
                }
                // A dot still standing here has no name after it, as in "s." or "s.*". Both are
                // refused, so a qualified star cannot be used.
                if (j < e && t[j].kind == Tk::Dot)
                    return setError(QStringLiteral("SQL 片段中的列名不正确：%1.").arg(name));
                i = j;
                dateArithmetic(name, cat.dateColumns.contains(last.toLower()), i, e);
                appendChunk(out, name);
                continue;
            }
            case Tk::Number:
                appendChunk(out, tok.text);
                break;
            case Tk::String:
                // The token holds the decoded value, so it must be quoted again and not copied as
                // it is.
                appendChunk(out, quoteText(tok.text));
                break;
            case Tk::Op:
                appendChunk(out, tok.text);
                break;
            case Tk::LParen:
                appendChunk(out, QStringLiteral("("));
                ++depth;
                break;
            case Tk::RParen:
                appendChunk(out, QStringLiteral(")"));
                --depth;
                break;
            case Tk::Comma:
                appendChunk(out, QStringLiteral(","));
                break;
            case Tk::Dot:
                return setError(QStringLiteral("SQL 片段中有多余的点号"));
            }
            ++i;
        }
        return true;
    }

private:
    const QList<Token> &t;
    const Catalog &cat;
    Mode mode;

    bool setError(const QString &text)
    {
        // The first message is kept because it is the most specific: callers further out may
        // report their own failure on the way back. Returning false lets a check be written as
        // "return setError(...)".
        if (error.isEmpty())
            error = text;
        return false;
    }

    // `open` must be the index of a "(". The search stops at `e`, so a parenthesis closed outside
    // the range counts as unmatched and gives -1.
    int matchParen(int open, int e) const
    {
        int depth = 0;
        for (int i = open; i < e; ++i) {
            if (t[i].kind == Tk::LParen)
                ++depth;
            else if (t[i].kind == Tk::RParen && --depth == 0)
                return i;
        }
        return -1;
    }

    // Argument ranges between the parentheses at open and close.
    QList<QPair<int, int>> splitArgs(int open, int close) const
    {
        // Ranges are half open token indexes. For "f(a, g(b, c))", with f at 0, they are {2, 3}
        // and {4, 10}: the inner comma lies at depth 1 and does not split. "f()" gives no range,
        // while "f(a,)" gives a second, empty one that arg() refuses.
        QList<QPair<int, int>> args;
        if (open + 1 == close)
            return args;
        int depth = 0;
        int start = open + 1;
        for (int i = open + 1; i < close; ++i) {
            if (t[i].kind == Tk::LParen)
                ++depth;
            else if (t[i].kind == Tk::RParen)
                --depth;
            else if (t[i].kind == Tk::Comma && depth == 0) {
                args.append({start, i});
                start = i + 1;
            }
        }
        args.append({start, close});
        return args;
    }

    bool arg(const QPair<int, int> &range, QString &out)
    {
        if (range.first >= range.second)
            return setError(QStringLiteral("SQL 片段中函数的参数为空"));
        // A separate writer translates the argument, so its depth and error start fresh; the error
        // is copied back on failure. Expression mode is passed on, otherwise a subquery could
        // enter an update value through a function argument.
        Writer inner(t, cat, mode == Mode::Expression ? Mode::Expression : Mode::Condition);
        if (!inner.write(range.first, range.second, out))
            return setError(inner.error);
        return true;
    }

    bool unitArg(const QPair<int, int> &range, QString &unit)
    {
        // The unit must be a single token, bare or quoted: dd and 'dd' both give "day". It is not
        // passed through write(), which would treat it as a column name.
        if (range.second - range.first != 1
            || (t[range.first].kind != Tk::Ident && t[range.first].kind != Tk::String))
            return setError(QStringLiteral("日期函数的时间单位不正确"));
        unit = datePartName(t[range.first].text);
        if (unit.isEmpty())
            return setError(QStringLiteral("不支持的时间单位：%1").arg(t[range.first].text));
        return true;
    }

    // The SQLite form of a conversion to a T-SQL type.
    bool convertTo(int b, int e, const QString &expr, int style, QString &chunk)
    {
        if (b >= e || t[b].kind != Tk::Ident)
            return setError(QStringLiteral("CONVERT 的数据类型不正确"));
        const QString type = t[b].text.toLower();
        int length = -1;
        // More than the type name means a parenthesised part that must run to the end of the
        // range. For "varchar(10)" the number becomes the length; for "decimal(10, 2)" the figures
        // are accepted but not used, as the cast goes to REAL.
        if (b + 1 < e) {
            if (t[b + 1].kind != Tk::LParen || t[e - 1].kind != Tk::RParen)
                return setError(QStringLiteral("CONVERT 的数据类型不正确"));
            if (b + 3 <= e - 1 && t[b + 2].kind == Tk::Number)
                length = t[b + 2].text.toInt();
            else if (!(b + 3 == e - 1 && t[b + 2].kind == Tk::Ident && t[b + 2].text.toLower() == u"max"))
                return setError(QStringLiteral("CONVERT 的数据类型不正确"));
        }
        static const QSet<QString> textTypes = {QStringLiteral("nvarchar"), QStringLiteral("varchar"),
                                                QStringLiteral("char"), QStringLiteral("nchar"),
                                                QStringLiteral("text"), QStringLiteral("ntext")};
        static const QSet<QString> intTypes = {QStringLiteral("int"), QStringLiteral("bigint"),
                                               QStringLiteral("smallint"), QStringLiteral("tinyint"),
                                               QStringLiteral("bit")};
        static const QSet<QString> realTypes = {QStringLiteral("decimal"), QStringLiteral("numeric"),
                                                QStringLiteral("money"), QStringLiteral("float"),
                                                QStringLiteral("real")};
        if (textTypes.contains(type)) {
            if (length < 0)
                length = 30;
            // one pass: a "%2" in the converted text stays as it is
            chunk = QStringLiteral("tsql_convert(%1, %2, %3)").arg(expr, QString::number(style), QString::number(length));
        } else if (type == u"datetime" || type == u"smalldatetime" || type == u"datetime2") {
            // Dates are held as text here. T-SQL's style 120 is "yyyy-mm-dd hh:mi:ss", which is 19
            // characters long.
            chunk = QStringLiteral("tsql_convert(%1, 120, 19)").arg(expr);
        } else if (type == u"date") {
            // Style 23 is "yyyy-mm-dd", 10 characters, so the time of day is cut off.
            chunk = QStringLiteral("tsql_convert(%1, 23, 10)").arg(expr);
        } else if (intTypes.contains(type)) {
            chunk = QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
        } else if (realTypes.contains(type)) {
            chunk = QStringLiteral("CAST(%1 AS REAL)").arg(expr);
        } else {
            return setError(QStringLiteral("CONVERT 不支持的数据类型：%1").arg(t[b].text));
        }
        return true;
    }

    // Translates the call whose name is token `i`, with "(" right after it as the caller has
    // checked. `chunk` receives the SQLite text and `next` the index after the closing
    // parenthesis. Some branches need the raw argument ranges, for a unit or a type, so arguments
    // are translated only on request.
    bool function(int i, int e, QString &chunk, int &next)
    {
        const QString name = t[i].text.toLower();
        const int open = i + 1;
        const int close = matchParen(open, e);
        if (close < 0)
            return setError(QStringLiteral("SQL 片段中的括号不匹配"));
        next = close + 1;
        const auto args = splitArgs(open, close);
        auto want = [&](int count) {
            return args.size() == count
                || setError(QStringLiteral("函数 %1 的参数个数不正确").arg(t[i].text));
        };
        QStringList a;
        // Translates the arguments from index `from` on into `a`. After emitArgs(1) the list is
        // shifted: a[0] is the second argument of the call, which the date functions below depend
        // on.
        auto emitArgs = [&](int from) {
            for (int k = from; k < args.size(); ++k) {
                QString s;
                if (!arg(args[k], s))
                    return false;
                a.append(s);
            }
            return true;
        };

        if (name == u"getdate") {
            if (!want(0))
                return false;
            chunk = QStringLiteral("tsql_getdate()");
            return true;
        }
        if (name == u"isnull") {
            if (!want(2) || !emitArgs(0))
                return false;
            chunk = QStringLiteral("ifnull(%1, %2)").arg(a[0], a[1]);
            return true;
        }
        if (name == u"convert") {
            if (args.size() != 2 && args.size() != 3)
                return setError(QStringLiteral("函数 CONVERT 的参数个数不正确"));
            QString expr;
            if (!arg(args[1], expr))
                return false;
            // -1 tells tsql_convert that no style was given. CAST, which has none, passes the same
            // value.
            int style = -1;
            if (args.size() == 3) {
                const auto &r = args[2];
                if (r.second - r.first != 1 || t[r.first].kind != Tk::Number)
                    return setError(QStringLiteral("CONVERT 的格式号不正确"));
                // toInt() rejects numbers such as "120.5" or "1e2" that the tokenizer accepts, so
                // a style has to be a whole number.
                bool ok = false;
                style = t[r.first].text.toInt(&ok);
                if (!ok)
                    return setError(QStringLiteral("CONVERT 的格式号不正确"));
            }
            return convertTo(args[0].first, args[0].second, expr, style, chunk);
        }
        if (name == u"cast") {
            // Looks for the AS at the call's own depth. In "cast(cast(x as int) as varchar(5))"
            // the first AS is one level deeper and belongs to the inner call.
            int as = -1;
            int depth = 0;
            for (int k = open + 1; k < close; ++k) {
                if (t[k].kind == Tk::LParen)
                    ++depth;
                else if (t[k].kind == Tk::RParen)
                    --depth;
                else if (depth == 0 && t[k].kind == Tk::Ident && t[k].text.toLower() == u"as") {
                    as = k;
                    break;
                }
            }
            if (as < 0)
                return setError(QStringLiteral("CAST 缺少 AS"));
            QString expr;
            if (!arg({open + 1, as}, expr))
                return false;
            return convertTo(as + 1, close, expr, -1, chunk);
        }
        if (name == u"datediff" || name == u"dateadd") {
            QString unit;
            if (!want(3) || !unitArg(args[0], unit) || !emitArgs(1))
                return false;
            // "datediff(dd, a, b)" becomes tsql_datediff('day', a, b). All places are filled in
            // one arg() call, so a "%1" inside a translated argument is not replaced again.
            chunk = QStringLiteral("tsql_%1('%2', %3, %4)").arg(name, unit, a[0], a[1]);
            return true;
        }
        if (name == u"datepart") {
            QString unit;
            if (!want(2) || !unitArg(args[0], unit) || !emitArgs(1))
                return false;
            chunk = QStringLiteral("tsql_datepart('%1', %2)").arg(unit, a[0]);
            return true;
        }
        if (name == u"year" || name == u"month" || name == u"day") {
            if (!want(1) || !emitArgs(0))
                return false;
            // The three function names are also canonical part names, so "year(d)" becomes
            // tsql_datepart('year', d) without a lookup.
            chunk = QStringLiteral("tsql_datepart('%1', %2)").arg(name, a[0]);
            return true;
        }
        if (name == u"len") {
            if (!want(1) || !emitArgs(0))
                return false;
            // T-SQL's LEN does not count trailing spaces and SQLite's length() does, hence the
            // rtrim: 'ab  ' gives 2.
            chunk = QStringLiteral("length(rtrim(%1))").arg(a[0]);
            return true;
        }
        if (name == u"substring") {
            if (!want(3) || !emitArgs(0))
                return false;
            chunk = QStringLiteral("substr(%1, %2, %3)").arg(a[0], a[1], a[2]);
            return true;
        }
        if (name == u"charindex") {
            if (!want(2) || !emitArgs(0))
                return false;
            // The arguments change places: CHARINDEX takes the text to find first, instr() takes
            // it second. The three-argument form with a start position is refused by the count
            // above.
            chunk = QStringLiteral("instr(%1, %2)").arg(a[1], a[0]);
            return true;
        }
        // plain functions; count(*) keeps its star
        if (args.isEmpty())
            return setError(QStringLiteral("函数 %1 缺少参数").arg(t[i].text));
        // A lone star is caught before the arguments are translated, because the writer would pass
        // it on as a multiplication sign, and "sum(*)" would only fail in SQLite.
        if (args.size() == 1 && args[0].second - args[0].first == 1 && t[args[0].first].kind == Tk::Op
            && t[args[0].first].text == u"*") {
            if (name != u"count")
                return setError(QStringLiteral("函数 %1 的参数不正确").arg(t[i].text));
            chunk = QStringLiteral("count(*)");
            return true;
        }
        if (!emitArgs(0))
            return false;
        // Keywords inside an argument survive the translation, so "count(distinct x)" keeps its
        // DISTINCT.
        chunk = name + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
        return true;
    }

    // "<date> + n" and "<date> - n" add days, as the client's dialect does.
    void dateArithmetic(QString &chunk, bool dateLike, int &i, int e) const
    {
        // Leaves `chunk` and `i` as they are unless a date is followed by a sign and a plain
        // number. "getdate() - 7" becomes tsql_dateadd('day', -7, tsql_getdate()). SQLite itself
        // would turn the date text into a number and calculate with that.
        if (!dateLike || i >= e || t[i].kind != Tk::Op || (t[i].text != u"+" && t[i].text != u"-"))
            return;
        bool negative = t[i].text == u"-";
        int k = i + 1;
        if (k < e && t[k].kind == Tk::Op && (t[k].text == u"+" || t[k].text == u"-")) {
            // A second sign flips the first: "+ -7" subtracts 7 days, "- -7" adds them.
            negative = negative != (t[k].text == u"-");
            ++k;
        }
        if (k >= e || t[k].kind != Tk::Number)
            return;
        // In "d + 2 * 3" the 2 belongs to the product. Taking it as the number of days would leave
        // "* 3" applied to the date, so the text stays untouched.
        if (k + 1 < e && t[k + 1].kind == Tk::Op
            && (t[k + 1].text == u"*" || t[k + 1].text == u"/" || t[k + 1].text == u"%"))
            return;
        chunk = QStringLiteral("tsql_dateadd('day', %1%2, %3)")
                    .arg(negative ? QStringLiteral("-") : QString(), t[k].text, chunk);
        i = k + 1;
    }

    // After "from" or "join": known tables and subqueries, each with an
    // optional alias, separated by commas. Every item is checked here: the
    // text after a subquery's ")" is not left to the caller.
    bool tableRefs(int &i, int e, QString &out)
    {
        // `i` stands on "from" or "join" and ends on the first token after the list, which write()
        // then handles.
        ++i;
        for (;;) {
            QString scopedName;
            if (i < e && t[i].kind == Tk::LParen) {
                const int close = matchParen(i, e);
                if (close < 0)
                    return setError(QStringLiteral("SQL 片段中的括号不匹配"));
                if (close == i + 1 || t[i + 1].kind != Tk::Ident || t[i + 1].text.toLower() != u"select")
                    return setError(QStringLiteral("FROM 之后的括号中应为子查询"));
                // SQLite copies a derived table's expressions into every
                // use when it prepares the statement: nested ones multiply.
                if (++derivedDepth > kMaxDerivedNesting)
                    return setError(QStringLiteral("SQL 片段中的子查询表嵌套太深（最多 %1 层）").arg(kMaxDerivedNesting));
                appendChunk(out, QStringLiteral("("));
                // Starts at depth 1 because the parentheses are written here and not by write();
                // at depth 0 the "select" would be refused.
                if (!write(i + 1, close, out, 1))
                    return false;
                appendChunk(out, QStringLiteral(")"));
                // Only tables nested in one another count towards the limit. In "from (select ...)
                // a, (select ...) b" each one is at depth 1.
                --derivedDepth;
                i = close + 1;
            } else {
                if (i >= e || t[i].kind != Tk::Ident)
                    return setError(QStringLiteral("FROM 之后应为表名"));
                const QString table = t[i].text.toLower();
                if (!cat.tables.contains(table))
                    return setError(QStringLiteral("未知的表或视图：%1").arg(t[i].text));
                // Tables marked in either set are refused by name even though the catalog knows
                // them, so the user gets a different message from that for an unknown table.
                if (cat.rowScoped.contains(table) || cat.fragmentRefused.contains(table))
                    return setError(QStringLiteral("子查询中不允许使用：%1").arg(t[i].text));
                // A table with an entry in fragmentViews is read through that view instead; the
                // others are written under their lower-cased name.
                const QString view = cat.fragmentViews.value(table);
                appendChunk(out, view.isEmpty() ? table : view);
                ++i;
                // A schema prefix such as "dbo.orders" does not pass: "dbo" would have to be a
                // known table, and even then the dot is refused.
                if (i < e && t[i].kind == Tk::Dot)
                    return setError(QStringLiteral("表名不正确：%1").arg(table));
                if (i < e && t[i].kind == Tk::LParen)
                    return setError(QStringLiteral("FROM 之后不允许函数：%1").arg(table));
                scopedName = view.isEmpty() ? QString() : table;
            }
            // tableAlias() moves `i` only when it takes something, so an unchanged index means no
            // alias was given. If "orders" maps to the view "v_orders", "from orders where
            // orders.id = 1" becomes "from v_orders orders where orders.id = 1", and the qualified
            // column still resolves.
            const int beforeAlias = i;
            if (!tableAlias(i, e, out))
                return false;
            // a scoped view keeps the table's name when the fragment gives no alias
            if (!scopedName.isEmpty() && i == beforeAlias)
                appendChunk(out, scopedName);
            if (i < e && t[i].kind == Tk::Comma) {
                appendChunk(out, QStringLiteral(","));
                ++i;
                continue;
            }
            return true;
        }
    }

    bool tableAlias(int &i, int e, QString &out)
    {
        // An alias is optional, but after AS it is required. A keyword such as "where" is left for
        // the caller, so "from t where" has no alias and "from t as where" is an error. The AS
        // itself is not written.
        bool needed = false;
        if (i < e && t[i].kind == Tk::Ident && t[i].text.toLower() == u"as") {
            ++i;
            needed = true;
        }
        if (i < e && t[i].kind == Tk::Ident) {
            const QString alias = t[i].text.toLower();
            if (forbiddenWords().contains(alias))
                return setError(QStringLiteral("SQL 片段中不允许使用：%1").arg(t[i].text));
            if (!keywords().contains(alias)) {
                appendChunk(out, t[i].text);
                ++i;
                return true;
            }
        }
        return !needed || setError(QStringLiteral("表的别名不正确"));
    }

    bool likeClause(int &i, int e, QString &out)
    {
        ++i;
        // The pattern has to be known now, since its wildcards are rewritten here; a column or an
        // expression as a pattern could not be converted.
        if (i >= e || t[i].kind != Tk::String)
            return setError(QStringLiteral("LIKE 之后只允许字符串模式"));
        const QString pattern = t[i].text;
        ++i;
        QChar escape;
        if (i < e && t[i].kind == Tk::Ident && t[i].text.toLower() == u"escape") {
            // The fragment's own escape character is used up by the conversion and does not reach
            // the output. Without an ESCAPE it stays a null QChar, which likePatternToSqlite()
            // takes as none.
            if (i + 1 >= e || t[i + 1].kind != Tk::String || t[i + 1].text.size() != 1)
                return setError(QStringLiteral("LIKE 的转义字符不正确"));
            escape = t[i + 1].text.at(0);
            i += 2;
        }
        QString converted;
        QString err;
        if (!likePatternToSqlite(pattern, escape, &converted, &err))
            return setError(err);
        appendChunk(out, QStringLiteral("like"));
        appendChunk(out, quoteText(converted));
        // SQLite's LIKE has no escape character by default, so the backslashes put in by the
        // conversion need this clause to work.
        appendChunk(out, QStringLiteral("escape '\\'"));
        return true;
    }
};

// Common path of the three translate functions. `ok` is set at the very end, and a failure clears
// the text written so far, so a caller cannot pick up half a fragment.
Translation translate(QStringView text, const Catalog &catalog, Mode mode)
{
    Translation r;
    QList<Token> tokens;
    if (!tokenize(text, tokens, &r.error))
        return r;
    Writer w(tokens, catalog, mode);
    if (!w.checkParens() || !w.write(0, int(tokens.size()), r.sql)) {
        r.error = w.error;
        r.sql.clear();
        return r;
    }
    r.ok = true;
    return r;
}

// Splits at commas outside parentheses and gives at least one item, an empty one for an empty
// list; callers deal with empty input before. "a,,b" produces an empty item in the middle, which
// their shape checks refuse.
QList<QList<Token>> splitTopLevel(const QList<Token> &tokens)
{
    QList<QList<Token>> items;
    QList<Token> current;
    int depth = 0;
    for (const Token &tok : tokens) {
        if (tok.kind == Tk::LParen)
            ++depth;
        else if (tok.kind == Tk::RParen)
            --depth;
        if (tok.kind == Tk::Comma && depth == 0) {
            items.append(current);
            current.clear();
            continue;
        }
        current.append(tok);
    }
    items.append(current);
    return items;
}

// A name that can stand alone as a column or alias. Function names are not excluded, so a column
// called "year" or "count" is accepted.
bool identifierToken(const Token &tok)
{
    if (tok.kind != Tk::Ident)
        return false;
    const QString low = tok.text.toLower();
    return !forbiddenWords().contains(low) && !keywords().contains(low);
}

} // namespace

const QSet<QString> &translatedFunctions()
{
    // The functions that translated text can call, built once on first use. "like" is among them
    // because SQLite carries out the LIKE operator through a function of that name. A rewrite in
    // function() that uses another SQLite function must add its name here.
    static const QSet<QString> names = [] {
        QSet<QString> n = plainFunctions();
        for (const char *f : {"ifnull", "length", "rtrim", "substr", "instr", "like", "tsql_convert", "tsql_datediff",
                              "tsql_dateadd", "tsql_datepart", "tsql_getdate"})
            n.insert(QString::fromLatin1(f));
        return n;
    }();
    return names;
}

// Follows the tokenizer's rule for names: a letter or underscore first, digits only after it.
// Keywords are not looked at, so "select" passes here but not in identifierToken().
bool isPlainIdentifier(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!(isAsciiLetter(c) || c == '_' || (i > 0 && isAsciiDigit(c))))
            return false;
    }
    return true;
}

// The reverse of what the tokenizer does to a literal: it's becomes 'it''s'. Backslashes need no
// treatment, as SQLite gives them no meaning inside a string.
QString quoteText(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Converts T-SQL wildcards to a pattern for LIKE ... ESCAPE '\'. For example "50[%]_" becomes
// "50\%_": the bracketed percent sign is literal, the underscore still matches one character.
// `out` must not be null and is written only on success; `error` may be null.
bool likePatternToSqlite(const QString &pattern, QChar escape, QString *out, QString *error)
{
    QString r;
    // Adds a character that stands for itself. The backslash is escaped as well, since it is the
    // escape character of the result: "a\b" becomes "a\\b".
    auto literal = [&r](QChar c) {
        if (c == u'%' || c == u'_' || c == u'\\')
            r += QLatin1Char('\\');
        r += c;
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        // Tested before the bracket, so an escaped "[" is an ordinary character. With "!" as the
        // escape, "50!%" becomes "50\%".
        if (!escape.isNull() && c == escape) {
            if (i + 1 >= n)
                return fail(error, QStringLiteral("LIKE 模式以转义字符结尾"));
            literal(pattern[++i]);
            continue;
        }
        if (c == u'[') {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return fail(error, QStringLiteral("LIKE 模式中的 [ 没有对应的 ]"));
            const QString inside = pattern.mid(i + 1, close - i - 1);
            // Only a single character in brackets can be expressed with an escape. Sets and ranges
            // such as "[a-z]" or "[^0]", and the empty "[]", have no counterpart in SQLite's LIKE
            // and are refused.
            if (inside.size() != 1 || inside == u"^")
                return fail(error, QStringLiteral("不支持的 LIKE 模式：[%1]").arg(inside));
            literal(inside.at(0));
            i = close;
            continue;
        }
        if (c == u'%' || c == u'_')
            r += c;
        else
            literal(c);
    }
    *out = r;
    return true;
}

Translation translateCondition(QStringView text, const Catalog &catalog)
{
    // An empty condition means no restriction. "1=1" keeps the result usable where a condition is
    // required, for instance after WHERE or AND.
    if (text.trimmed().isEmpty()) {
        Translation r;
        r.ok = true;
        r.sql = QStringLiteral("1=1");
        return r;
    }
    return translate(text, catalog, Mode::Condition);
}

Translation translateSort(QStringView text, const Catalog &catalog)
{
    // An empty sort order is valid and gives empty text, so the caller has to leave out ORDER BY
    // in that case.
    if (text.trimmed().isEmpty()) {
        Translation r;
        r.ok = true;
        return r;
    }
    return translate(text, catalog, Mode::Sort);
}

Translation translateExpression(QStringView text, const Catalog &catalog)
{
    // Unlike a condition or a sort order, an expression has no neutral value to stand in for it,
    // so empty text is an error.
    if (text.trimmed().isEmpty()) {
        Translation r;
        r.error = QStringLiteral("表达式为空");
        return r;
    }
    return translate(text, catalog, Mode::Expression);
}

// Reads "top 10 a, b" as a limit of 10 and the columns a and b. Names are kept as written and not
// checked against any table here.
FieldList parseFieldList(QStringView text)
{
    FieldList r;
    QList<Token> tokens;
    if (!tokenize(text, tokens, &r.error))
        return r;
    int i = 0;
    if (!tokens.isEmpty() && tokens[0].kind == Tk::Ident && tokens[0].text.toLower() == u"top") {
        bool ok = false;
        // The comma operator stores the number before `ok` is read. "top 1.5" passes as a Number
        // token but fails in toInt().
        if (tokens.size() < 2 || tokens[1].kind != Tk::Number || (r.top = tokens[1].text.toInt(&ok), !ok)
            || r.top < 0) {
            r.error = QStringLiteral("字段列表中的 top 写法不正确");
            return r;
        }
        i = 2;
    }
    // Nothing left, or a single star, means all columns. "top 5" on its own is therefore the same
    // as "top 5 *".
    const QList<Token> rest = tokens.mid(i);
    if (rest.isEmpty() || (rest.size() == 1 && rest[0].kind == Tk::Op && rest[0].text == u"*")) {
        r.star = true;
        r.ok = true;
        return r;
    }
    for (const QList<Token> &item : splitTopLevel(rest)) {
        if (item.size() != 1 || !identifierToken(item[0])) {
            r.error = QStringLiteral("字段列表中只允许简单的列名");
            r.columns.clear();
            return r;
        }
        r.columns.append(item[0].text);
    }
    r.ok = true;
    return r;
}

// Accepts bare names only, without qualifiers or aliases. An empty list is an error, unlike in
// parseFieldList(). `columns` is assigned once the whole list has passed, so a failure leaves it
// unchanged.
bool parseColumnList(QStringView text, QStringList *columns, QString *error)
{
    QList<Token> tokens;
    if (!tokenize(text, tokens, error))
        return false;
    if (tokens.isEmpty())
        return fail(error, QStringLiteral("列名列表为空"));
    QStringList names;
    for (const QList<Token> &item : splitTopLevel(tokens)) {
        if (item.size() != 1 || !identifierToken(item[0]))
            return fail(error, QStringLiteral("列名列表中只允许简单的列名"));
        names.append(item[0].text);
    }
    *columns = names;
    return true;
}

// Turns a list of constants into SQL text ready to insert: "N'a', -1, null, getdate()" gives 'a',
// -1, NULL and tsql_getdate(). Empty input succeeds with no values, so a caller pairing values
// with columns has to compare the counts.
bool parseValueList(QStringView text, QStringList *values, QString *error)
{
    QList<Token> tokens;
    if (!tokenize(text, tokens, error))
        return false;
    QStringList out;
    if (tokens.isEmpty()) {
        *values = out;
        return true;
    }
    for (const QList<Token> &item : splitTopLevel(tokens)) {
        if (item.size() == 1 && item[0].kind == Tk::String) {
            out.append(quoteText(item[0].text));
        } else if (item.size() == 1 && item[0].kind == Tk::Number) {
            out.append(item[0].text);
        } else if (item.size() == 2 && item[0].kind == Tk::Op && (item[0].text == u"-" || item[0].text == u"+")
                   && item[1].kind == Tk::Number) {
            // The sign is a token of its own, which is why a signed number has two. A plus sign is
            // dropped, so "+5" becomes 5.
            out.append((item[0].text == u"-" ? QStringLiteral("-") : QString()) + item[1].text);
        } else if (item.size() == 1 && item[0].kind == Tk::Ident && item[0].text.toLower() == u"null") {
            out.append(QStringLiteral("NULL"));
        } else if (item.size() == 3 && item[0].kind == Tk::Ident && item[0].text.toLower() == u"getdate"
                   && item[1].kind == Tk::LParen && item[2].kind == Tk::RParen) {
            out.append(QStringLiteral("tsql_getdate()"));
        } else if (item.isEmpty()) {
            return fail(error, QStringLiteral("值列表中有空的值"));
        } else {
            return fail(error, QStringLiteral("值列表中只允许常量"));
        }
    }
    *values = out;
    return true;
}

bool parseSetList(QStringView text, const Catalog &catalog, QList<Assignment> *items, QString *error)
{
    QList<Token> tokens;
    if (!tokenize(text, tokens, error))
        return false;
    if (tokens.isEmpty())
        return fail(error, QStringLiteral("更新内容为空"));
    {
        // Checked once over the whole text, before it is split: the split relies on balanced
        // parentheses, and the writers of the single items below do not check again.
        Writer check(tokens, catalog, Mode::Expression);
        if (!check.checkParens())
            return fail(error, check.error);
    }
    QList<Assignment> out;
    const QList<QList<Token>> parts = splitTopLevel(tokens);
    for (const QList<Token> &item : parts) {
        // Only the first "=" separates name and value. A later one belongs to the expression, so
        // "a = b = c" assigns the comparison of b and c.
        if (item.size() < 3 || !identifierToken(item[0]) || item[1].kind != Tk::Op || item[1].text != u"=")
            return fail(error, QStringLiteral("更新内容的每一项应为 列名=值，列名只能是简单的列名"));
        Writer w(item, catalog, Mode::Expression);
        QString expr;
        // Starts at index 2, behind the name and the "=". "qty = qty + 1" gives the column qty and
        // the expression "qty + 1". Expression mode keeps subqueries out.
        if (!w.write(2, int(item.size()), expr))
            return fail(error, w.error);
        out.append({item[0].text, expr});
    }
    *items = out;
    return true;
}

// Accepts a table and an optional alias without AS: "orders o" passes, "orders as o" has three
// tokens and does not. The table comes back in lower case, the alias as written. Of the catalog
// only `tables` is consulted here; the view replacement and the refusals for fragments belong to
// tableRefs().
TableRef parseTableRef(QStringView text, const Catalog &catalog)
{
    TableRef r;
    QList<Token> tokens;
    if (!tokenize(text, tokens, &r.error))
        return r;
    if (tokens.isEmpty() || tokens.size() > 2 || tokens[0].kind != Tk::Ident
        || (tokens.size() == 2 && !identifierToken(tokens[1]))) {
        r.error = QStringLiteral("表名不正确：%1").arg(text.toString());
        return r;
    }
    r.table = tokens[0].text.toLower();
    if (!catalog.tables.contains(r.table)) {
        r.error = QStringLiteral("未知的表或视图：%1").arg(tokens[0].text);
        return r;
    }
    if (tokens.size() == 2)
        r.alias = tokens[1].text;
    r.ok = true;
    return r;
}

// Gets the plain search text out of the first LIKE that has a string pattern. The result is empty
// when there is no such LIKE or when the condition cannot be tokenized; nothing is reported in
// either case.
QString likeSearchText(QStringView condition)
{
    QList<Token> tokens;
    if (!tokenize(condition, tokens, nullptr))
        return QString();
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != Tk::Ident || tokens[i].text.toLower() != u"like" || tokens[i + 1].kind != Tk::String)
            continue;
        // Takes off the percent signs at both ends, then reduces brackets around one character to
        // that character. "name like '%50[%]%'" goes from "%50[%]%" to "50[%]" and ends as "50%".
        QString p = tokens[i + 1].text;
        while (p.startsWith(QLatin1Char('%')))
            p.remove(0, 1);
        while (p.endsWith(QLatin1Char('%')) && !p.endsWith(QLatin1String("[%]")))
            p.chop(1);
        QString text;
        for (qsizetype k = 0; k < p.size(); ++k) {
            if (p[k] == u'[' && k + 2 < p.size() && p[k + 2] == u']') {
                text += p[k + 1];
                k += 2;
            } else {
                text += p[k];
            }
        }
        return text;
    }
    return QString();
}

} // namespace devsql
