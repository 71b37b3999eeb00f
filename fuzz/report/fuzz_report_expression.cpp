// Expression text: parse, evaluate against a context with fields (numbers at
// the ends of the ranges among them), variables and an aggregate, and split
// as memo text.
#include "platform/report/report_expression.h"
#include "platform/report/report_format.h"

#include <QDate>
#include <QString>
#include <limits>

namespace {
// Resolves names for the evaluator: true with out filled means found, false means unknown.
// Evaluation can re-enter it, since aggregate() evaluates its argument against this same object.
class Ctx : public report::ExprContext {
public:
    bool field(const QString &alias, const QString &name, QVariant &out) override
    {
        if (alias.compare(u"ds", Qt::CaseInsensitive) != 0)
            return false;
        // data set values at the ends of the ranges, as a server may send them
        static const std::pair<const char16_t *, QVariant> values[] = {{u"d", QDate(2024, 2, 29)},
                                                                       {u"big", 1e20},
                                                                       {u"huge", 1e300},
                                                                       {u"min", -9223372036854775808.0},
                                                                       {u"tiny", 5e-324},
                                                                       {u"nan", std::numeric_limits<double>::quiet_NaN()},
                                                                       {u"inf", std::numeric_limits<double>::infinity()},
                                                                       {u"over", QStringLiteral("1e999")},
                                                                       {u"i64", qint64(std::numeric_limits<qint64>::min())}};
        // Unlike the alias, field names match by exact case: "big" gives 1e20, while "BIG" falls
        // through to the 12.5 below.
        for (const auto &[n, v] : values)
            if (name == QStringView(n)) {
                out = v;
                return true;
            }
        // Unlisted names under the alias still resolve, so expressions with arbitrary field names
        // go on to be evaluated.
        out = QVariant(12.5);
        return true;
    }
    bool variable(const QString &name, QVariant &out) override
    {
        // A prefix match, so "page", "Page#" and "PAGES" all give 2.0.
        if (name.startsWith(u"Page", Qt::CaseInsensitive)) {
            out = 2.0;
            return true;
        }
        return false;
    }
    bool aggregate(report::AggKind, const report::ExprNode *arg, const QString &, QVariant &out) override
    {
        if (!arg) {
            out = 3.0;
            return true;
        }
        if (++depth > 4)
            return false;
        // An aggregate nested in the argument comes back into aggregate() through this call, and
        // fields inside it resolve through field() above.
        const bool ok = report::evaluateNode(arg, *this, nullptr, out, nullptr);
        --depth;
        return ok;
    }
    int depth = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Ctx ctx;
    report::UserFunctions fns;
    // value(0) yields an invalid QVariant when the call has no arguments, where at(0) would be out
    // of range.
    fns[QStringLiteral("amttocn")] = [](const QVariantList &a) { return QVariant(report::toText(a.value(0))); };
    const report::Expression e = report::Expression::parse(text);
    QVariant v;
    QString err;
    // When the text does not parse, v stays an invalid QVariant and goes into formatPercent below
    // in that state.
    if (e.isValid())
        e.evaluate(ctx, &fns, v, &err);
    for (const auto &part : report::splitMemoText(text)) {
        if (!part.isExpr || !part.expr.isValid())
            continue;
        QVariant pv;
        if (part.expr.evaluate(ctx, &fns, pv, &err)) {
            // The input's first 16 characters serve as the display format too. Each value goes
            // through both kinds whatever its type, so a date meets the numeric format and a
            // number the date one.
            report::applyDisplayFormat(report::DisplayKind::Numeric, text.left(16), pv);
            report::applyDisplayFormat(report::DisplayKind::DateTime, text.left(16), pv);
        }
    }
    // Here the whole input is the format string, with the expression's result as first argument
    // and 1.5 as second.
    report::formatPercent(text, {v, 1.5});
    report::formatFloat(text, 1234.5);
    return 0;
}
