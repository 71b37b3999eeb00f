/*
 * Sends one request per target in the given order and sorts the outcomes into accepted keys and
 * numbered text lines.
 */
#include "masterdata/batch_walk.h"

#include "core/messages.h"

#include <exception>

BatchOutcome RunBatchUpdate(const std::vector<BatchTarget> &targets, const std::function<QString(qint64 key)> &send)
{
    BatchOutcome out;
    const auto line = [](int number, const QString &text) {
        return LangText(QStringLiteral("序号：")) + QString::number(number) + QStringLiteral("：") + LangText(text);
    };
    // The try encloses the whole loop, so a throw at row 3 leaves the later rows unsent; keys and
    // lines gathered before it are kept.
    try {
        for (const BatchTarget &t : targets) {
            if (!t.refusal.isEmpty()) {
                out.lines.append(line(t.number, t.refusal));
                continue;
            }
            const QString msg = send(t.key);
            if (msg.isEmpty())
                out.done.push_back(t.key);
            else
                out.lines.append(line(t.number, msg));
        }
    } catch (const std::exception &e) {
        out.lines.append(LangText(QStringLiteral("更新失败：")) + QString::fromUtf8(e.what()) + QStringLiteral("！"));
    }
    return out;
}

