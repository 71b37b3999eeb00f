#pragma once
// The report runner: one print style's template, the data sets "PR_Print/"
// answers for it, the attachment pictures a contract list shows, the title,
// then the designer, the preview or printing without a dialog, and the
// printed count of the caller's rows once the output succeeded.
//
// Runs are serialised: while one runs, PrintRunActive() is true and a second
// run is refused with a message (the lists disable their print commands).
#include "printing/print_styles.h"
#include "printing/printing_open.h"

#include <QList>
#include <QString>
#include <array>
#include <memory>

class HttpClient;
class MemTable;
class QWidget;
class ReportEngine;

struct PrintRunRequest {
    bool design = false;
    int recordId = 0;            // "tbid" when not designing
    QString condition;           // sent as it stands
    QString keyColumn;           // of the caller's table, for the count
    int styleId = 0;             // "RecID" of the style
    bool withPictures = false;   // the contract list's kind-1 run
    // Settings, copied on the main thread before a worker starts.
    bool preview = true;         // CfgPrintPreview
    int picFlag = 0;             // CfgPrintPicFlag
    QString titlePrefix;         // AccountName or UserCompanyName
};

// The request with the settings of the signed-in account. Main thread.
PrintRunRequest MakePrintRunRequest();

struct PrintJob {
    PrintStyle style;
    std::unique_ptr<ReportEngine> engine;
    std::array<std::unique_ptr<MemTable>, 5> tables;  // FDM_Print1..5 of this run
    QString error;               // not empty: the run stops, nothing is output
    PrintJob();
    ~PrintJob();
};

// "PR_Print/" into `target`: "flag" the style's flag1, "flag1" its flag2,
// "flag2" the data set number, "tbid", "condition". An empty answer leaves
// the table closed and is no failure; a failed request or a server message
// is (false with the reason).
bool FetchPrintData(MemTable &target, HttpClient &client, int flag, int flag1, int setNo, int tbid,
                    const QString &condition, QString *error = nullptr);
// Fills "图片" of every row from the attachment named in "文件名称" ("s_"
// copies unless picFlag is 1). A row whose picture fails stays as it was.
void FetchPrintPictures(MemTable &table, HttpClient &client, int picFlag);

// Steps up to the output: style, template, data sets, pictures, title. Safe
// on a worker thread (touches no window and no process-wide table).
std::unique_ptr<PrintJob> PreparePrintJob(const PrintRunRequest &req, HttpClient &print, HttpClient &file);
// The output step on the main thread: designer, preview (modal) or print
// without a dialog. True when something was printed or exported.
bool OutputPrintJob(PrintJob &job, const PrintRunRequest &req, QWidget *parent);
// printqty + 1 of each row of `source` whose key column holds one of `ids`;
// tables without "printqty" stay as they are. Returns the rows changed.
int CountPrinted(MemTable &source, const QString &keyColumn, const QList<qint64> &ids);

// Marks a run for its lifetime; isActive() false when another run holds it.
class PrintRunGuard {
public:
    PrintRunGuard();
    ~PrintRunGuard();
    PrintRunGuard(const PrintRunGuard &) = delete;
    PrintRunGuard &operator=(const PrintRunGuard &) = delete;
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
};
// A complete run on the main thread (the requests block it, as the lists
// expect): prepare, output, then the count of the record id's row. Failures
// end in a message (`failed` set) and nothing is printed or counted. True
// when printed or exported.
bool PrintReportByCfg(bool design, int recordId, const QString &condition, const QString &keyColumn,
                      MemTable *source, bool countFlag, int styleId, QWidget *parent = nullptr,
                      bool *failed = nullptr);
