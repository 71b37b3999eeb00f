// Feeds arbitrary bytes to the HTTP answer reader the transfer uses, handed
// out in pieces as a socket would. Input: one byte choosing the body limit,
// one byte seeding the piece sizes (its top bit asks for a HEAD answer), then
// the answer. The reader must keep within the limit whatever the framing
// says, give a reason when it fails, and read the same answer however the
// bytes are split.
#include "platform/net/http_answer_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Outcome {
    bool ok = false;
    HttpAnswer::Answer answer;
    QString error;
    qint64 most = 0; // the largest body size progress reported
};

Outcome readAll(const QByteArray &bytes, qint64 limit, const QByteArray &verb, uint32_t seed)
{
    qsizetype at = 0;
    uint32_t state = seed;
    auto source = [&](QByteArray &buf) {
        if (at >= bytes.size())
            return HttpAnswer::Fail::Closed;
        qsizetype n = bytes.size() - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            n = qMin<qsizetype>(n, 1 + qsizetype((state >> 16) % 97));
        }
        buf.append(bytes.constData() + at, n);
        at += n;
        return HttpAnswer::Fail::None;
    };
    Outcome out;
    HttpAnswer::Reader reader(source, limit, [&](qint64 got, qint64) { out.most = qMax(out.most, got); });
    out.ok = reader.read(verb, out.answer);
    out.error = reader.error();
    if (out.ok != (reader.fail() == HttpAnswer::Fail::None))
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // 0: no limit; otherwise a small one, so that framing past it is common
    const qint64 limit = data[0] == 0 ? 0 : qint64(data[0]) * 16;
    const QByteArray verb = (data[1] & 0x80) ? QByteArrayLiteral("HEAD") : QByteArrayLiteral("GET");
    const uint32_t seed = data[1] & 0x7F;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const Outcome pieces = readAll(bytes, limit, verb, seed | 1u);
    if (limit > 0 && (pieces.most > limit || pieces.answer.body.size() > limit))
        std::abort();
    if (pieces.ok) {
        if (!pieces.error.isEmpty() || pieces.answer.status < 200 || pieces.answer.status > 999)
            std::abort();
    } else if (pieces.error.isEmpty()) {
        std::abort();
    }

    // A head line is refused once 64 KB wait for its end, which depends on
    // how the bytes arrive; below that the split must not matter.
    if (bytes.size() <= 64 * 1024) {
        const Outcome whole = readAll(bytes, limit, verb, 0);
        if (whole.ok != pieces.ok || whole.error != pieces.error)
            std::abort();
        if (whole.ok
            && (whole.answer.status != pieces.answer.status || whole.answer.body != pieces.answer.body
                || whole.answer.headers != pieces.answer.headers))
            std::abort();
    }
    return 0;
}
