/*
 * Builds the session and the in-memory server answers that the notice and note tests start from.
 * Short row structs go through noticeTable or noteTable and become tables with the columns of the
 * server's views; a test queues such a table on the fixture's server or moves it straight into a
 * list window. The fixture has to exist before a window sends a request, because it points the
 * session at that server. Author, update and publishing times are fixed values, so expected texts
 * can be written as literals, and maskNow takes out the clock times that differ from run to run.
 */
#pragma once
// What the notice and note tests share: a scripted server with a signed-in
// operator, captured messages, rows of notices and notes as the server
// sends them, and a way to act on the next modal dialog.
#include "core/globals.h"
#include "core/message_capture.h"
#include "platform/data/memtable.h"
#include "tests/support/fake_server.h"
#include "tests/support/next_modal.h"
#include "tests/support/temp_app_dir.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The member order matters: session is built from server.url(), so server has to be constructed
// first and destroyed after it.
struct NoticesFixture {
    FakeServer server;
    TestSession session;
    ScopedMessageCapture messages;

    // The operator id decides whose rows count as the user's own; the default 1 matches the
    // default opid of the row structs.
    explicit NoticesFixture(int opId = 1) : session(server.url(), 1, opId)
    {
        EditSession().OpRightName = QStringLiteral("业务员");
        // The 01030xx codes are the notice rights and the 01029xx codes the note rights; the
        // rights tests take single codes out of this list.
        EditSession().OpRightDetail =
            QStringLiteral("0102902,0102903,0102904,0102905,0102906,0103002,0103003,0103004,0103005,0103006");
        if (Session().WaitLoadingText.isEmpty())
            EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
        if (Session().WaitSavingText.isEmpty())
            EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
        if (Session().WaitDeletingText.isEmpty())
            EditSession().WaitDeletingText = QStringLiteral("正在删除数据，请稍候......");
    }
};

// Filled by position, so the field order is part of the interface: {12, title, content, 2, 41}
// means author 2 with 41 readings and the default period.
struct NoticeRow {
    qint64 id = 0;
    QString title;
    QString content;
    qint64 opid = 1;
    int viewcnt = 0;
    QString start = QStringLiteral("2030-01-01 08:00:00");
    QString end = QStringLiteral("2030-02-01 18:00:00");
};

// Needs two-digit parts and seconds; a text in another shape gives an invalid QDateTime.
inline QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Rows of "v_oa_callboard".
inline MemTable noticeTable(const QList<NoticeRow> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("callboardid"), FieldType::Int32), ColumnDef(QStringLiteral("title"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("content"), FieldType::WideMemo), ColumnDef(QStringLiteral("startdate"), FieldType::DateTime),
                  ColumnDef(QStringLiteral("enddate"), FieldType::DateTime), ColumnDef(QStringLiteral("opdate"), FieldType::DateTime),
                  ColumnDef(QStringLiteral("opid"), FieldType::Int32), ColumnDef(QStringLiteral("viewcnt"), FieldType::Int32),
                  ColumnDef(QStringLiteral("updatetime"), FieldType::DateTime), ColumnDef(QStringLiteral("updateopid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_op"), FieldType::WideString, 50), ColumnDef(QStringLiteral("by_updateop"), FieldType::WideString, 50)});
    for (const NoticeRow &r : rows) {
        t.append();
        t.field(u"callboardid").setInteger(r.id);
        t.field(u"title").setString(r.title);
        t.field(u"content").setString(r.content);
        t.field(u"startdate").setValue(at(r.start));
        t.field(u"enddate").setValue(at(r.end));
        t.field(u"opdate").setValue(at(QStringLiteral("2023-11-01 09:15:00")));
        t.field(u"opid").setInteger(r.opid);
        t.field(u"viewcnt").setInteger(r.viewcnt);
        t.field(u"updatetime").setValue(at(QStringLiteral("2023-11-02 10:20:30")));
        t.field(u"updateopid").setInteger(r.opid);
        // Author 1 gets the administrator's name, every other id the same second name.
        t.field(u"by_op").setString(r.opid == 1 ? QStringLiteral("管理员") : QStringLiteral("张伟"));
        t.field(u"by_updateop").setString(r.opid == 1 ? QStringLiteral("管理员") : QStringLiteral("张伟"));
        t.post();
    }
    t.mergeChangeLog();
    // An empty list gives a table with columns but no rows, the answer for "nothing found".
    if (!rows.isEmpty())
        t.first();
    return t;
}

// flag 1 is a private note, 0 one that other operators see as well.
struct NoteRow {
    qint64 id = 0;
    QString title;
    QString content;
    qint64 opid = 1;
    int flag = 1;
};

// Rows of "v_oa_note".
inline MemTable noteTable(const QList<NoteRow> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("noteid"), FieldType::Int32), ColumnDef(QStringLiteral("title"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("content"), FieldType::WideMemo), ColumnDef(QStringLiteral("flag"), FieldType::Int32),
                  ColumnDef(QStringLiteral("opdate"), FieldType::DateTime), ColumnDef(QStringLiteral("opid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("updatetime"), FieldType::DateTime), ColumnDef(QStringLiteral("updateopid"), FieldType::Int32),
                  ColumnDef(QStringLiteral("by_op"), FieldType::WideString, 50), ColumnDef(QStringLiteral("by_updateop"), FieldType::WideString, 50)});
    for (const NoteRow &r : rows) {
        t.append();
        t.field(u"noteid").setInteger(r.id);
        t.field(u"title").setString(r.title);
        t.field(u"content").setString(r.content);
        t.field(u"flag").setInteger(r.flag);
        t.field(u"opdate").setValue(at(QStringLiteral("2023-11-03 08:00:00")));
        t.field(u"opid").setInteger(r.opid);
        t.field(u"updatetime").setValue(at(QStringLiteral("2023-11-04 08:00:00")));
        t.field(u"updateopid").setInteger(r.opid);
        t.field(u"by_op").setString(QStringLiteral("操作员%1").arg(r.opid));
        t.field(u"by_updateop").setString(QStringLiteral("操作员%1").arg(r.opid));
        t.post();
    }
    t.mergeChangeLog();
    if (!rows.isEmpty())
        t.first();
    return t;
}

// Every time stamp of the client's clock ("now") written as <now>; the
// texts in `keep` (times the test typed) stay.
inline QString maskNow(const QString &text, const QStringList &keep = {})
{
    // Matches by shape and needs the seconds, so "2030-01-01 08:00" is left alone.
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    QString out;
    qsizetype from = 0;
    auto it = stamp.globalMatch(text);
    // Copies the text between two stamps unchanged and moves `from` behind each stamp:
    // "1,'2024-05-06 07:08:09',1" becomes "1,'<now>',1".
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        // The comparison is exact, so a kept time has to be given as it is sent, with seconds.
        out += keep.contains(m.captured()) ? m.captured() : QStringLiteral("<now>");
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

