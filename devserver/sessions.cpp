/*
 * Keeps the signed-in sessions under random tokens, slows down repeated failed sign-ins and code
 * checks, and hashes and checks passwords with libsodium. SessionTable and SignInGuard hold their
 * tables in memory behind a mutex; wait(), count() and forgetOld() take no lock themselves and run
 * while their caller holds it. The guard does no checking of its own: it is asked for the seconds
 * left to wait and told afterwards how the attempt went. initPasswords has to succeed before the
 * other password functions are used, as it starts libsodium.
 */
#include "sessions.h"

#include "database.h"

#include <sodium.h>

#include <atomic>
#include <memory>

namespace devserver {

QString SessionTable::signIn(const QString &guid, int accountId, int opId, const QString &current)
{
    QMutexLocker lock(&m_mutex);
    if (!guid.isEmpty()) {
        // Only the client's own earlier session goes: the operator's own under
        // that guid, or the one whose token the request carries. A guid alone
        // proves nothing about somebody else's session.
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
            it = it->guid == guid && (it->opId == opId || it.key() == current) ? m_sessions.erase(it) : std::next(it);
    }
    // 32 random bytes become a token of 64 hex characters. No token is empty, so an empty
    // `current` or `keep` matches no session.
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    Session s{accountId, opId, guid, QDateTime::currentDateTime(), {}};
    s.lastUse.start();
    m_sessions.insert(token, s);
    // Sessions left idle are dropped as new ones come.
    if (m_idleMs > 0) {
        // The new session survives this sweep because its timer was started just above. With
        // m_idleMs at 0 nothing expires.
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
            it = it->lastUse.hasExpired(m_idleMs) ? m_sessions.erase(it) : std::next(it);
    }
    return token;
}

bool SessionTable::signOut(const QString &token, int accountId, int opId)
{
    // holds() takes the mutex itself, so it runs before the lock here; a plain QMutex locked twice
    // by one thread would deadlock. Should another thread end the session in between, remove()
    // simply finds nothing.
    if (!holds(token, accountId, opId))
        return false;
    QMutexLocker lock(&m_mutex);
    m_sessions.remove(token);
    return true;
}

// Token, account and operator have to match together. A match restarts the idle time, a mismatch
// leaves the session as it is, and an expired session is dropped on the spot.
bool SessionTable::holds(const QString &token, int accountId, int opId)
{
    if (token.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end() || it->accountId != accountId || it->opId != opId)
        return false;
    if (m_idleMs > 0 && it->lastUse.hasExpired(m_idleMs)) {
        m_sessions.erase(it);
        return false;
    }
    it->lastUse.start();
    return true;
}

// Answers 0 when there is no live session. Unlike holds(), it neither restarts the idle time nor
// removes an expired entry.
int SessionTable::operatorOf(const QString &token) const
{
    if (token.isEmpty())
        return 0;
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.constFind(token);
    if (it == m_sessions.cend() || (m_idleMs > 0 && it->lastUse.hasExpired(m_idleMs)))
        return 0;
    return it->opId;
}

void SessionTable::endSessionsOf(int opId, const QString &keep)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->opId == opId && it.key() != keep ? m_sessions.erase(it) : std::next(it);
}

namespace {
constexpr int kFreeTriesPerOperator = 5; // of one operator, from anywhere
constexpr int kFreeTriesPerPeer = 20; // of one address, any operators
constexpr int kFreeCodeTriesPerPeer = 5;
constexpr int kFreeCodeTries = 50; // of all addresses together
constexpr int kLongestWait = 60; // seconds
constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;
constexpr int kForgetAbove = 10000; // entries kept before old ones are dropped
constexpr qint64 kLinkLifetimeMs = 12 * 3600 * 1000;
constexpr qint64 kPendingLinkMs = 30 * 60 * 1000; // from the code check to the sign-in
constexpr int kMostPendingPasses = 8; // of one address

QString operatorAtPeer(int opKey, const QString &peer)
{
    return QString::number(opKey) + QLatin1Char('|') + peer;
}
} // namespace

SignInGuard::SignInGuard()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // never 0: a zero time stands for "no failure yet"
    m_now = [clock] { return clock->elapsed() + 1; };
}

void SignInGuard::setClock(std::function<qint64()> nowMs)
{
    QMutexLocker lock(&m_mutex);
    m_now = std::move(nowMs);
}

int SignInGuard::wait(const Failures &f, int freeTries, qint64 now) const
{
    if (f.count < freeTries || f.lastMs == 0)
        return 0;
    // With 5 free tries the 5th failure brings 1 second, the 6th 2, the 8th 8, and from the 11th
    // on 64 seconds are cut to 60. The limit of 6 also keeps the shift from overflowing.
    const int shift = qMin(f.count - freeTries, 6);
    const qint64 waitMs = qMin<qint64>(qint64(1000) << shift, kLongestWait * 1000);
    const qint64 left = waitMs - (now - f.lastMs);
    // Rounded up, so 1 ms left still answers 1 second and 0 means the wait is over.
    return left > 0 ? int((left + 999) / 1000) : 0;
}

void SignInGuard::count(Failures &f, qint64 now)
{
    ++f.count;
    f.lastMs = now;
}

int SignInGuard::waitSeconds(int opKey, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    int seconds = wait(m_byOperator.value(opKey), kFreeTriesPerOperator, now);
    // a busy address holds back only the operators that failed from it
    if (m_byOperatorAtPeer.value(operatorAtPeer(opKey, peer)).count > 0)
        seconds = qMax(seconds, wait(m_byPeer.value(peer), kFreeTriesPerPeer, now));
    return seconds;
}

void SignInGuard::failed(int opKey, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    // Clearing comes before counting, since a fresh entry with one failure lies below the free
    // tries and could be dropped again at once.
    forgetOld(now);
    count(m_byOperator[opKey], now);
    count(m_byOperatorAtPeer[operatorAtPeer(opKey, peer)], now);
    count(m_byPeer[peer], now);
}

void SignInGuard::succeeded(int opKey, const QString &peer)
{
    // The address keeps its count: one good password must not wipe out the
    // guesses made beside it.
    QMutexLocker lock(&m_mutex);
    m_byOperator.remove(opKey);
    // Without this entry the wait of the address no longer applies to this operator either,
    // however many failures m_byPeer still counts.
    m_byOperatorAtPeer.remove(operatorAtPeer(opKey, peer));
}

int SignInGuard::codeWaitSeconds(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    // The longer of the two waits holds. After 50 failures from all addresses together, even an
    // address without failures of its own has to wait.
    return qMax(wait(m_codeByPeer.value(peer), kFreeCodeTriesPerPeer, now), wait(m_codeAll, kFreeCodeTries, now));
}

void SignInGuard::codeFailed(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    forgetOld(now);
    count(m_codeByPeer[peer], now);
    count(m_codeAll, now);
}

void SignInGuard::codePassed(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    m_codeByPeer.remove(peer);
}

// Made-up operators and addresses must not grow the tables without end:
// above a size, entries of no weight go, then those not used for a while.
void SignInGuard::forgetOld(qint64 now)
{
    if (m_codeAll.lastMs != 0 && now - m_codeAll.lastMs > kForgetAfterMs)
        m_codeAll = {};
    // Nothing goes while a table has fewer than 10000 entries. Above that, entries quiet for more
    // than 15 minutes go first, and the light ones only if that was not enough.
    auto prune = [now](auto &table, int freeTries) {
        if (table.size() < kForgetAbove)
            return;
        for (auto it = table.begin(); it != table.end();)
            it = now - it->lastMs > kForgetAfterMs ? table.erase(it) : std::next(it);
        if (table.size() < kForgetAbove)
            return;
        // failures below the free tries hold nobody back yet
        for (auto it = table.begin(); it != table.end();)
            it = it->count < freeTries ? table.erase(it) : std::next(it);
    };
    prune(m_byOperator, kFreeTriesPerOperator);
    // An entry here has at least one failure, so with a limit of 1 the second step drops none:
    // waitSeconds needs to know of a single failure.
    prune(m_byOperatorAtPeer, 1);
    prune(m_byPeer, kFreeTriesPerPeer);
    prune(m_codeByPeer, kFreeCodeTriesPerPeer);
    if (m_pendingLinks.size() >= kForgetAbove) {
        for (auto it = m_pendingLinks.begin(); it != m_pendingLinks.end();)
            it = now - it->sinceMs > kPendingLinkMs ? m_pendingLinks.erase(it) : std::next(it);
    }
    if (m_links.size() >= kForgetAbove) {
        for (auto it = m_links.begin(); it != m_links.end();)
            it = now - *it > kLinkLifetimeMs ? m_links.erase(it) : std::next(it);
    }
}

void SignInGuard::linked(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    forgetOld(now);
    // forgetOld() may erase from this table, so it has to run before the reference is taken.
    Pending &p = m_pendingLinks[peer];
    // A code check more than 30 minutes after the last one starts again at 1. Within that time
    // three checks give three passes, and a ninth leaves it at 8. Setting sinceMs anew extends the
    // time of the earlier passes too.
    if (now - p.sinceMs > kPendingLinkMs)
        p.passes = 0;
    p.passes = qMin(p.passes + 1, kMostPendingPasses);
    p.sinceMs = now;
}

bool SignInGuard::hasLink(const QString &client)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    const auto it = m_links.find(client);
    if (it == m_links.end())
        return false;
    if (now - *it > kLinkLifetimeMs) {
        m_links.erase(it);
        return false;
    }
    *it = now;
    return true;
}

bool SignInGuard::hasPendingLink(const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_pendingLinks.constFind(peer);
    return it != m_pendingLinks.cend() && it->passes > 0 && m_now() - it->sinceMs <= kPendingLinkMs;
}

// Trades one pass of the address for a link of the client. Testing and taking happen under one
// lock, so two threads cannot both use the last pass.
bool SignInGuard::takePendingLink(const QString &peer, const QString &client)
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    const auto it = m_pendingLinks.find(peer);
    if (it == m_pendingLinks.end() || it->passes <= 0 || now - it->sinceMs > kPendingLinkMs)
        return false;
    if (--it->passes == 0)
        m_pendingLinks.erase(it);
    m_links[client] = now;
    return true;
}

namespace {
// Argon2id at two passes over 19 MiB: the common recommendation for
// interactive sign-ins, a third of the memory work of libsodium's
// "interactive" preset, so a crowd signing in at once is served in time.
constexpr unsigned long long kHashOps = 2;
constexpr size_t kHashMemory = 19 * 1024 * 1024;

std::atomic<int> g_checkMs{0};  // moving average of password checks
thread_local int t_hashes = 0; // slow hashes computed on this thread

QString storedHash(Database &db, int staffId)
{
    Database::Trusted trusted(db);
    const QVariant hash = db.scalar(QStringLiteral("select pwdhash from xt_staffpwd where staffid = ?"), {staffId});
    return hash.isValid() && !hash.isNull() ? hash.toString() : QString();
}
} // namespace

bool initPasswords()
{
    if (sodium_init() < 0)
        return false;
    spendPasswordCheck(QString());  // the first measure of a check
    return true;
}

// The text holds the parameters and a random salt, so the same password gives another text each
// time and a comparison needs verifyPassword. An empty result means hashing failed, for instance
// for lack of memory.
QString hashPassword(const QString &password)
{
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    ++t_hashes;
    if (crypto_pwhash_str_alg(out, p.constData(), quint64(p.size()), kHashOps, kHashMemory, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    QElapsedTimer clock;
    clock.start();
    if (!h.isEmpty())
        ++t_hashes;
    const bool ok = !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
    const int ms = int(qMin<qint64>(clock.elapsed(), 10000));
    const int before = g_checkMs.load();
    // Weighs the old average seven to one: 80 ms before and 160 now give (560 + 160) / 8 = 90. A 0
    // stands for no measure yet.
    g_checkMs.store(before == 0 ? ms : (before * 7 + ms) / 8);
    return ok;
}

int typicalPasswordCheckMs() { return g_checkMs.load(); }

int hashesOnThisThread()
{
    return t_hashes;
}

bool passwordMatches(Database &db, int staffId, const QString &password)
{
    const QString hash = storedHash(db, staffId);
    if (hash.isEmpty()) {
        // Does the same slow work when no password is stored, so the time taken does not tell the
        // two cases apart.
        spendPasswordCheck(password);
        return false;
    }
    return verifyPassword(hash, password);
}

bool hasStoredPassword(Database &db, int staffId) { return !storedHash(db, staffId).isEmpty(); }

bool passwordNeedsRehash(Database &db, int staffId)
{
    const QByteArray h = storedHash(db, staffId).toLatin1();
    // Nonzero covers both a hash made with other parameters and a text libsodium cannot read as a
    // hash.
    return !h.isEmpty() && crypto_pwhash_str_needs_rehash(h.constData(), kHashOps, kHashMemory) != 0;
}

void spendPasswordCheck(const QString &password)
{
    static const QString dummy = hashPassword(QStringLiteral("no operator has this password"));
    verifyPassword(dummy, password);
}

bool storePassword(Database &db, int staffId, const QString &password, QString *error)
{
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) {
        *error = QStringLiteral("密码加密失败");
        return false;
    }
    Database::Trusted trusted(db);
    return db.run(QStringLiteral("insert or replace into xt_staffpwd (staffid, pwdhash) values (?, ?)"),
                  {staffId, hash}, error);
}

bool equalSecrets(const QString &a, const QString &b)
{
    // Both texts are reduced to digests of one length, so sodium_memcmp can compare texts of
    // unequal length in a time that does not depend on where they differ.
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
