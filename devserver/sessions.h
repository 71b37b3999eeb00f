#pragma once
// Signed-in operators, opened by "XT_LoginUser/" and closed by its sign-out,
// and the salted password hashes behind the sign-in.
#include <QDateTime>
#include <QHash>
#include <QString>

namespace devserver {

class Database;

class SessionTable {
public:
    // Opens a session and returns its token, a random secret the client
    // sends with every later request. A client signing in again (another
    // operator, an unlock) under the same guid ends its earlier session.
    QString signIn(const QString &guid, int accountId, int opId);
    // Ends the session of `token` when it is that operator's.
    bool signOut(const QString &token, int accountId, int opId);
    // The operator named by a request is the one its token was issued to.
    bool holds(const QString &token, int accountId, int opId) const;

private:
    struct Session {
        int accountId = 0;
        int opId = 0;
        QString guid;
        QDateTime since;
    };
    QHash<QString, Session> m_sessions; // by token
};

// Salted, slow hashes (libsodium's password hashing). initPasswords() once
// before use.
bool initPasswords();
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
// The operator's stored hash; an operator without one has the empty password.
bool passwordMatches(Database &db, int staffId, const QString &password);
bool storePassword(Database &db, int staffId, const QString &password, QString *error);
// Compares without leaking the position of the first difference.
bool equalSecrets(const QString &a, const QString &b);

} // namespace devserver
