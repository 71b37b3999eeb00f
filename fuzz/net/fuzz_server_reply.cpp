// Feeds arbitrary bytes to the answer reader, then takes the road a sender
// takes with a data set answer: DecodeDataContent (the member handed over by
// takeUtf8 and decoded where it lies), the paging members, FreeJsonValue.
// An accepted answer must give every member through every accessor without
// fault; a rejected one must say why and give nothing. What takeUtf8 hands
// over must equal the copying accessor's bytes, the decode must equal the
// copying decode's, and overwriting a taken member must leave the others as
// they were.
//
// Each input is also sent wrapped as the Base64 "datacontent" of an answer
// (so that the data set reader is reached), with the escapes and line breaks
// some servers write (an escaped member is handed over as its unescaped
// copy, not as bytes of the body).
#include <QMetaType> // before decimal.h, which uses Q_DECLARE_METATYPE
#include "core/json_helpers.h"
#include "core/server_request.h"
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"
#include "platform/net/server_reply.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

struct Snapshot {
    QString key;
    QString text;
    bool known = false; // text read: a later member of a repeated key shows only once the earlier ones are spent
    bool taken = false;
};

// The members still readable must be the untaken ones, in order; a key read
// twice gives its first untaken member.
void checkRest(const ServerReply &reply, const std::vector<Snapshot> &members)
{
    QStringList expected;
    for (const Snapshot &m : members)
        if (!m.taken)
            expected << m.key;
    if (reply.keys() != expected)
        std::abort();
    for (const Snapshot &m : members) {
        if (m.taken)
            continue;
        bool found = false;
        const QString now = reply.text(m.key, &found);
        const auto first =
            std::find_if(members.begin(), members.end(), [&](const Snapshot &s) { return !s.taken && s.key == m.key; });
        if (!found || (first->known && now != first->text))
            std::abort();
    }
}

// Marks the first untaken member named `key` as taken when the reply no
// longer lists it.
void noteTaken(const ServerReply &reply, std::vector<Snapshot> &members, const QString &key, qsizetype before)
{
    if (reply.keys().count(key) == before)
        return;
    if (reply.keys().count(key) != before - 1)
        std::abort();
    const auto first = std::find_if(members.begin(), members.end(), [&](const Snapshot &m) { return !m.taken && m.key == key; });
    first->taken = true;
    const auto next = std::find_if(first, members.end(), [&](const Snapshot &m) { return !m.taken && m.key == key; });
    if (next != members.end() && !next->known) {
        next->text = reply.text(key);
        next->known = true;
    }
}

void readAnswer(QByteArray body)
{
    ServerReply reply = ServerReply::parse(std::move(body));
    if (!reply.isValid()) {
        if (reply.errorText().isEmpty() || !reply.keys().isEmpty())
            std::abort();
        return;
    }
    (void)reply.rootKey();
    std::vector<Snapshot> members;
    for (const QString &key : reply.keys()) {
        bool found = false;
        const QString text = reply.text(key, &found);
        if (!found || !reply.has(key))
            std::abort();
        bool ok = false;
        (void)reply.intValue(key, &ok);
        (void)reply.int64Value(key, &ok);
        (void)reply.utf8(key);
        (void)reply.stringList(key, &ok);
        const bool first = std::none_of(members.begin(), members.end(), [&](const Snapshot &m) { return m.key == key; });
        members.push_back({key, text, first});
    }
    (void)ReplyMessage(reply, QStringLiteral("x"));

    // A data set sender: the content decoded, then the paging members read.
    const std::string content(reply.utf8(u"datacontent"));
    MemTable copied;
    QString copiedError;
    const bool copiedOk = DatasetCodec::decodeBase64(content, copied, &copiedError);
    const qsizetype before = reply.keys().count(QStringLiteral("datacontent"));
    MemTable table;
    QString error;
    const bool ok = DecodeDataContent(reply, table, &error);
    if (ok != copiedOk || error != copiedError || (!ok && table.isOpen()))
        std::abort();
    if (ok) {
        if (DatasetCodec::encodeJson(table) != DatasetCodec::encodeJson(copied))
            std::abort();
        for (int r = 0; r < table.recordCount(); ++r)
            for (int c = 0; c < table.columnCount(); ++c)
                (void)table.text(r, c);
    }
    if (before > 0)
        noteTaken(reply, members, QStringLiteral("datacontent"), before);
    checkRest(reply, members);
    bool pageOk = false;
    (void)reply.intValue(u"datapage", &pageOk);
    (void)reply.intValue(u"datacount", &pageOk);

    // Every other member handed over and overwritten in turn.
    for (const QString &key : reply.keys()) {
        const std::string copy(reply.utf8(key));
        const qsizetype count = reply.keys().count(key);
        const std::span<char> taken = reply.takeUtf8(key);
        if (taken.size() != copy.size() || (!copy.empty() && std::memcmp(taken.data(), copy.data(), copy.size()) != 0))
            std::abort();
        if (!taken.empty() && reply.keys().count(key) != count - 1)
            std::abort();
        noteTaken(reply, members, key, count);
        if (!taken.empty())
            std::memset(taken.data(), 0x5A, taken.size());
        checkRest(reply, members);
    }

    FreeJsonValue(&reply);
    if (reply.isValid() || !reply.keys().isEmpty())
        std::abort();
}

// The bytes as an answer's Base64 data set; the first byte picks how the
// text is written: "\/" for every slash, lines of 76 with "\r\n" escapes or
// real ones left out, a "\u0041" for the first 'A'.
QByteArray wrappedAnswer(const uint8_t *data, size_t size)
{
    const unsigned how = size ? data[0] : 0;
    const QByteArray coded = Base64::encode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray text;
    text.reserve(coded.size() * 2 + 16);
    bool unicodeDone = false;
    for (qsizetype i = 0; i < coded.size(); ++i) {
        if ((how & 2) && i > 0 && i % 76 == 0)
            text += "\\r\\n";
        const char c = coded.at(i);
        if ((how & 1) && c == '/')
            text += "\\/";
        else if ((how & 4) && c == 'A' && !unicodeDone) {
            text += "\\u0041";
            unicodeDone = true;
        } else
            text += c;
    }
    return QByteArray(R"({"result":[{"code":"0","msg":"","datapage":"1","datacount":)") + QByteArray::number(how)
           + R"(,"datacontent":")" + text + R"("}]})";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the client moves the received body into the reply: no shared copy
    readAnswer(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    readAnswer(wrappedAnswer(data, size));
    return 0;
}
