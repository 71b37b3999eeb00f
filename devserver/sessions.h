#pragma once
// Signed-in operators, opened by "XT_LoginUser/" and closed by its sign-out,
// and the salted password hashes behind the sign-in.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

namespace devserver {

class Database;

// Shared by the worker threads: every member locks.
class SessionTable {
public:
    // A session unused for this long ends (0: never).
    void setIdleLimit(qint64 ms) { m_idleMs = ms; }
    // Opens a session and returns its token, a random secret the client
    // sends with every later request. A client signing in again under the
    // same guid ends its earlier session: the same operator's (an unlock),
    // or another operator's when the request carries its token `current`.
    QString signIn(const QString &guid, int accountId, int opId, const QString &current = QString());
    // Ends the session of `token` when it is that operator's.
    bool signOut(const QString &token, int accountId, int opId);
    // The operator named by a request is the one its token was issued to,
    // and the session has not been idle too long. Counts as a use.
    bool holds(const QString &token, int accountId, int opId);
    // The operator of a live session, 0 for none. Not counted as a use.
    int operatorOf(const QString &token) const;
    // Ends every session of an operator but `keep` (after a password change).
    void endSessionsOf(int opId, const QString &keep = QString());

private:
    struct Session {
        int accountId = 0;
        int opId = 0;
        QString guid;
        QDateTime since;
        QElapsedTimer lastUse;
    };
    mutable QMutex m_mutex;
    QHash<QString, Session> m_sessions; // by token
    qint64 m_idleMs = 0;
};

// Back-off of failed sign-ins and of wrong verification codes, and the
// clients that gave the code. Nothing here is keyed on what a client may
// choose freely (its guid): failures count per operator, over all clients and
// addresses, and per address over all operators. A right password waits only
// for its operator's own failures: the back-off of a busy address holds an
// operator only where he has failed from that address himself. Operators that
// do not exist or may not sign in share the key 0. Shared by the worker
// threads.
class SignInGuard {
public:
    SignInGuard();
    // Milliseconds of a steady clock (tests step it).
    void setClock(std::function<qint64()> nowMs);

    // Seconds to wait before a password of `opKey` from `peer` may be
    // checked; 0 = now.
    int waitSeconds(int opKey, const QString &peer);
    void failed(int opKey, const QString &peer);
    void succeeded(int opKey, const QString &peer);

    // Verification codes: seconds to wait before a code from `peer` may be
    // checked, and a wrong or a right one.
    int codeWaitSeconds(const QString &peer);
    void codeFailed(const QString &peer);
    void codePassed(const QString &peer);

    // A client at `peer` passed the code check. The check carries no
    // identity: each pass lets one later sign-in from that address in within
    // half an hour, and only one whose password is right takes it
    // (takePendingLink()); its client (`client`: the address with the
    // client's guid) keeps the link while it keeps using the server.
    void linked(const QString &peer);
    bool hasLink(const QString &client);
    bool hasPendingLink(const QString &peer);
    bool takePendingLink(const QString &peer, const QString &client);

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    struct Pending {
        int passes = 0;
        qint64 sinceMs = 0;
    };
    int wait(const Failures &f, int freeTries, qint64 now) const;
    static void count(Failures &f, qint64 now);
    void forgetOld(qint64 now);
    std::function<qint64()> m_now;
    QMutex m_mutex;
    QHash<int, Failures> m_byOperator;
    QHash<QString, Failures> m_byOperatorAtPeer; // "<opid>|<address>"
    QHash<QString, Failures> m_byPeer;
    QHash<QString, Failures> m_codeByPeer;
    Failures m_codeAll;
    QHash<QString, Pending> m_pendingLinks; // by address
    QHash<QString, qint64> m_links; // by client: last use
};

// Salted, slow hashes (libsodium's password hashing). initPasswords() once
// before use.
bool initPasswords();
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
// The operator's stored hash; an operator without one cannot sign in.
bool passwordMatches(Database &db, int staffId, const QString &password);
bool hasStoredPassword(Database &db, int staffId);
// Whether the stored hash was made with other costs than hashPassword()'s.
bool passwordNeedsRehash(Database &db, int staffId);
// How long checking a password takes lately (milliseconds): a sign-in
// refused without a check answers after as long, so the time does not tell
// who exists.
int typicalPasswordCheckMs();
// Slow hashes (checks and new hashes) computed on the calling thread so far:
// what a call cost, whatever else it waited for.
int hashesOnThisThread();
// The same work as checking a password (a password change's old password
// of an operator without one).
void spendPasswordCheck(const QString &password);
bool storePassword(Database &db, int staffId, const QString &password, QString *error);
// Compares without leaking the position of the first difference.
bool equalSecrets(const QString &a, const QString &b);

} // namespace devserver
