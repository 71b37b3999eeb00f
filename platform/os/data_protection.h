#pragma once
// Per-user protection of stored secrets (remembered passwords, server codes).
// A secret is sealed with a random key kept in a file readable by the user
// alone; the sealed text starts with a fixed prefix so that an old plain
// value in a settings file or table can still be told apart and migrated.
#include <QByteArray>
#include <QString>

class DataProtection {
public:
    // Prefix of every protected text.
    static constexpr const char *Prefix = "DP1:";

    // Uses the key file of the current user (see defaultKeyFile()).
    DataProtection();
    explicit DataProtection(QString keyFile);

    // <config folder of the user>/<organisation>/<application>/data.key,
    // from QStandardPaths::AppConfigLocation (~/.config/... on Linux).
    static QString defaultKeyFile();
    QString keyFile() const { return m_keyFile; }

    static bool isProtected(const QString &text);

    // Seals `plain`. The key file is created on first use (mode 0600, its
    // folder 0700). Returns false with a reason when no key is available.
    bool protect(const QString &plain, QString *out, QString *error = nullptr) const;

    struct Unprotected {
        bool ok = false;          // false: the text could not be opened (wrong key file, damaged text)
        bool legacyPlain = false; // the text was an old plain value: the caller writes it back protected
        QString text;
        QString error;
    };
    // Opens a protected text. A text without the prefix is an old plain value
    // and comes back as it is, flagged legacyPlain. An empty text is empty.
    Unprotected unprotect(const QString &stored) const;

private:
    bool loadKey(QByteArray *key, bool create, QString *error) const;

    QString m_keyFile;
};
