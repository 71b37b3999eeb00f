#pragma once
// The generic senders used by most windows: paged query, insert, update and
// delete of one table, and the statistics/reminder result sets. They run on
// worker threads with the caller's HTTP client, never show anything and
// never throw; callers show a non-empty text result.
#include <QString>

class HttpClient;
class MemTable;

// Page and row counts of one paged query, owned by its caller. The process
// globals DataPage and DataCount are written as well (the last query of any
// thread); a caller that runs beside other windows reads its own PageInfo.
struct PageInfo {
    int page = 0;        // "datapage"
    int count = 0;       // "datacount"
};

// "AA_GetPackData/". Closes `table` and zeroes the counts first; loads the
// table (cursor on the first row) only when "datacontent" carries a data
// set, and takes the counts only when both "datapage" and "datacount" read
// as integers. Returns whether the table was loaded; on any failure it stays
// closed and the counts 0.
bool SrvGetPackData(MemTable &table, HttpClient &client, int flag, const QString &tablename,
                    const QString &fldname, const QString &sort, int curpage, const QString &condition,
                    PageInfo *pageInfo = nullptr);

// One insert of "AA_Insert1/": the request fields, and the view the saved
// row is read back from.
struct InsertRequest {
    QString tbname;
    QString fldname;
    QString fldcontent;
    QString condition;   // the duplicate test
    QString repeat;      // the caption named when it fails
    QString tbid;        // key column
    int billflag = 0;
    int billid = 0;
    int referbillid = 0;
    QString reloadview;
    bool reload = true;  // read the new row back into the table
};

// One update of "AA_Update1/".
struct UpdateRequest {
    QString tbname;
    QString fldcontent;  // "col=value,…"
    QString checkid;
    QString checkfld;
    QString condition;   // the rows updated, and reloaded
    QString reloadview;
    QString keyfield;
    bool reload = true;
};

// One query of "RE_Report/".
struct ReportRequest {
    int modalflag = 0;
    int reportflag = 0;
    int dateflag = 0;
    QString startdate;
    QString enddate;
    QString condition1;
    QString condition2;
    QString condition3;
    QString sort;
};

// "AA_Insert1/". Returns the answer's "msg" ("" = saved) or "保存失败！".
// When the answer names the new id ("mytbid" > 0) and reload > 0, the row is
// reloaded from reloadview into `table` (tbid = id), whatever "msg" said.
// newId (optional) receives the id, 0 when none.
QString SrvInsert1(int reload, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldname, const QString &fldcontent, const QString &condition,
                   const QString &repeat, const QString &tbid, int billflag, int billid, int referbillid,
                   const QString &reloadview, int *newId = nullptr);
QString SrvInsert(const InsertRequest &request, MemTable &table, HttpClient &client, int *newId = nullptr);

// "AA_Update1/". Returns "msg" or "保存失败！". With an empty "msg" and
// reload > 0 the rows of `condition` are reloaded from reloadview into `table`.
QString SrvUpdate1(int reload, MemTable &table, HttpClient &client, const QString &tbname,
                   const QString &fldcontent, const QString &checkid, const QString &checkfld,
                   const QString &condition, const QString &reloadview, const QString &keyfield);
QString SrvUpdate(const UpdateRequest &request, MemTable &table, HttpClient &client);

// "AA_Delete1/". Returns "msg" or "删除失败！".
QString SrvDelete1(HttpClient &client, const QString &tbname, const QString &condition);

// "RE_Report/". Closes `table`, then loads it when "datacontent" carries a
// data set. Returns whether the table was loaded.
bool SrvReport(MemTable &table, HttpClient &client, int modalflag, int reportflag, int dateflag,
               const QString &startdate, const QString &enddate, const QString &condition1,
               const QString &condition2, const QString &condition3, const QString &sort);
bool SrvReport(const ReportRequest &request, MemTable &table, HttpClient &client);
