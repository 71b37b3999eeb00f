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
    // One session per client sign-in (its guid); a change of operator in the
    // same client moves the session to the new operator.
    void signIn(const QString &guid, int accountId, int opId);
    void signOut(const QString &guid, int accountId, int opId);
    bool isSignedIn(int accountId, int opId) const;

private:
    struct Session {
        int accountId = 0;
        int opId = 0;
        QDateTime since;
    };
    static QString key(const QString &guid, int accountId, int opId);
    QHash<QString, Session> m_sessions;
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
