#pragma once
// Checks a downloaded program against its detached Ed25519 signature.
//
// The signature lives beside the file as <file>.sig and holds the 64
// signature bytes either raw or as Base64 text. The publisher's public key
// is pinned by a setting: 32 bytes as Base64 (44 characters) or as 64
// hexadecimal digits.
#include <QByteArray>
#include <QString>

class SignatureCheck {
public:
    static QString signaturePath(const QString &file) { return file + QStringLiteral(".sig"); }

    // The 32 key bytes of a setting, or empty when the text is neither form.
    static QByteArray parsePublicKey(const QString &text);
    // The 64 signature bytes of a signature file's content, or empty.
    static QByteArray parseSignature(const QByteArray &content);

    struct Result {
        bool ok = false;
        QString error;     // why the check failed, for the user
    };
    static Result verifyData(const QByteArray &data, const QByteArray &signatureFileContent,
                             const QString &publicKeyText);
    // Reads the file and its signature file and verifies. `data`, when given,
    // receives the exact bytes that were verified, so that the caller can run
    // those bytes rather than reopen a file that may have changed since.
    static Result verifyFile(const QString &file, const QString &publicKeyText, QByteArray *data = nullptr);
};
