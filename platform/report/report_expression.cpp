/*
 * Turns report expression text into a tree and computes values from it. Lexer hands tokens one at
 * a time to Parser, a recursive descent parser whose tree of ExprNode is kept, unchanged from then
 * on, by Expression. Evaluation walks that tree with a short-lived Eval, which asks the caller's
 * ExprContext for fields, variables and aggregates and the user functions for names it does not
 * know itself. Failures travel back as null nodes or false, and the first message recorded is the
 * one reported. Memo text is cut into literal and bracketed parts, each bracketed part being
 * parsed the same way.
 */
#include "report_expression.h"

#include "report_format.h"
#include "platform/data/decimal.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace report {

// One struct serves every kind of node, and kind decides which members mean something. For
// <ds."Amt"> * 2 the root is a Binary named "*", whose args are a Field (alias "ds", name "amt")
// and a Literal 2.
struct ExprNode {
    enum Kind : quint8 { Literal, Field, Name, Call, Unary, Binary, Array };
    // Parser relies on this default: number and string nodes are made without setting a kind.
    Kind kind = Literal;
    QVariant value;          // Literal
    QString alias;           // Field
    QString name;            // Field name, Name/Call (lower case for Name/Call), operator
    QString original;        // Name/Call as written
    // Operands in source order: one for Unary, two for Binary, any number for Call and Array. Eval
    // indexes the operands of Unary and Binary without checking, so whoever builds a node must
    // supply them.
    std::vector<std::unique_ptr<ExprNode>> args;
};

namespace {

// A default token is End, which is what the lexer returns once the text is used up. In an Error
// token text holds the message, or is empty when there is no particular one.
struct Token {
    enum Type { End, Number, String, Ident, Op, Error } type = End;
    QString text;
    double number = 0;
    qsizetype pos = 0;
};

// Cuts the text into tokens on demand. It keeps a reference to the string, not a copy, so the
// string must outlive the lexer; Expression::parse() ensures this by keeping both within one call.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // The first character after any spaces selects the kind of token, and m_i is left just past
    // the token on success. After an error the position may not have moved, so the parser must
    // stop rather than read on.
    Token next()
    {
        skipSpace();
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        // A dot starts a number only when a digit follows: ".5" is a number, while the dot in
        // ds.amt stays an operator.
        if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            const qsizetype s = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.'))
                ++m_i;
            // The exponent is taken only if it has digits. "1e+5" is one number, but "2e" gives
            // the number 2 and leaves "e" to be read as a name.
            if (m_i < m_s.size() && (m_s[m_i] == u'e' || m_s[m_i] == u'E')) {
                qsizetype j = m_i + 1;
                if (j < m_s.size() && (m_s[j] == u'+' || m_s[j] == u'-'))
                    ++j;
                if (j < m_s.size() && m_s[j].isDigit()) {
                    m_i = j;
                    while (m_i < m_s.size() && m_s[m_i].isDigit())
                        ++m_i;
                }
            }
            bool ok = false;
            t.number = m_s.mid(s, m_i - s).toDouble(&ok);
            t.type = ok ? Token::Number : Token::Error;
            t.text = m_s.mid(s, m_i - s);
            return t;
        }
        if (c == u'\'' || c == u'#') {
            // Pascal strings: 'it''s' and #13#10 character codes, joined.
            QString out;
            while (m_i < m_s.size() && (m_s[m_i] == u'\'' || m_s[m_i] == u'#')) {
                if (m_s[m_i] == u'#') {
                    qsizetype j = m_i + 1;
                    while (j < m_s.size() && m_s[j].isDigit())
                        ++j;
                    // A '#' without digits is an error with no text of its own; advance() reports
                    // it as "bad text".
                    if (j == m_i + 1) {
                        t.type = Token::Error;
                        return t;
                    }
                    // A code past one UTF-16 unit is refused, never wrapped.
                    bool codeOk = false;
                    const uint code = m_s.mid(m_i + 1, j - m_i - 1).toUInt(&codeOk);
                    if (!codeOk || code > 0xFFFF) {
                        t.type = Token::Error;
                        t.text = QStringLiteral("character code out of range");
                        return t;
                    }
                    out += QChar(char16_t(code));
                    m_i = j;
                    continue;
                }
                ++m_i;
                for (;;) {
                    if (m_i >= m_s.size()) {
                        t.type = Token::Error;
                        t.text = QStringLiteral("unterminated string");
                        return t;
                    }
                    if (m_s[m_i] == u'\'') {
                        // The doubled quote must be tested before the closing one. After the
                        // opening quote, '' alone ends at once as an empty string, while ''''
                        // yields a single quote character.
                        if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\'') {
                            out += u'\'';
                            m_i += 2;
                            continue;
                        }
                        ++m_i;
                        break;
                    }
                    out += m_s[m_i++];
                }
            }
            t.type = Token::String;
            t.text = out;
            return t;
        }
        if (c == u'"') {
            const qsizetype e = m_s.indexOf(u'"', m_i + 1);
            if (e < 0) {
                t.type = Token::Error;
                return t;
            }
            t.type = Token::Op;     // quoted name, only valid after "alias."
            // The leading quote stays in the text to tell a quoted name from real operators.
            // fieldAfterAlias() looks for it and strips it.
            t.text = u'"' + m_s.mid(m_i + 1, e - m_i - 1);
            m_i = e + 1;
            return t;
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype s = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == u'_'))
                ++m_i;
            // Taken as part of the name here, because a '#' met on its own would start a character
            // code string.
            if (m_i < m_s.size() && m_s[m_i] == u'#')
                ++m_i;      // Page#, TotalPages#, Line#
            t.type = Token::Ident;
            t.text = m_s.mid(s, m_i - s);
            return t;
        }
        // Two-character operators go first, otherwise "<=" would come out as "<" and "=". The
        // price is that a name's closing '>' directly followed by '=' also arrives as ">=", which
        // factor() undoes.
        static const char16_t *two[] = {u"<>", u"<=", u">="};
        for (const char16_t *op : two)
            if (QStringView(m_s).mid(m_i, 2) == QStringView(op)) {
                t.type = Token::Op;
                t.text = QString::fromUtf16(op);
                m_i += 2;
                return t;
            }
        if (QStringLiteral("+-*/=<>(),.[]").contains(c)) {
            t.type = Token::Op;
            t.text = QString(c);
            ++m_i;
            return t;
        }
        t.type = Token::Error;
        t.text = QStringLiteral("unexpected character '%1'").arg(c);
        return t;
    }

    qsizetype pos() const { return m_i; }
    void setPos(qsizetype p) { m_i = p; }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    const QString &m_s;
    qsizetype m_i = 0;
};

using NodePtr = std::unique_ptr<ExprNode>;

// Each precedence level has a method: expr() for comparisons, simple() for + - or xor, term() for
// * / div mod and, factor() for operands. As in Pascal, "and" and "or" bind tighter than
// comparisons, so (a = 1) and (b = 2) needs its brackets. m_tok is the next token not yet
// consumed. A null node means failure, but a non-null one is no proof of success until m_error has
// been checked.
class Parser {
public:
    explicit Parser(const QString &s) : m_lex(s) { advance(); }

    // The whole text must be used: "1 2" parses 1 and then fails on the leftover 2. The tree is
    // also dropped when the lexer failed after a complete operand, since expr() still returns that
    // operand.
    NodePtr parseAll()
    {
        NodePtr n = expr();
        if (n && m_tok.type != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return m_error.isEmpty() ? std::move(n) : nullptr;
    }
    const QString &error() const { return m_error; }

private:
    // Only the first error is kept, because later ones are usually its consequences. An Error
    // token matches neither isOp() nor isWord(), so the operator loops end on it.
    void advance() { m_tok = m_lex.next(); if (m_tok.type == Token::Error && m_error.isEmpty()) m_error = m_tok.text.isEmpty() ? QStringLiteral("bad text") : m_tok.text; }
    bool isOp(QStringView op) const { return m_tok.type == Token::Op && m_tok.text == op; }
    // Word operators arrive as ordinary identifiers, hence the comparison without regard to case.
    bool isWord(QStringView w) const { return m_tok.type == Token::Ident && m_tok.text.compare(w, Qt::CaseInsensitive) == 0; }
    void fail(const QString &e) { if (m_error.isEmpty()) m_error = e; }

    NodePtr binary(QString op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Binary;
        n->name = std::move(op);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    // The loosest level, grouping from the left: a < b < c is (a < b) < c. After an operand '<'
    // means less-than; where an operand is due, factor() takes the same token as the start of a
    // bracketed name.
    NodePtr expr()
    {
        NodePtr a = simple();
        while (a && m_error.isEmpty()) {
            static const char16_t *rel[] = {u"=", u"<>", u"<", u">", u"<=", u">="};
            QString op;
            for (const char16_t *r : rel)
                if (isOp(r))
                    op = QString::fromUtf16(r);
            if (op.isEmpty())
                break;
            advance();
            NodePtr b = simple();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    // Grouping from the left matters for subtraction: 10 - 3 - 2 becomes (10 - 3) - 2 = 5.
    // Products are already complete when term() returns, so 1 + 2 * 3 is 7.
    NodePtr simple()
    {
        NodePtr a = term();
        while (a && m_error.isEmpty()) {
            QString op;
            if (isOp(u"+") || isOp(u"-"))
                op = m_tok.text;
            else if (isWord(u"or") || isWord(u"xor"))
                op = m_tok.text.toLower();
            else
                break;
            advance();
            NodePtr b = term();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    // Same scheme one level tighter: 7 div 2 * 2 is (7 div 2) * 2 = 6, not 7 div 4 = 1.
    NodePtr term()
    {
        NodePtr a = factor();
        while (a && m_error.isEmpty()) {
            QString op;
            if (isOp(u"*") || isOp(u"/"))
                op = m_tok.text;
            else if (isWord(u"div") || isWord(u"mod") || isWord(u"and"))
                op = m_tok.text.toLower();
            else
                break;
            advance();
            NodePtr b = factor();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    // Both the alias and the field name are lower-cased, so ExprContext::field() receives
    // lower-case names however the template spells them. The quoted form allows names with spaces
    // or other characters that an identifier cannot hold.
    NodePtr fieldAfterAlias(const QString &alias)
    {
        // current token is "."
        advance();
        if (m_tok.type == Token::Op && m_tok.text.startsWith(u'"')) {
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Field;
            n->alias = alias.toLower();
            n->name = m_tok.text.mid(1).toLower();
            advance();
            return n;
        }
        if (m_tok.type == Token::Ident) {
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Field;
            n->alias = alias.toLower();
            n->name = m_tok.text.toLower();
            advance();
            return n;
        }
        fail(QStringLiteral("field name expected after '%1.'").arg(alias));
        return nullptr;
    }

    // Reads one operand with its prefix operators. Prefixes bind tighter than any binary operator,
    // so not a = b means (not a) = b. Brackets, list items and call arguments start again at
    // expr().
    NodePtr factor()
    {
        if (!m_error.isEmpty())
            return nullptr;
        // Deep nesting ends the parse before it ends the stack.
        struct Depth {
            int &d;
            explicit Depth(int &x) : d(++x) {}
            // Lowering the count in the destructor covers every return below, so m_depth measures
            // calls open at the same time. Operands side by side do not add up, however many there
            // are.
            ~Depth() { --d; }
        } depth(m_depth);
        if (m_depth > 200) {
            fail(QStringLiteral("expression nested too deeply"));
            return nullptr;
        }
        if (m_tok.type == Token::Number) {
            auto n = std::make_unique<ExprNode>();
            n->value = m_tok.number;
            advance();
            return n;
        }
        if (m_tok.type == Token::String) {
            auto n = std::make_unique<ExprNode>();
            n->value = m_tok.text;
            advance();
            return n;
        }
        if (isOp(u"(")) {
            advance();
            NodePtr n = expr();
            // When expr() failed inside the brackets, its message is already recorded and fail()
            // leaves it in place.
            if (!isOp(u")")) {
                fail(QStringLiteral("')' expected"));
                return nullptr;
            }
            advance();
            return n;
        }
        if (isOp(u"[")) {
            // [a, b]: the argument list of Format
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Array;
            // The test at the top lets "[]" through as an empty list.
            while (!isOp(u"]")) {
                NodePtr e = expr();
                if (!e)
                    return nullptr;
                n->args.push_back(std::move(e));
                if (isOp(u","))
                    advance();
                else if (!isOp(u"]")) {
                    fail(QStringLiteral("']' expected"));
                    return nullptr;
                }
            }
            advance();
            return n;
        }
        if (isOp(u"-") || isOp(u"+") || isWord(u"not")) {
            // Saved before advance(), which replaces m_tok.
            const QString op = m_tok.text.toLower();
            advance();
            NodePtr a = factor();
            if (!a)
                return nullptr;
            // A leading plus leaves no node in the tree, so the operand is passed on without a
            // check that it is a number.
            if (op == u"+")
                return a;
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Unary;
            n->name = op;
            n->args.push_back(std::move(a));
            return n;
        }
        if (isOp(u"<")) {
            // <alias."field"> or <Variable>
            advance();
            if (m_tok.type != Token::Ident) {
                fail(QStringLiteral("name expected after '<'"));
                return nullptr;
            }
            const QString name = m_tok.text;
            advance();
            NodePtr n;
            if (isOp(u".")) {
                n = fieldAfterAlias(name);
            } else {
                n = std::make_unique<ExprNode>();
                n->kind = ExprNode::Name;
                n->original = name;
                n->name = name.toLower();
            }
            if (!n)
                return nullptr;
            // Only the glued form needs this. In <a>>=5 the lexer finds '>' and then ">=", and
            // <a><>5 gives '>' and then "<>".
            if (isOp(u">=")) {
                // <ds."amt">=5: the closing '>' and the '=' ran together
                m_tok.text = QStringLiteral("=");
                return n;
            }
            if (!isOp(u">")) {
                fail(QStringLiteral("'>' expected"));
                return nullptr;
            }
            advance();
            return n;
        }
        // What follows the identifier decides its meaning: a dot makes a field, '(' a call,
        // anything else a plain name. The spelling as written is kept for messages and for band
        // names.
        if (m_tok.type == Token::Ident) {
            const QString name = m_tok.text;
            advance();
            if (isOp(u"."))
                return fieldAfterAlias(name);
            auto n = std::make_unique<ExprNode>();
            n->original = name;
            n->name = name.toLower();
            // Checked before the call and name cases, so a bare true or false does not reach the
            // context as a variable.
            if (n->name == u"true" || n->name == u"false") {
                n->kind = ExprNode::Literal;
                n->value = n->name == u"true";
                return n;
            }
            if (isOp(u"(")) {
                n->kind = ExprNode::Call;
                advance();
                while (!isOp(u")")) {
                    NodePtr e = expr();
                    if (!e)
                        return nullptr;
                    n->args.push_back(std::move(e));
                    if (isOp(u","))
                        advance();
                    else if (!isOp(u")")) {
                        fail(QStringLiteral("')' expected"));
                        return nullptr;
                    }
                }
                advance();
                return n;
            }
            n->kind = ExprNode::Name;
            return n;
        }
        if (m_tok.type == Token::End)
            fail(QStringLiteral("unexpected end"));
        else
            fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return nullptr;
    }

    Lexer m_lex;
    Token m_tok;
    QString m_error;
    int m_depth = 0;
};

// Searches the whole tree for a name used as a variable or as a function. Field names do not
// count, and the name passed in must already be lower case.
bool usesNameIn(const ExprNode *n, QStringView lower)
{
    if ((n->kind == ExprNode::Name || n->kind == ExprNode::Call) && n->name == lower)
        return true;
    for (const auto &a : n->args)
        if (usesNameIn(a.get(), lower))
            return true;
    return false;
}

// Recognises aggregates by name alone. The list must match the table in Eval::call(), or an
// aggregate would be evaluated without being announced here.
bool hasAggIn(const ExprNode *n)
{
    if (n->kind == ExprNode::Call
        && (n->name == u"sum" || n->name == u"count" || n->name == u"avg" || n->name == u"min" || n->name == u"max"))
        return true;
    for (const auto &a : n->args)
        if (hasAggIn(a.get()))
            return true;
    return false;
}

// A bare QTime does not count as a date, so it takes no part in date comparison or in adding days.
bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Text is true only when it reads "true" in any case, so the text '1' is false while the number 1
// is true. A value with no content is false.
bool truthy(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return toNumber(v) != 0;
    const QString s = v.toString();
    return s.compare(u"true", Qt::CaseInsensitive) == 0;
}

// Only the sign of the result has meaning. Dates compare as moments and numbers or booleans as
// doubles; everything else falls back to text. So 10 against '9' is greater as a number, while
// '10' against '9' is less, because two texts compare character by character, upper and lower case
// being distinct.
int compareValues(const QVariant &a, const QVariant &b)
{
    bool oka = false, okb = false;
    if (isDateLike(a) && isDateLike(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if ((isNumber(a) || a.typeId() == QMetaType::Bool) && (isNumber(b) || b.typeId() == QMetaType::Bool)) {
        const double x = toNumber(a, &oka), y = toNumber(b, &okb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumber(a) || isNumber(b)) {
        // A number against numeric text compares as numbers.
        const double x = toNumber(a, &oka), y = toNumber(b, &okb);
        if (oka && okb)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return toText(a).compare(toText(b));
}

// Arithmetic results leave as double, even when the operands were integers or Decimal.
QVariant numberResult(double d)
{
    return QVariant(d);
}

// The state of a single evaluation. run() dispatches on the node kind and the other methods call
// back into it for operands. A false return means failure, after which out must not be used; fns
// and error may both be null.
struct Eval {
    ExprContext &ctx;
    const UserFunctions *fns;
    QString *error;

    // Returns false so that callers can write "return fail(...)". Only an empty error string is
    // filled: the innermost message survives, and so does any text the caller left in it.
    bool fail(const QString &e)
    {
        if (error && error->isEmpty())
            *error = e;
        return false;
    }

    bool num(const ExprNode *n, double &out)
    {
        QVariant v;
        if (!run(n, v))
            return false;
        bool ok = false;
        out = toNumber(v, &ok);
        if (!ok && !v.isNull() && !toText(v).isEmpty())
            return fail(QStringLiteral("not a number: %1").arg(toText(v)));
        return true;
    }

    bool text(const ExprNode *n, QString &out)
    {
        QVariant v;
        if (!run(n, v))
            return false;
        out = toText(v);
        return true;
    }

    bool binary(const ExprNode *n, QVariant &out)
    {
        const QString &op = n->name;
        // Handled before both operands are evaluated, because the right one may have to be
        // skipped. With a = 0, (a <> 0) and (10 / a > 1) is false and the division does not run.
        if (op == u"and" || op == u"or") {
            QVariant a;
            if (!run(n->args[0].get(), a))
                return false;
            const bool ta = truthy(a);
            if (op == u"and" && !ta) {
                out = false;
                return true;
            }
            if (op == u"or" && ta) {
                out = true;
                return true;
            }
            QVariant b;
            if (!run(n->args[1].get(), b))
                return false;
            out = truthy(b);
            return true;
        }
        QVariant a, b;
        if (!run(n->args[0].get(), a) || !run(n->args[1].get(), b))
            return false;
        if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=") {
            const int c = compareValues(a, b);
            if (op == u"=") out = c == 0;
            else if (op == u"<>") out = c != 0;
            else if (op == u"<") out = c < 0;
            else if (op == u">") out = c > 0;
            else if (op == u"<=") out = c <= 0;
            else out = c >= 0;
            return true;
        }
        if (op == u"xor") {
            out = truthy(a) != truthy(b);
            return true;
        }
        // Plus has three meanings, tried in this order: days added to a date on the left, a sum of
        // numbers, and joining as text.
        if (op == u"+") {
            if (isDateLike(a) && isNumber(b)) {
                // Days as seconds; a count past any date is an error, never a wrapped one.
                const double secs = std::round(toNumber(b) * 86400);
                // The bound keeps the conversion to qint64 defined. NaN fails the comparison as
                // well and so ends up as an invalid date. Adding 1.5 to a date moves it by 129600
                // seconds, and the result is a QDateTime even if the operand was a QDate.
                const QDateTime dt = std::fabs(secs) < 9.0e15 ? a.toDateTime().addSecs(qint64(secs)) : QDateTime();
                if (!dt.isValid())
                    return fail(QStringLiteral("date out of range"));
                out = dt;
                return true;
            }
            const bool an = isNumber(a) || a.isNull(), bn = isNumber(b) || b.isNull();
            // A null next to a number counts as 0. Two nulls, or text on either side, are joined,
            // so '5' + 3 does not add.
            if (an && bn && !(a.isNull() && b.isNull())) {
                out = numberResult(toNumber(a) + toNumber(b));
                return true;
            }
            out = toText(a) + toText(b);
            return true;
        }
        bool oka = false, okb = false;
        // The comma expression sets the flag and yields 0 in one initialiser. Unlike with plus,
        // numeric text is converted here: '5' * 2 is 10.
        const double x = a.isNull() ? (oka = true, 0.0) : toNumber(a, &oka);
        const double y = b.isNull() ? (okb = true, 0.0) : toNumber(b, &okb);
        if (!oka || !okb)
            return fail(QStringLiteral("'%1' needs numbers").arg(op));
        if (op == u"-") {
            out = numberResult(x - y);
        } else if (op == u"*") {
            out = numberResult(x * y);
        } else if (op == u"/") {
            // Reported as a failure, so that no infinity reaches the report.
            if (y == 0)
                return fail(QStringLiteral("division by zero"));
            out = numberResult(x / y);
        } else if (op == u"div" || op == u"mod") {
            // Operators on 64-bit whole numbers: past that range (or nan) there
            // is no such number to divide.
            const double tx = std::trunc(x), ty = std::trunc(y);
            constexpr double kTwo63 = 9223372036854775808.0;
            // 2^63 is exact as a double but 2^63 - 1 is not, which is why the upper bound is
            // tested with '<'. The negated form also refuses NaN, for which each of the
            // comparisons is false.
            if (!(tx >= -kTwo63 && tx < kTwo63 && ty >= -kTwo63 && ty < kTwo63))
                return fail(QStringLiteral("'%1' needs whole numbers within the 64-bit range").arg(op));
            const auto ix = qint64(tx), iy = qint64(ty);
            // Tested after truncation, so a divisor of 0.5 is also a division by zero.
            if (iy == 0)
                return fail(QStringLiteral("division by zero"));
            if (iy == -1) // -2^63 div -1 is 2^63, past qint64 but exact as a double
                out = numberResult(op == u"mod" ? 0.0 : -tx + 0.0);
            else
                out = numberResult(double(op == u"div" ? ix / iy : ix % iy));
        } else {
            return fail(QStringLiteral("unknown operator %1").arg(op));
        }
        return true;
    }

    // Evaluates from left to right and stops at the first failure. An Array argument stays a
    // single entry holding a nested list, so positions in out match those in n->args.
    bool args(const ExprNode *n, QVariantList &out)
    {
        out.reserve(int(n->args.size()));
        for (const auto &a : n->args) {
            QVariant v;
            if (!run(a.get(), v))
                return false;
            out << v;
        }
        return true;
    }

    // Aggregates and iif come first because they must see their arguments unevaluated. For the
    // rest the arguments are evaluated once, up front. User functions are looked up last, so they
    // cannot replace a built-in of the same name.
    bool call(const ExprNode *n, QVariant &out)
    {
        const QString &f = n->name;
        const auto argc = n->args.size();
        // Both limits are inclusive. It has to pass before a[...] is indexed, since the list holds
        // only the arguments actually written.
        auto need = [&](size_t lo, size_t hi) {
            if (argc < lo || argc > hi)
                return fail(QStringLiteral("%1: wrong number of arguments").arg(n->original));
            return true;
        };
        // Aggregates: SUM(expr, Band[, flags]), COUNT(Band[, flags]).
        static const std::pair<const char16_t *, AggKind> aggs[] = {
            {u"sum", AggKind::Sum}, {u"count", AggKind::Count}, {u"avg", AggKind::Avg},
            {u"min", AggKind::Min}, {u"max", AggKind::Max}};
        for (const auto &[name, kind] : aggs) {
            if (f != QStringView(name))
                continue;
            const ExprNode *arg = nullptr;
            QString band;
            // Position of the band argument: SUM(<ds."amt">, Band1) has it at 1, COUNT(Band1) at
            // 0. Without one, the context gets an empty band name.
            size_t bandAt = 1;
            if (kind == AggKind::Count) {
                bandAt = 0;
            } else {
                if (argc < 1)
                    return fail(QStringLiteral("%1: no argument").arg(n->original));
                // Passed on as a tree, not a value, so the context can evaluate it through
                // evaluateNode(). For COUNT it stays null.
                arg = n->args[0].get();
            }
            if (argc > bandAt) {
                const ExprNode *b = n->args[bandAt].get();
                // The band is read from the node's spelling and is not evaluated, so it has to be
                // a plain name rather than a text or a computed value.
                if (b->kind != ExprNode::Name)
                    return fail(QStringLiteral("%1: band name expected").arg(n->original));
                band = b->original;
            }
            if (!ctx.aggregate(kind, arg, band, out))
                return fail(QStringLiteral("%1: no rows for band '%2'").arg(n->original, band));
            return true;
        }
        if (f == u"iif") {
            if (!need(3, 3))
                return false;
            QVariant c;
            if (!run(n->args[0].get(), c))
                return false;
            // Only the chosen branch runs: iif(x = 0, 0, 10 / x) does not fail when x is 0.
            return run(n->args[truthy(c) ? 1 : 2].get(), out);
        }
        QVariantList a;
        // An argument that fails is reported before a wrong argument count, which each function
        // checks afterwards.
        if (!args(n, a))
            return false;
        if (f == u"formatfloat") {
            if (!need(2, 2))
                return false;
            bool ok = false;
            const double x = toNumber(a[1], &ok);
            // Text that is not a number passes through unchanged, while a null is formatted as 0.
            out = ok || a[1].isNull() ? formatFloat(toText(a[0]), x) : toText(a[1]);
        } else if (f == u"formatdatetime") {
            if (!need(2, 2))
                return false;
            QDateTime dt = a[1].toDateTime();
            // Text is parsed with a fixed pattern. The first 19 characters cover a date and time
            // to the second, so fractions or a zone after them are ignored, and 'T' is accepted as
            // the separator.
            if (a[1].typeId() == QMetaType::QString)
                dt = QDateTime::fromString(a[1].toString().left(19).replace(u'T', u' '), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // Second attempt for text holding just a date, taken as midnight. If this fails too,
            // the result is empty text and not an error.
            if (!dt.isValid() && a[1].typeId() == QMetaType::QString)
                dt = QDateTime(QDate::fromString(a[1].toString().left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            out = dt.isValid() ? formatDateTime(toText(a[0]), dt) : QString();
        } else if (f == u"format") {
            if (!need(1, 2))
                return false;
            QVariantList list;
            // The written form decides, not the value: a bare argument is wrapped, so format('%s',
            // x) equals format('%s', [x]).
            if (argc == 2)
                list = n->args[1]->kind == ExprNode::Array ? a[1].toList() : QVariantList{a[1]};
            out = formatPercent(toText(a[0]), list);
        } else if (f == u"copy") {
            if (!need(2, 3))
                return false;
            const QString s = toText(a[0]);
            const double start = std::trunc(toNumber(a[1]));
            const double count = argc == 3 ? std::trunc(toNumber(a[2])) : double(s.size());
            // NaN would pass through std::clamp and make the conversion to an integer undefined.
            if (std::isnan(start) || std::isnan(count))
                return fail(QStringLiteral("%1: not a number").arg(n->original));
            // Bounded as doubles first: a start or count past int's range
            // is simply past the text's end.
            const auto from = qsizetype(std::clamp(start, 1.0, double(s.size()) + 1));
            // Positions count from 1: copy('abcdef', 3, 2) clamps to 3 and takes mid(2, 2), "cd".
            // A start of 99 becomes 7, one past the end, and gives empty text; a start below 1
            // becomes 1 with the count unchanged.
            out = s.mid(from - 1, qsizetype(std::clamp(count, 0.0, double(s.size()))));
        } else if (f == u"trim") {
            if (!need(1, 1)) return false;
            out = toText(a[0]).trimmed();
        } else if (f == u"length") {
            if (!need(1, 1)) return false;
            // Counts UTF-16 units, and goes out as a double like number literals do.
            out = double(toText(a[0]).size());
        } else if (f == u"uppercase") {
            if (!need(1, 1)) return false;
            out = toText(a[0]).toUpper();
        } else if (f == u"lowercase") {
            if (!need(1, 1)) return false;
            out = toText(a[0]).toLower();
        } else if (f == u"pos") {
            if (!need(2, 2)) return false;
            // The sought text comes first. indexOf() gives -1 when nothing is found, so the result
            // is then 0: pos('c', 'abc') is 3 and pos('x', 'abc') is 0.
            out = double(toText(a[1]).indexOf(toText(a[0])) + 1);
        } else if (f == u"inttostr" || f == u"floattostr" || f == u"vartostr" || f == u"datetostr") {
            if (!need(1, 1)) return false;
            // A whole double with all its digits (1e20 in full), not as "1e+20".
            const double x = a[0].toDouble();
            const bool whole = a[0].typeId() == QMetaType::Double && std::isfinite(x) && x == std::trunc(x);
            // Only inttostr with a whole double takes the long form. Fractions are not rounded:
            // like other types, they go through toText().
            out = f == u"inttostr" && whole ? wholeNumberText(x) : toText(a[0]);
        } else if (f == u"strtoint" || f == u"strtofloat") {
            if (!need(1, 1)) return false;
            bool ok = false;
            const double x = toNumber(a[0], &ok);
            // Unreadable text, empty text included, is an error here, whereas round, trunc and
            // their neighbours below treat it as 0.
            if (!ok)
                return fail(QStringLiteral("not a number: %1").arg(toText(a[0])));
            out = f == u"strtoint" ? std::trunc(x) : x;
        } else if (f == u"round" || f == u"trunc" || f == u"int" || f == u"abs" || f == u"frac") {
            if (!need(1, 1)) return false;
            const double x = toNumber(a[0]);
            // round takes halves away from zero (2.5 to 3, -2.5 to -3). trunc and int both cut
            // toward zero, and frac keeps the sign: frac(-1.25) is -0.25.
            out = f == u"round" ? std::round(x) : f == u"abs" ? std::fabs(x) : f == u"frac" ? x - std::trunc(x) : std::trunc(x);
        } else if (fns) {
            // The name is already lower case, so keys in the map must be lower case to be found.
            const auto it = fns->find(f);
            if (it == fns->end())
                return fail(QStringLiteral("unknown function %1").arg(n->original));
            // The function receives the arguments however many there are and has no way to report
            // failure; what it returns is the result.
            out = it->second(a);
        } else {
            return fail(QStringLiteral("unknown function %1").arg(n->original));
        }
        return true;
    }

    bool name(const ExprNode *n, QVariant &out)
    {
        // The context is asked first, so a variable called date or now takes precedence over the
        // built-in.
        if (ctx.variable(n->name, out))
            return true;
        const QString &f = n->name;
        if (f == u"date") {
            out = QDate::currentDate();
        } else if (f == u"time") {
            out = QTime::currentTime();
        } else if (f == u"now") {
            out = QDateTime::currentDateTime();
        } else if (fns && fns->count(f)) {
            // A user function written without brackets is called with no arguments.
            out = fns->at(f)({});
        } else {
            return fail(QStringLiteral("unknown name %1").arg(n->original));
        }
        return true;
    }

    // The single entry for evaluating any node; all recursion passes through it.
    bool run(const ExprNode *n, QVariant &out)
    {
        switch (n->kind) {
        case ExprNode::Literal:
            out = n->value;
            return true;
        case ExprNode::Field:
            if (!ctx.field(n->alias, n->name, out))
                return fail(QStringLiteral("unknown field %1.\"%2\"").arg(n->alias, n->name));
            return true;
        case ExprNode::Name:
            return name(n, out);
        case ExprNode::Call:
            return call(n, out);
        case ExprNode::Array: {
            QVariantList l;
            if (!args(n, l))
                return false;
            out = l;
            return true;
        }
        case ExprNode::Unary: {
            QVariant v;
            if (!run(n->args[0].get(), v))
                return false;
            if (n->name == u"not") {
                out = !truthy(v);
                return true;
            }
            // The parser makes Unary nodes only for "not" and "-", so this is the minus.
            bool ok = false;
            const double x = toNumber(v, &ok);
            if (!ok)
                return fail(QStringLiteral("'-' needs a number"));
            out = -x;
            return true;
        }
        case ExprNode::Binary:
            return binary(n, out);
        }
        return false;
    }
};

} // namespace

// Does not signal failure itself: the returned Expression then has no root, keeps its message in
// m_error, and hands it out when evaluate() is called.
Expression Expression::parse(const QString &text)
{
    Expression e;
    e.m_source = text;
    Parser p(text);
    NodePtr root = p.parseAll();
    if (!root) {
        e.m_error = p.error().isEmpty() ? QStringLiteral("empty expression") : p.error();
        return e;
    }
    // Copies of the Expression share this one constant tree. The shared pointer records how to
    // delete the node here, where ExprNode is complete, so code that cannot see the struct can
    // still destroy an Expression.
    e.m_root = std::shared_ptr<const ExprNode>(root.release());
    return e;
}

// For text that did not parse, the stored message overwrites *error. Otherwise the string should
// come in empty, because evaluation fills only an empty one.
bool Expression::evaluate(ExprContext &ctx, const UserFunctions *fns, QVariant &out, QString *error) const
{
    if (!m_root) {
        if (error)
            *error = m_error;
        return false;
    }
    return evaluateNode(m_root.get(), ctx, fns, out, error);
}

// The name must be given in lower case. An expression that failed to parse uses no names.
bool Expression::usesName(QStringView lowerName) const
{
    return m_root && usesNameIn(m_root.get(), lowerName);
}

bool Expression::hasAggregate() const
{
    return m_root && hasAggIn(m_root.get());
}

// Evaluates any part of a tree, such as the argument handed to ExprContext::aggregate(). The node
// must not be null, so the null argument of COUNT must not be passed here.
bool evaluateNode(const ExprNode *node, ExprContext &ctx, const UserFunctions *fns, QVariant &out, QString *error)
{
    Eval ev{ctx, fns, error};
    return ev.run(node, out);
}

// Splits into parts in text order: "Total: [x] pcs" gives the literal "Total: ", the expression x
// and the literal " pcs". A bracketed part that does not parse is still returned as an expression,
// carrying its error.
std::vector<TextPart> splitMemoText(const QString &text)
{
    std::vector<TextPart> parts;
    QString lit;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'[') {
            lit += text[i++];
            continue;
        }
        // Find the matching ']' (nested brackets and quoted text skipped).
        int depth = 0;
        qsizetype j = i;
        bool inQuote = false;
        // Starts on the '[' itself, so the depth becomes 1 in the first round. In [Format('%s]',
        // [x])] the quoted ']' is skipped and the inner pair returns the depth to 1, leaving the
        // last ']' to match. A doubled quote closes and reopens the quoted state, which comes to
        // the same.
        for (; j < n; ++j) {
            const QChar c = text[j];
            if (inQuote) {
                if (c == u'\'')
                    inQuote = false;
                continue;
            }
            if (c == u'\'')
                inQuote = true;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
        }
        // Without a matching ']' everything from the '[' on stays literal text.
        if (j >= n) {
            lit += text.mid(i);
            break;
        }
        // Skipping empty text means that adjacent expressions such as [a][b] have no blank part
        // between them.
        if (!lit.isEmpty()) {
            parts.push_back({lit, {}, false});
            lit.clear();
        }
        TextPart p;
        p.isExpr = true;
        // Keeps the source with its brackets, while the parser gets only what lies between them.
        p.literal = text.mid(i, j - i + 1);
        p.expr = Expression::parse(text.mid(i + 1, j - i - 1));
        parts.push_back(std::move(p));
        i = j + 1;
    }
    if (!lit.isEmpty())
        parts.push_back({lit, {}, false});
    return parts;
}

// Judges by the stored type alone: booleans and text made of digits are not numbers. Decimal is a
// registered type without a built-in constant, so it cannot be a case of the switch.
bool isNumber(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Decimal>())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Invalid values give 0 and booleans 0 or 1, with ok set to true. Other types are read through
// their text, trimmed and with a dot as the decimal sign; if that fails, ok is false and the
// result is 0. Callers that pass no ok therefore take unreadable text as 0.
double toNumber(const QVariant &v, bool *ok)
{
    if (ok)
        *ok = true;
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toDouble();
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.isNull() || !v.isValid()) {
        return 0;
    }
    bool k = false;
    const double d = v.toString().trimmed().toDouble(&k);
    if (ok)
        *ok = k;
    return k ? d : 0;
}

// Comparison, joining and error messages all take their text from here, so a value reads the same
// in each.
QString toText(const QVariant &v)
{
    return plainText(v);
}

} // namespace report
