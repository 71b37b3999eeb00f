#pragma once
// Opening addresses and files with the desktop's default programs.
// Only http and https addresses are opened as web pages; every other
// scheme is refused, so text from data or downloads cannot start programs.
#include <QString>
#include <QUrl>
#include <functional>

// Opens an http/https address in the default browser. False for any other
// scheme, an address without host, or when the desktop refused it.
bool OpenWebAddress(const QString &address);
// Opens an existing local file (by path) with its default program.
bool OpenLocalFile(const QString &path);

// Where the opened URLs go. Tests replace it to see what would be opened;
// an empty function restores the desktop. Returns the previous one.
using UrlOpener = std::function<bool(const QUrl &)>;
UrlOpener SetUrlOpener(UrlOpener opener);
