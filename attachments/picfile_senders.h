#pragma once
// The senders of the attachment windows: "AA_GetFile/" of one attachment,
// "AA_PostFile/" and "AA_InputFile/", and the four-part download
// "AA_GetFile_Thread/". They run on worker threads, never show anything and
// read no process globals: the caller takes a ServerTarget on the GUI thread.
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

struct ServerTarget {
    QString baseUrl;   // SrvUrl
    QString token;     // SessionToken
    JsonRequest head;  // ServerRequestHead()
    int opId = 0;
    // The signed-in session as it stands now (GUI thread).
    static ServerTarget current();
};

ServerReply PostAttachmentRequest(const HttpClient &client, const ServerTarget &target, const QString &method,
                                  const JsonRequest &body, const HttpTransferControl &control = {});

// "AA_GetFile/" with "fileflag" "1": the decoded file, empty when there is
// none (failed transfer, no "filecontent", bad Base64, empty text).
QByteArray DownloadPicFile(const HttpClient &client, const ServerTarget &target, const QString &fileuid,
                           const HttpTransferControl &control = {});

// One upload, change or deletion: the server's "msg" when an answer with a
// "msg" came back, else `transferred` false and the reason in `msg`.
struct PostOutcome {
    bool transferred = false;
    QString msg;
    bool ok() const { return transferred && msg.isEmpty(); }
};
PostOutcome SendPicFileRequest(const HttpClient &client, const ServerTarget &target, const QString &method,
                               const JsonRequest &body);

// DownloadFileInParts: the Base64 length ("getflag" "0"), then four slices at
// once, each checked against its length; a failed slice is asked for again
// once, then fails the whole download. The joined text is decoded once.
struct PartedDownload {
    QByteArray data;       // the decoded file; empty on failure
    QString error;         // why it failed
    qint64 textLength = 0; // the Base64 length
};
struct PartedProgress {
    std::atomic<qint64> received[4] = {0, 0, 0, 0};
    std::atomic<qint64> length {0}; // the Base64 length, once known
    qint64 total() const { return received[0] + received[1] + received[2] + received[3]; }
};
PartedDownload DownloadFileInParts(const ServerTarget &target, const QString &fileuid, PartedProgress *progress,
                                   const std::atomic<bool> *cancel);
// The request bodies (after the head) of the size and of one slice request.
void AddPartSizeRequest(JsonRequest &body, const QString &fileuid);
void AddPartSliceRequest(JsonRequest &body, const QString &fileuid, qint64 start, qint64 end);
