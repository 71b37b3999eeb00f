#pragma once
// The sign-in remembered in config.ini, section "Other": account set,
// operator and (protected) password.
#include <QString>

class DataProtection;

struct RememberedLogin {
    int dbid = 0;
    QString dbname;
    int myid = 0;
    QString myname;
    QString mypwd;    // plain, in memory only
};

// Reads config.ini (ConfigIniPath) once. An old plain "mypwd" is returned as it is
// and written back protected at once. A protected value that cannot be opened
// (another user's key) reads as empty.
RememberedLogin ReadRememberedLogin(const DataProtection &protection);
RememberedLogin ReadRememberedLogin();
// Writes the five keys; "mypwd" protected (empty stays empty).
// False when the password could not be protected (then "mypwd" is emptied).
bool WriteRememberedLogin(const RememberedLogin &login, const DataProtection &protection);
bool WriteRememberedLogin(const RememberedLogin &login);
// After a password change: when the remembered sign-in is this operator of
// this account set, its password becomes `newPassword` (protected).
void UpdateRememberedPassword(int accountId, int opId, const QString &newPassword);
