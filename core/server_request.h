#pragma once
// The one road of every server request: the common head, the POST to
// SrvUrl + method path with the caller's client, and the parsed answer.
// Method-specific senders build their members after ServerRequestHead()
// and call PostToServer.
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"
#include "platform/net/session_token.h" // requests carry SessionToken in SessionTokenHeader

#include <QString>

class HttpClient;
class MemTable;

// "loginflag" "0" (string), "accountid" AccountId and "opid" OpId (integers)
// of RequestSession(): the live session on the GUI thread, a worker's copy on it.
JsonRequest ServerRequestHead();

// Posts the request to SrvUrl + method (a path ending in "/"), SrvUrl and
// SessionToken of RequestSession(), and parses the answer. Never throws and never shows anything: a transport failure, a body
// that is not JSON or of another shape gives an invalid reply whose
// errorText() says why. The HTTP status is not examined.
ServerReply PostToServer(HttpClient &client, const QString &method, const JsonRequest &request);
// Same with a full address.
ServerReply PostToUrl(HttpClient &client, const QString &url, const JsonRequest &request);

// The answer's "msg" (possibly empty), or `fallback` when the request failed
// or the answer has no readable "msg"; `read` says which of the two it is.
QString ReplyMessage(const ServerReply &reply, const QString &fallback, bool *read = nullptr);

// Decodes the answer's Base64 data set "datacontent" into `table` where the
// text lies (the member is spent). False, the table closed, when the member
// is missing or empty (`error` then empty) or holds no data set (`error`
// says why). On success the cursor is on the first row.
bool DecodeDataContent(ServerReply &reply, MemTable &table, QString *error = nullptr);
