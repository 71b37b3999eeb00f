// The data-set helpers of the fake server, apart so that tests that send no
// data sets do not need the codec.
#include "fake_server.h"

#include "platform/data/dataset_codec.h"

void FakeServer::replyData(const QString &method, const MemTable &table, const ReplyMembers &extra)
{
    ReplyMembers members{{QStringLiteral("msg"), QString()}, {QStringLiteral("datacontent"), dataContent(table)}};
    members.append(extra);
    reply(method, FakeReply::json(members));
}

QString FakeServer::dataContent(const MemTable &table)
{
    return QString::fromLatin1(DatasetCodec::encodeBase64(table));
}

