#pragma once
// Emptying of folders (the program's temporary folder on exit).
#include <QString>

// Deletes everything inside the folder; the folder itself stays. Links are
// removed as links, never followed, and a folder that is itself a link is
// left alone. Failures are skipped.
void ClearFolder(const QString &folder);

// Empties and removes AppPath + "/Tmp".
void ClearTmpFolder();
