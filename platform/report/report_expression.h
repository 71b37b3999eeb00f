#pragma once
// The small expression language of report templates: fields
// (<alias."field"> or alias."field"), variables, page variables, literals,
// arithmetic, comparison and logic, a fixed set of formatting and text
// functions, the caller's own functions and SUM/COUNT/AVG/MIN/MAX aggregates.
// Nothing else is evaluated: a name that is neither of these makes the whole
// expression fail, so template script can never run through it.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace report {

enum class AggKind { Sum, Count, Avg, Min, Max };

struct ExprNode;

// What an expression reads. Implemented by the renderer (and by tests).
class ExprContext {
public:
    virtual ~ExprContext() = default;
    // A field of a data source at its current row; false when unknown. The
    // names come in lower case (names in templates ignore case).
    virtual bool field(const QString &alias, const QString &name, QVariant &out) = 0;
    // A named value, in lower case: template variables and the page variables
    // page, totalpages, line (and their "#" forms); false when unknown.
    virtual bool variable(const QString &name, QVariant &out) = 0;
    // An aggregate of `arg` (null for COUNT) over the rows of a data band.
    virtual bool aggregate(AggKind kind, const ExprNode *arg, const QString &band, QVariant &out)
    {
        return false;
    }
};

using UserFunction = std::function<QVariant(const QVariantList &)>;
// Keys are lower case.
using UserFunctions = std::unordered_map<QString, UserFunction>;

class Expression {
public:
    Expression() = default;
    // Parses the text; on failure isValid() is false and error() says why.
    static Expression parse(const QString &text);
    bool isValid() const { return bool(m_root); }
    const QString &error() const { return m_error; }
    const QString &source() const { return m_source; }
    // Evaluates; false (with `error`) when a name is unknown or a function fails.
    bool evaluate(ExprContext &ctx, const UserFunctions *fns, QVariant &out, QString *error = nullptr) const;
    // Names the expression reads (lower case), for the renderer's bookkeeping.
    bool usesName(QStringView lowerName) const;
    bool hasAggregate() const;

private:
    std::shared_ptr<const ExprNode> m_root;
    QString m_source;
    QString m_error;
};

// Evaluates one node (for the context's aggregate over rows).
bool evaluateNode(const ExprNode *node, ExprContext &ctx, const UserFunctions *fns, QVariant &out, QString *error);

// A memo text split into literal runs and [expressions].
struct TextPart {
    QString literal;       // when expr is not valid
    Expression expr;
    bool isExpr = false;
};
std::vector<TextPart> splitMemoText(const QString &text);

// Value helpers shared with the renderer.
bool isNumber(const QVariant &v);
double toNumber(const QVariant &v, bool *ok = nullptr);
QString toText(const QVariant &v);

} // namespace report
