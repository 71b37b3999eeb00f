#include "sessions.h"

#include "database.h"

#include <sodium.h>

namespace devserver {

QString SessionTable::signIn(const QString &guid, int accountId, int opId)
{
    if (!guid.isEmpty()) {
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
            it = it->guid == guid ? m_sessions.erase(it) : std::next(it);
    }
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    m_sessions.insert(token, Session{accountId, opId, guid, QDateTime::currentDateTime()});
    return token;
}

bool SessionTable::signOut(const QString &token, int accountId, int opId)
{
    if (!holds(token, accountId, opId))
        return false;
    m_sessions.remove(token);
    return true;
}

bool SessionTable::holds(const QString &token, int accountId, int opId) const
{
    if (token.isEmpty())
        return false;
    const auto it = m_sessions.constFind(token);
    return it != m_sessions.constEnd() && it->accountId == accountId && it->opId == opId;
}

bool initPasswords() { return sodium_init() >= 0; }

QString hashPassword(const QString &password)
{
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    return !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

bool passwordMatches(Database &db, int staffId, const QString &password)
{
    const QVariant hash = db.scalar(QStringLiteral("select pwdhash from xt_staffpwd where staffid = ?"), {staffId});
    if (!hash.isValid() || hash.isNull())
        return password.isEmpty();
    return verifyPassword(hash.toString(), password);
}

bool storePassword(Database &db, int staffId, const QString &password, QString *error)
{
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) {
        *error = QStringLiteral("密码加密失败");
        return false;
    }
    return db.run(QStringLiteral("insert or replace into xt_staffpwd (staffid, pwdhash) values (?, ?)"),
                  {staffId, hash}, error);
}

bool equalSecrets(const QString &a, const QString &b)
{
    unsigned char ha[crypto_generichash_BYTES];
    unsigned char hb[crypto_generichash_BYTES];
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    crypto_generichash(ha, sizeof ha, reinterpret_cast<const unsigned char *>(ua.constData()), size_t(ua.size()),
                       nullptr, 0);
    crypto_generichash(hb, sizeof hb, reinterpret_cast<const unsigned char *>(ub.constData()), size_t(ub.size()),
                       nullptr, 0);
    return sodium_memcmp(ha, hb, sizeof ha) == 0;
}

} // namespace devserver
