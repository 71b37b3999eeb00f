/*
 * Seals short texts with a libsodium secretbox and opens them again, using one random key kept in
 * a file. Both directions fetch the key through loadKey, which reads the file afresh on each call,
 * so the object itself holds just the path. Sealing may create a missing key file; opening never
 * does, since a new key could not open text sealed with an earlier one. Results come back as
 * return values and error texts, without exceptions of its own.
 */
#include "data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sodiumReady()
{
    // The static runs the initialisation once, even with several threads calling. sodium_init()
    // returns 1 when the library was already initialised, so only a negative result is a failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// write() may take fewer bytes than asked or be interrupted by a signal, so this loops until all n
// bytes are out.
bool writeAll(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

DataProtection::DataProtection() : m_keyFile(defaultKeyFile()) {}

DataProtection::DataProtection(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QString DataProtection::defaultKeyFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/contract-client");
    return dir + QStringLiteral("/data.key");
}

bool DataProtection::isProtected(const QString &text)
{
    return text.startsWith(QLatin1String(Prefix));
}

bool DataProtection::loadKey(QByteArray *key, bool create, QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!sodiumReady())
        return fail(QStringLiteral("加密库无法初始化"));
    if (m_keyFile.isEmpty())
        return fail(QStringLiteral("未指定密钥文件"));

    const QByteArray path = QFile::encodeName(m_keyFile);
    if (create && !QFileInfo::exists(m_keyFile)) {
        const QString dir = QFileInfo(m_keyFile).absolutePath();
        if (!QDir().mkpath(dir))
            return fail(QStringLiteral("无法创建密钥文件夹：%1").arg(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Written beside the final name and linked into place, so that two
        // processes starting at once end up with one key and nobody reads a
        // half-written file.
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        randombytes_buf(fresh, sizeof fresh);
        // The temporary file shares the key's folder because link() cannot cross file systems.
        QByteArray tmp = path + ".XXXXXX";
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0)
            return fail(QStringLiteral("无法写入密钥文件：%1").arg(m_keyFile));
        ::fchmod(fd, 0600);
        // Synced before it is linked, so the final name does not appear ahead of the key bytes
        // reaching the disk.
        const bool written = writeAll(fd, fresh, sizeof fresh) && ::fsync(fd) == 0;
        ::close(fd);
        sodium_memzero(fresh, sizeof fresh);
        if (!written) {
            ::unlink(tmp.constData());
            return fail(QStringLiteral("无法写入密钥文件：%1").arg(m_keyFile));
        }
        // link() refuses to replace an existing file, where rename() would overwrite it. On EEXIST
        // another process won: this fresh key is dropped and the winner's is read below.
        if (::link(tmp.constData(), path.constData()) != 0 && errno != EEXIST) {
            ::unlink(tmp.constData());
            return fail(QStringLiteral("无法写入密钥文件：%1").arg(m_keyFile));
        }
        ::unlink(tmp.constData());
    }

    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("密钥文件不存在或无法读取：%1").arg(m_keyFile));
    // One byte more than a key, so that an overlong file shows: a 32-byte file ends with got at
    // 32, a longer one reaches 33 and is rejected.
    QByteArray buf(crypto_secretbox_KEYBYTES + 1, '\0');
    ssize_t got = 0;
    while (got < buf.size()) {
        const ssize_t r = ::read(fd, buf.data() + got, size_t(buf.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    if (got != crypto_secretbox_KEYBYTES) {
        sodium_memzero(buf.data(), size_t(buf.size()));
        return fail(QStringLiteral("密钥文件已损坏：%1").arg(m_keyFile));
    }
    buf.truncate(crypto_secretbox_KEYBYTES);
    *key = buf;
    return true;
}

bool DataProtection::protect(const QString &plain, QString *out, QString *error) const
{
    // Empty text stays empty and needs no key file; unprotect() mirrors this.
    if (plain.isEmpty()) {
        out->clear();
        return true;
    }
    QByteArray key;
    if (!loadKey(&key, true, error))
        return false;
    const QByteArray msg = plain.toUtf8();
    // Layout is nonce (24 bytes), then MAC (16), then ciphertext as long as the message. A 5-byte
    // text gives 45 bytes, 60 Base64 characters, 64 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under the same key. Drawing it anew also makes equal texts seal
    // differently.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(msg.constData()), quint64(msg.size()),
                          nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    *out = QLatin1String(Prefix) + QString::fromLatin1(box.toBase64());
    return true;
}

DataProtection::Unprotected DataProtection::unprotect(const QString &stored) const
{
    Unprotected r;
    if (stored.isEmpty()) {
        r.ok = true;
        return r;
    }
    if (!isProtected(stored)) {
        r.ok = true;
        r.legacyPlain = true;
        r.text = stored;
        return r;
    }
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(strlen(Prefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything under 40 bytes cannot hold nonce and MAC; this check also keeps the sizes computed
    // below from going negative.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        r.error = QStringLiteral("保存的加密内容已损坏");
        return r;
    }
    QByteArray key;
    if (!loadKey(&key, false, &r.error))
        return r;
    const QByteArray &box = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Still counts the MAC: 45 bytes give 21 here and 5 of plain text.
    const qsizetype cipherLen = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherLen - qsizetype(crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES, quint64(cipherLen),
                                              nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // The MAC did not verify. A different key and altered text look the same here.
    if (rc != 0) {
        r.error = QStringLiteral("无法解密保存的内容（密钥文件不符）");
        return r;
    }
    r.ok = true;
    r.text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return r;
}
