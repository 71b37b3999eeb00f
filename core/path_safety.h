#pragma once
// File names that come from the server, a layout or a table: reduced to a
// plain base name that stays inside its folder.
#include <QString>
#include <optional>

// The last component of the name (either separator), or nullopt when that is
// empty, "." or "..", holds control characters, or would leave the folder
// (an existing link of that name counts as leaving).
std::optional<QString> SafeBaseName(const QString &folder, const QString &nameFromData);

// folder + "/" + SafeBaseName(...), or nullopt.
std::optional<QString> SafeFilePath(const QString &folder, const QString &nameFromData);
