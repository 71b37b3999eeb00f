#pragma once
// The start page's HTML: the links it carries, the filling of its template
// and the files of the "Navigator" folder. No web view here, so the page
// can be built and checked without one.
#include <QList>
#include <QString>
#include <QUrl>

class MemTable;

// One of the twelve tiles: its link name and the ribbon command it runs.
struct NavigatorIconLink {
    QString linkName;  // "ShowForm_KHML"
    QString caption;   // "客户目录"
    QString handler;   // "B_B_CustomerListClick"
};
const QList<NavigatorIconLink> &NavigatorIconLinks();

// One of the nine reminder links, in the order they are tested.
struct NavigatorWarnLink {
    QString linkName;   // "ShowForm_HTJZ"
    QString countField; // "ht_htjz": field of the "XT_Warn/" answer and placeholder
    int kind = 0;       // ReminderKind of the list it opens
    QString right;      // browse right tested before opening
    QString pathWord;   // word of the denial's menu path
};
const QList<NavigatorWarnLink> &NavigatorWarnLinks();

inline const QString NavigatorPrintStyleLink = QStringLiteral("ShowForm_DYYS");
inline const QString NavigatorNoticeLinkPrefix = QStringLiteral("ShowForm_NBGG");
inline const QString NavigatorPageFileName = QStringLiteral("index.html");
inline const QString NavigatorDenialMenuPath = QStringLiteral("员工目录->员工资料->");

// The page template kept with the program.
QString NavigatorTemplate();

// Text put into the page: &, <, >, " and ' written as entities.
QString NavigatorEscape(const QString &text);

// The list items of the current notices (columns "title", "by_op", "opdate",
// "callboardid"), numbered from 1 in row order; the single "暂无内部公告！"
// item when the table holds no row.
QString NavigatorNoticeItems(MemTable &notices);

// A count of the "XT_Warn/" answer: the field of its first row, 0 when the
// table is closed or empty, the field is missing or null.
int NavigatorWarnCount(MemTable &warn, const QString &field);

// The template with every placeholder replaced: the notices, the nine
// reminder counts and the print-style count, each count with a blank on
// either side.
QString BuildNavigatorHtml(const QString &pageTemplate, MemTable &notices, MemTable &warn, int printStyleCount);

// AppPath + "/Navigator".
QString NavigatorFolder();

// Writes the page into the folder as "index.html" (UTF-8), together with
// the style sheet, the script and the pictures it names when they are
// missing or differ. Every file is written to a temporary file first and
// renamed, so a reader never sees half a page. False with a reason when a
// file could not be written.
bool WriteNavigatorFiles(const QString &folder, const QString &html, QString *error = nullptr);

// What the page does with a navigation.
struct NavigatorDecision {
    bool accept = false; // let the view follow it (only the page file itself)
    QString linkName;    // one of the page's own links to act on, else empty
};
// Only the page file itself is loaded. A target is acted on only when it is
// a local file address inside the page's folder whose name is one of the
// page's own link names (a notice link followed by digits included); every
// other target (remote addresses, other folders, unknown names) is refused.
NavigatorDecision DecideNavigatorNavigation(const QUrl &target, const QString &folder);
