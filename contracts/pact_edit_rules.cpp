/*
 * Answers the editor's decisions from the arguments alone, with no stored state and no required
 * order of calls. Amounts arrive as optionals because a box may hold no readable number, and the
 * rate calculation passes both its inputs through the same clamp. The results are plain values, so
 * putting a lock, an amount or a focus target into effect is left to the caller.
 */
#include "contracts/pact_edit_rules.h"

#include "core/sql_text.h"

#include <QDateTime>

PactLockState PactApprovalLock(bool approvalOn, bool isNew, int passState, bool saveExitOnShow,
                               bool approvedEditRight)
{
    PactLockState s;
    s.saveExitEnabled = saveExitOnShow;
    if (!approvalOn)
        return s;
    // For a new contract the pass state is not looked at: only the state box is locked, and saving
    // still follows the rights.
    if (isNew) {
        s.stateEditable = false;
        return s;
    }
    switch (passState) {
    case 2:
        s.stateEditable = true;
        s.saveExitEnabled = saveExitOnShow && approvedEditRight;
        if (!approvedEditRight) {
            // nothing typed could be saved: the form only shows the contract
            s.stateEditable = false;
            s.readOnly = true;
            s.reason = QStringLiteral("该合同已审批通过，您没有【审批合同】的修改权限，只能查看，不能修改！");
        }
        break;
    case 1:
        s.stateEditable = false;
        s.saveExitEnabled = false;
        s.readOnly = true;
        s.reason = QStringLiteral("该合同已提交审批，审批完成前只能查看，不能修改！");
        break;
    default:
        s.stateEditable = false;
        break;
    }
    return s;
}

double PactClampAmount(std::optional<double> value)
{
    // The negated comparison also catches NaN, which a test for < 0 would let through.
    if (!value || !(*value >= 0))
        return 0;
    return *value;
}

std::optional<double> PactRateAmount(std::optional<double> amount, std::optional<double> rate)
{
    const double a = PactClampAmount(amount);
    const double r = PactClampAmount(rate);
    // An amount of 20000 at rate 5 gives 1000. A missing or negative rate was clamped to 0 and so
    // also ends here.
    if (r == 0)
        return std::nullopt;
    return a * r / 100;
}

QString PactTreeFilter(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral(" 1=1");
    // The text is cut before it is escaped, so the cut cannot split an escape sequence.
    const QString t = SqlLike(text.left(50));
    return QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or a.name like '%") + t
        + QStringLiteral("%' or a.namecode like '%") + t + QStringLiteral("%')");
}

PactEnterTarget PactLastFieldTarget(bool saveNewUsable, bool saveExitUsable)
{
    if (saveNewUsable)
        return PactEnterTarget::SaveNew;
    if (saveExitUsable)
        return PactEnterTarget::SaveExit;
    return PactEnterTarget::Cancel;
}

QString PactUpdateLogText(const QString &updateOp, const QString &updateTime)
{
    QString time = updateTime.trimmed();
    // The first 19 characters hold date and time, which drops fractions of a second. Text that
    // does not parse is shown trimmed but otherwise as it came.
    const QDateTime t = QDateTime::fromString(time.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (t.isValid())
        time = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return updateOp + QStringLiteral("最后更新于") + time;
}
