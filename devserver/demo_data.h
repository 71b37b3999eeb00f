#pragma once
// Demonstration data for a new database (devserver/demo/).
#include <QString>
#include <QStringList>

namespace devserver {

class Database;

// Loads the demonstration data; `logins` receives one line per operator
// with his sign-in name and password.
bool loadDemoData(Database &db, QStringList *logins, QString *error);

} // namespace devserver
