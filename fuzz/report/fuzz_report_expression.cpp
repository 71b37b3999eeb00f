// Expression text: parse, evaluate against a context with a field, variables
// and an aggregate, and split as memo text.
#include "platform/report/report_expression.h"
#include "platform/report/report_format.h"

#include <QString>

namespace {
class Ctx : public report::ExprContext {
public:
    bool field(const QString &alias, const QString &name, QVariant &out) override
    {
        if (alias.compare(u"ds", Qt::CaseInsensitive) != 0)
            return false;
        out = name == u"d" ? QVariant(QDate(2024, 2, 29)) : QVariant(12.5);
        return true;
    }
    bool variable(const QString &name, QVariant &out) override
    {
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
    fns[QStringLiteral("amttocn")] = [](const QVariantList &a) { return QVariant(report::toText(a.value(0))); };
    const report::Expression e = report::Expression::parse(text);
    QVariant v;
    QString err;
    if (e.isValid())
        e.evaluate(ctx, &fns, v, &err);
    for (const auto &part : report::splitMemoText(text)) {
        if (!part.isExpr || !part.expr.isValid())
            continue;
        QVariant pv;
        if (part.expr.evaluate(ctx, &fns, pv, &err)) {
            report::applyDisplayFormat(report::DisplayKind::Numeric, text.left(16), pv);
            report::applyDisplayFormat(report::DisplayKind::DateTime, text.left(16), pv);
        }
    }
    report::formatPercent(text, {v, 1.5});
    report::formatFloat(text, 1234.5);
    return 0;
}
