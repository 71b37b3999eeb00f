/*
 * Loads and stores the last sign-in, with the password protected in the configuration and plain
 * only in the struct. Reading can also write, because a password found in clear is sealed on the
 * spot. A password change reads the sign-in, compares its owner and rewrites the whole of it
 * through the same functions.
 */
#include "remembered_login.h"

#include "core/config_ini.h"
#include "platform/os/data_protection.h"

namespace {

const QString kOther = QStringLiteral("Other");

} // namespace

RememberedLogin ReadRememberedLogin(const DataProtection &protection)
{
    RememberedLogin login;
    const IniSection other = ReadConfigSection(kOther);
    login.dbid = other.integer(QStringLiteral("dbid"), 0);
    login.dbname = other.text(QStringLiteral("dbname"));
    login.myid = other.integer(QStringLiteral("myid"), 0);
    login.myname = other.text(QStringLiteral("myname"));
    const DataProtection::Unprotected pwd = protection.unprotect(other.text(QStringLiteral("mypwd")));
    if (pwd.ok) {
        login.mypwd = pwd.text;
        if (pwd.legacyPlain && !pwd.text.isEmpty()) {
            // An old file kept the password in clear: seal it now.
            QString sealed;
            // If sealing fails the old text stays in the file, and the next read tries again.
            if (protection.protect(pwd.text, &sealed))
                WriteConfigText(kOther, QStringLiteral("mypwd"), sealed);
        }
    }
    return login;
}

RememberedLogin ReadRememberedLogin()
{
    return ReadRememberedLogin(DataProtection());
}

bool WriteRememberedLogin(const RememberedLogin &login, const DataProtection &protection)
{
    QString sealed;
    bool ok = true;
    if (!login.mypwd.isEmpty())
        ok = protection.protect(login.mypwd, &sealed);
    if (!ok)
        sealed.clear(); // never store the password in clear
    bool written = WriteConfigText(kOther, QStringLiteral("dbid"), QString::number(login.dbid));
    // The call stands before "&& written" so that one failed key does not keep the later ones from
    // being written.
    written = WriteConfigText(kOther, QStringLiteral("dbname"), login.dbname) && written;
    written = WriteConfigText(kOther, QStringLiteral("myid"), QString::number(login.myid)) && written;
    written = WriteConfigText(kOther, QStringLiteral("myname"), login.myname) && written;
    written = WriteConfigText(kOther, QStringLiteral("mypwd"), sealed) && written;
    return ok && written;
}

bool WriteRememberedLogin(const RememberedLogin &login)
{
    return WriteRememberedLogin(login, DataProtection());
}

void UpdateRememberedPassword(int accountId, int opId, const QString &newPassword)
{
    // A missing "myid" reads as 0, so an opId of 0 could otherwise match a file that remembers
    // nobody.
    if (opId < 1)
        return;
    const DataProtection protection;
    RememberedLogin login = ReadRememberedLogin(protection);
    if (login.dbid != accountId || login.myid != opId)
        return;
    login.mypwd = newPassword;
    WriteRememberedLogin(login, protection);
}
