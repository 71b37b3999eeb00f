#pragma once
// Process globals. The connection, sign-in and start-up values are the
// session (session.h): Session().OpId, set on the GUI thread. What stays here
// is not session state: the process's own objects, the counts of the last
// paged query and the fixed formats.
#include "session.h"

#include <QString>
#include <QStringList>
#include <atomic>

class TClt_DM1;
class TFrm_Main;
class TFrm_WaitLoading1;

// --- the process's own objects (made and released on the GUI thread)
inline TClt_DM1 *Clt_DM1 = nullptr;
inline TFrm_Main *Frm_Main = nullptr;
inline TFrm_WaitLoading1 *Frm_WaitLoading1 = nullptr;
// private wait box of the dialogs that run before the shared one exists
inline TFrm_WaitLoading1 *DialogWaitBox = nullptr;

// One of the session's texts (WaitLoadingText ...), or `fallback` while
// InitGlobals has not run.
inline QString TextOr(const QString &text, const char *fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// --- last paged query, written by SrvGetPackData on whatever thread runs it;
// each sender also hands its caller its own counts, which is what callers read
inline std::atomic<int> DataPage{0};
inline std::atomic<int> DataCount{0};

// --- date and time formats of the whole process
inline const QString ProcessDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString ProcessTimeFormat = QStringLiteral("hh:mm:ss");
inline const QString ProcessDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
