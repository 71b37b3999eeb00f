#pragma once
// Demonstration data for a new database (devserver/demo/).
#include <QString>
#include <QStringList>

namespace devserver {

class Database;

// Loads the demonstration data; `logins` receives one line per operator
// with his sign-in name and password.
bool loadDemoData(Database &db, QStringList *logins, QString *error);

// The generated products and customers of the paged master-data lists
// (demo/demo_masterdata.sql), after loadDemoData.
bool loadDemoCatalog(Database &db, QString *error);

// The demonstration print templates: rows of the server's template list
// ("PR_Warn/") and their files in `templateDir` ("AA_GetFile/" "fileflag" 2).
bool loadDemoPrintTemplates(Database &db, const QString &templateDir, QString *error);

} // namespace devserver
