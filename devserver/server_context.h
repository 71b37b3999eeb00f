#pragma once
// What every method handler works with: the database, the signed-in
// sessions, the options, the request being answered and the operator
// behind it.
#include "database.h"
#include "sessions.h"
#include "platform/net/session_token.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace devserver {

struct Options {
    QString filesDir;    // the server's own folders live below it
    QString code;        // verification code; empty = none required
    int pageSize = 100;  // rows per page of "AA_GetPackData/" with flag 1
};

// What every worker's context shares: sessions, the sign-in back-off and
// the options. Its members lock themselves; options are fixed at start.
struct SharedState {
    SessionTable sessions;
    SignInGuard signIns;
    Options options;
};

// The operator as the server knows him now (not as the client says).
struct OperatorInfo {
    int staffId = 0;
    QString name;
    QString tablecode;
    bool admin = false;
    bool active = false;  // may sign in on the PC and has not left
    int departmentId = 0;
    QString departmentName;
    QString departmentMark;
    int idleMin = 0;
    int printWayId = 0;
    QString printWayName;
    QStringList rights;
};

class Request {
public:
    Request(QString method, QJsonObject body, QString token = {}, QString peer = {})
        : m_method(std::move(method)), m_body(std::move(body)), m_token(std::move(token)), m_peer(std::move(peer)) {}
    const QString &method() const { return m_method; }
    // The session token of the request's header (SessionTokenHeader).
    const QString &token() const { return m_token; }
    // The client's network address.
    const QString &peer() const { return m_peer; }
    const QJsonObject &body() const { return m_body; }
    bool has(const QString &key) const { return m_body.contains(key); }
    // A member read through its text form (numbers as decimal text).
    QString text(const QString &key) const;
    // A member as a whole number, from a JSON number or a numeric string.
    qint64 integer(const QString &key, bool *ok = nullptr) const;
    // A member naming a row by its id, read as the int it is used as: a
    // number beyond that range names no row (0), never another one.
    int id(const QString &key) const;
    int accountId() const { return id(QStringLiteral("accountid")); }
    int opId() const { return id(QStringLiteral("opid")); }

private:
    QString m_method;
    QJsonObject m_body;
    QString m_token;
    QString m_peer;
};

// One per worker thread: its own database connection and the shared state.
class ServerContext {
public:
    explicit ServerContext(SharedState &shared)
        : sessions(shared.sessions), signIns(shared.signIns), options(shared.options) {}

    Database db;
    // A reply a method wrote itself (replyWithDataset()), sent instead of
    // the answer object it returns.
    QByteArray preparedReply;
    // How long the answer is held back before it is sent (milliseconds):
    // a sign-in refused without a password check answers no sooner than a
    // checked one, without a worker waiting for it.
    int replyDelayMs = 0;
    SessionTable &sessions;
    SignInGuard &signIns;
    const Options &options;

    QString backupDir() const;    // backups made by "XT_BakMyData/"
    QString templateDir() const;  // print templates of the server's list

    // The operator row, nullopt when the staff member does not exist.
    std::optional<OperatorInfo> loadOperator(int staffId);
    bool accountInUse(int accountId);
    // The signed-in, still active operator of the request's head; otherwise
    // nullopt and `answer` carries the refusal.
    std::optional<OperatorInfo> requireOperator(const Request &r, QJsonObject &answer);
    // The same for another operator member of the request ("oldopid").
    std::optional<OperatorInfo> requireOperator(const Request &r, int opId, QJsonObject &answer);

    // An entry of the operation log (system events: logflag 0).
    void log(int opId, const QString &text, int logflag = 0, const QString &billcode = QString(), qint64 billid = 0);

    // A setting of xt_accountset as a whole number, `fallback` when missing
    // or not a number.
    int setting(const QString &key, int fallback);
};

// "" any signed-in operator, "admin" administrators, else a right code or
// several joined by "|", any of which will do.
bool hasRight(const OperatorInfo &op, const QString &right);
// The refusal text of a missing right; `operation` such as "新增".
QString denialText(const QString &right, const QString &operation);

QJsonObject msgAnswer(const QString &msg);

} // namespace devserver
