#pragma once
// A session on the stand-in server without the sign-in dialogs, for tests
// that start from a signed-in operator.
#include "shell/login_senders.h"

#include <QString>

class HttpClient;

// Links to the server on 127.0.0.1:`port` as the connection dialog does:
// SrvUrl and the database versions are set. Empty on success, else why not.
QString LinkToDevserver(int port);

// Signs `name` (staff `opId`) into account set `accountId` as at start-up.
// When the server accepts, the session values are committed: AccountId,
// OpId, OpName, OpRightName, OpRightDetail.
LoginAnswer SignInToDevserver(HttpClient &client, int opId, const QString &name, const QString &password,
                              int accountId = 1);
