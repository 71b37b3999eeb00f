#pragma once
#include <QString>

namespace devserver {

// Upper-case pinyin initials of the common (GB2312 level-1) characters of a
// name, with ASCII letters and digits kept; other characters are left out.
QString pinyinInitials(const QString &text);

} // namespace devserver
