/*
 * Posts JSON requests about attachments to the server and turns the answers into files or
 * outcomes. Single requests go through PostAttachmentRequest, whose failures come back as a
 * ServerReply instead of an exception. DownloadFileInParts first asks for the length of the Base64
 * text, then lets four threads fill one shared buffer and decodes it after all have joined.
 * Session data reaches these functions only in a ServerTarget, which has to be filled before the
 * work moves to another thread.
 */
#include "attachments/picfile_senders.h"

#include "attachments/picfile_rules.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/number_utils.h"
#include "core/server_request.h"
#include "platform/data/base64.h"
#include "platform/net/session_token.h"

#include <cstring>
#include <exception>
#include <thread>
#include <vector>

// Copies the session values into one object, so a later change of the session does not alter a
// request already under way.
ServerTarget ServerTarget::current()
{
    ServerTarget t;
    t.baseUrl = RequestSession().SrvUrl;
    t.token = RequestSession().SessionToken;
    t.head = ServerRequestHead();
    t.opId = RequestSession().OpId;
    return t;
}

// Transport errors and std::exception both end as a failure reply, so callers only need to test
// isValid().
ServerReply PostAttachmentRequest(const HttpClient &client, const ServerTarget &target, const QString &method,
                                  const JsonRequest &body, const HttpTransferControl &control)
{
    try {
        // The token is set on a copy, so the caller's client never carries a session header.
        HttpClient own(client);
        if (!target.token.isEmpty())
            own.setHeader(SessionTokenHeader, target.token.toLatin1());
        HttpResult res = own.post(target.baseUrl + method, body.toJson(), control);
        if (!res.ok)
            return ServerReply::failure(res.errorText);
        return ServerReply::parse(std::move(res.body));
    } catch (const std::exception &e) {
        return ServerReply::failure(QString::fromLocal8Bit(e.what()));
    }
}

// The reason for a failure is dropped here: a caller sees only an empty array.
QByteArray DownloadPicFile(const HttpClient &client, const ServerTarget &target, const QString &fileuid,
                           const HttpTransferControl &control)
{
    // The head is copied because the fields are appended to it and the target may serve further
    // requests.
    JsonRequest body = target.head;
    body.addString(QStringLiteral("fileflag"), QStringLiteral("1")).addString(QStringLiteral("fileuid"), fileuid);
    const ServerReply reply = PostAttachmentRequest(client, target, QStringLiteral("AA_GetFile/"), body, control);
    QByteArray data;
    if (!reply.isValid() || !Base64::decode(reply.utf8(u"filecontent"), data))
        return {};
    return data;
}

PostOutcome SendPicFileRequest(const HttpClient &client, const ServerTarget &target, const QString &method,
                               const JsonRequest &body)
{
    const ServerReply reply = PostAttachmentRequest(client, target, method, body);
    PostOutcome out;
    // An empty "msg" differs from a missing one: "msg":"" gives transferred true and ok() true,
    // while a valid answer without the field gives transferred false.
    bool found = false;
    const QString msg = reply.isValid() ? reply.text(u"msg", &found) : QString();
    out.transferred = found;
    out.msg = found ? msg : (reply.isValid() ? QStringLiteral("服务器的应答无效") : reply.errorText());
    return out;
}

void AddPartSizeRequest(JsonRequest &body, const QString &fileuid)
{
    body.addString(QStringLiteral("fileflag"), QStringLiteral("1"))
        .addString(QStringLiteral("fileuid"), fileuid)
        .addString(QStringLiteral("getflag"), QStringLiteral("0"))
        .addString(QStringLiteral("startpos"), QStringLiteral("0"))
        .addString(QStringLiteral("endpos"), QStringLiteral("0"));
}

void AddPartSliceRequest(JsonRequest &body, const QString &fileuid, qint64 start, qint64 end)
{
    body.addString(QStringLiteral("fileflag"), QStringLiteral("1"))
        .addString(QStringLiteral("fileuid"), fileuid)
        .addString(QStringLiteral("getflag"), QStringLiteral("1"))
        .addInt(QStringLiteral("startpos"), start)
        .addInt(QStringLiteral("endpos"), end);
}

namespace {

// The "filecontent" text of a slice answer found in the body itself: a full
// parse would copy the slice once more while four of them arrive at once.
// Answers with escapes in it, or of another shape, take the reader's road.
bool sliceText(const QByteArray &body, std::string_view *text)
{
    // With {"filecontent":"QUJD"} the key is found at 1 and is 15 long, so the text runs from 16
    // to 20. A key that occurs twice or has a space after its colon is left to the parser. The
    // view points into body, which must stay unchanged while it is used.
    static const QByteArray key("\"filecontent\":\"");
    if (!body.startsWith('{') || body.count(key) != 1)
        return false;
    const qsizetype from = body.indexOf(key) + key.size();
    const qsizetype to = body.indexOf('"', from);
    if (to < 0 || QByteArrayView(body).sliced(from, to - from).contains('\\'))
        return false;
    *text = std::string_view(body.constData() + from, size_t(to - from));
    return true;
}

// The longest "filesize" a file within the attachment limit can have: its
// Base64 text with a line break after every 76 characters.
qint64 maxPartedTextLength()
{
    // For a limit of 3 KB this gives 4096 characters, plus 53 * 2 for the line breaks and 2 for a
    // last one: 4204.
    const qint64 base64 = (AttachmentLimitKb * 1024 + 2) / 3 * 4;
    return base64 + base64 / 76 * 2 + 2;
}

} // namespace

PartedDownload DownloadFileInParts(const ServerTarget &target, const QString &fileuid, PartedProgress *progress,
                                   const std::atomic<bool> *cancel)
{
    PartedDownload out;
    const HttpClient client; // the library's defaults
    JsonRequest sizeBody = target.head;
    AddPartSizeRequest(sizeBody, fileuid);
    {
        const ServerReply reply = PostAttachmentRequest(client, target, QStringLiteral("AA_GetFile_Thread/"), sizeBody);
        bool ok = false;
        out.textLength = reply.isValid() ? reply.int64Value(u"filesize", &ok) : 0;
        if (!ok || out.textLength <= 0) {
            out.error = reply.isValid() && !reply.text(u"msg").isEmpty() ? reply.text(u"msg")
                                                                           : QStringLiteral("读取文件大小失败！");
            return out;
        }
        // a bogus size would be allocated at once below
        if (out.textLength > maxPartedTextLength()) {
            out.error = QStringLiteral("服务器给出的文件大小（%1）超过附件上限%2K，不予下载！")
                            .arg(out.textLength)
                            .arg(AttachmentLimitKb);
            return out;
        }
    }
    // Published before the threads start, so a watcher has the total when the first bytes are
    // counted.
    if (progress)
        progress->length = out.textLength;
    // The slices must cover the whole text without overlap; end is exclusive. The buffer starts
    // uninitialised and may be read only when all four parts are marked done.
    const std::array<PartSlice, 4> slices = PartSlices(out.textLength);
    // Each part writes its own range of the joined text.
    QByteArray text(qsizetype(out.textLength), Qt::Uninitialized);
    // Each thread writes only its own index, and the results are read after the joins, so no lock
    // is needed.
    bool partOk[4] = {false, false, false, false};
    QString partError[4];
    auto runPart = [&](int i) {
        const PartSlice s = slices[size_t(i)];
        // A `continue` below uses up one of two attempts. A cancelled part returns with partOk
        // still false.
        for (int attempt = 0; attempt < 2 && !partOk[i]; ++attempt) {
            if (cancel && cancel->load())
                return;
            try {
                JsonRequest body = target.head;
                AddPartSliceRequest(body, fileuid, s.start, s.end);
                HttpTransferControl control;
                control.cancel = cancel;
                // The count is stored, not added, so a second attempt replaces the progress of the
                // first.
                if (progress)
                    control.onProgress = [progress, i](qint64 received, qint64) { progress->received[i] = received; };
                HttpClient own;
                if (!target.token.isEmpty())
                    own.setHeader(SessionTokenHeader, target.token.toLatin1());
                // Posted directly because PostAttachmentRequest parses the body, and sliceText
                // needs it raw.
                HttpResult res = own.post(target.baseUrl + QStringLiteral("AA_GetFile_Thread/"), body.toJson(), control);
                if (!res.ok) {
                    partError[i] = res.errorText;
                    continue;
                }
                // The slice owns no characters, so reply is declared outside the branch to outlive
                // the copy below.
                ServerReply reply;
                std::string_view slice;
                if (!sliceText(res.body, &slice)) {
                    reply = ServerReply::parse(std::move(res.body));
                    slice = reply.utf8(u"filecontent");
                }
                // A shorter slice would leave uninitialised bytes in the text, a longer one would
                // overwrite the neighbouring range.
                if (qint64(slice.size()) != s.end - s.start) {
                    partError[i] = QStringLiteral("第%1部分长度不符（%2/%3）")
                                       .arg(i + 1)
                                       .arg(qint64(slice.size()))
                                       .arg(s.end - s.start);
                    continue;
                }
                // The text must not be shared with another QByteArray while threads run, or data()
                // would detach it to a new buffer.
                std::memcpy(text.data() + s.start, slice.data(), slice.size());
                partOk[i] = true;
            } catch (const std::exception &e) {
                partError[i] = QString::fromLocal8Bit(e.what());
            }
        }
    };
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(runPart, i);
        for (std::thread &t : threads)
            t.join();
    }
    // Tested before the part errors, so a cancelled download is not reported as failed; it also
    // discards parts that had all arrived.
    if (cancel && cancel->load()) {
        out.error = QStringLiteral("下载已取消");
        return out;
    }
    for (int i = 0; i < 4; ++i) {
        if (!partOk[i]) {
            out.error = QStringLiteral("下载失败：") + partError[i];
            return out;
        }
    }
    // Decoded only when joined, as nothing here makes a slice begin on a four-character group.
    if (!Base64::decode(std::string_view(text.constData(), size_t(text.size())), out.data) || out.data.isEmpty()) {
        out.data.clear();
        out.error = QStringLiteral("文件内容无效！");
    }
    return out;
}
