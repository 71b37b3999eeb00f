/*
 * Verifies detached Ed25519 signatures with libsodium. verifyFile reads a file and its signature
 * file and hands both to verifyData, which parses the key and the signature and compares them with
 * the data. A failure at any step leaves ok false and puts a message for the user in error.
 */
#include "signature_check.h"

#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

QByteArray SignatureCheck::parsePublicKey(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression hexRe(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Hex is tried first because 64 hex digits are also legal Base64; read that way they would
    // give 48 bytes and fail the length test.
    if (hexRe.match(t).hasMatch())
        return QByteArray::fromHex(t.toLatin1());
    const auto b = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (b && b.decoded.size() == crypto_sign_PUBLICKEYBYTES)
        return b.decoded;
    return {};
}

QByteArray SignatureCheck::parseSignature(const QByteArray &content)
{
    // The raw form is recognised by its exact size before any trimming, since a raw signature may
    // begin or end with a byte that looks like white space.
    if (content.size() == crypto_sign_BYTES)
        return content;
    const auto b = QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (b && b.decoded.size() == crypto_sign_BYTES)
        return b.decoded;
    return {};
}

SignatureCheck::Result SignatureCheck::verifyData(const QByteArray &data, const QByteArray &signatureFileContent,
                                                  const QString &publicKeyText)
{
    Result r;
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        r.error = QStringLiteral("加密库无法初始化");
        return r;
    }
    const QByteArray key = parsePublicKey(publicKeyText);
    if (key.isEmpty()) {
        r.error = publicKeyText.trimmed().isEmpty() ? QStringLiteral("未配置升级程序的签名公钥（UpdatePublicKey）")
                                                    : QStringLiteral("升级程序的签名公钥（UpdatePublicKey）格式不正确");
        return r;
    }
    const QByteArray sig = parseSignature(signatureFileContent);
    if (sig.isEmpty()) {
        r.error = QStringLiteral("签名文件缺失或格式不正确");
        return r;
    }
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                    reinterpret_cast<const unsigned char *>(data.constData()),
                                    quint64(data.size()),
                                    reinterpret_cast<const unsigned char *>(key.constData())) != 0) {
        r.error = QStringLiteral("数字签名验证失败");
        return r;
    }
    r.ok = true;
    return r;
}

SignatureCheck::Result SignatureCheck::verifyFile(const QString &file, const QString &publicKeyText, QByteArray *data)
{
    Result r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("无法读取文件：%1").arg(file);
        return r;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    QByteArray sig;
    QFile s(signaturePath(file));
    // A signature file that cannot be opened leaves sig empty, which verifyData reports. The read
    // limit bounds memory; the Base64 form needs only 88 characters.
    if (s.open(QIODevice::ReadOnly))
        sig = s.read(4096);
    r = verifyData(bytes, sig, publicKeyText);
    // The caller's buffer is written only after success, so it never receives unverified bytes.
    if (r.ok && data)
        *data = bytes;
    return r;
}
