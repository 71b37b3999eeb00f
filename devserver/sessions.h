#pragma once
// Signed-in operators, opened by "XT_LoginUser/" and closed by its sign-out,
// and the salted password hashes behind the sign-in.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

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

// Back-off of failed sign-ins, and the addresses that gave the verification
// code. Failures count per operator and client (`client`: the address with
// the client's guid), per client over all operators, and per address only
// coarsely: one client adds at most its own free tries to its address, so
// neither made-up operators nor one bad client lock the others out.
// Shared by the worker threads.
class SignInGuard {
public:
    // Seconds to wait before the next attempt may be checked; 0 = now.
    int waitSeconds(int opId, const QString &client, const QString &peer);
    void failed(int opId, const QString &client, const QString &peer);
    void succeeded(int opId, const QString &client);

    // A client at `peer` gave the right verification code. The connection
    // check carries no identity: the next sign-in from that address within half
    // an hour takes the link for its client (`client`, as above), which
    // stays known while it keeps using the server; other clients at the
    // address give the code themselves.
    void linked(const QString &peer);
    bool hasLinked(const QString &peer, const QString &client);

private:
    struct Failures {
        int count = 0;
        QElapsedTimer last;
    };
    static int wait(const Failures &f, int freeTries);
    void forgetOld();
    QMutex m_mutex;
    QHash<QString, Failures> m_byOperator;  // "<opid>|<client>"
    QHash<QString, Failures> m_byClient;
    QHash<QString, Failures> m_byPeer;
    QHash<QString, QElapsedTimer> m_pendingLinks;  // by address, not yet taken by a sign-in
    QHash<QString, QElapsedTimer> m_links;         // by client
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
// The same work as checking a password (a password change's old password
// of an operator without one).
void spendPasswordCheck(const QString &password);
bool storePassword(Database &db, int staffId, const QString &password, QString *error);
// Compares without leaking the position of the first difference.
bool equalSecrets(const QString &a, const QString &b);

} // namespace devserver
