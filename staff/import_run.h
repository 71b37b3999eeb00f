#pragma once
// The import run of the wizard without its window: one "AA_InputData/" per
// record of the sheet, on the calling (worker) thread, one after another;
// and the result files. Everything the run needs is copied in on the main
// thread before it starts.
#include "platform/net/json_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class SheetData;

struct ImportRunInput {
    int kind = 0;
    QStringList captions;      // the field list in pairing-grid order
    QList<int> pairing;        // column of each caption, -1 unpaired
    JsonRequest head;          // ServerRequestHead, taken on the main thread
    QString url;               // SrvUrl + "AA_InputData/"
    QByteArray tokenHeader;    // the session token's header name and value
    QByteArray token;
};

struct ImportRowResult {
    bool failed = false;
    int rowIndex = 0;          // 2 for the first record
    QString line;              // the result line
};

// Sends every record; `onRow` gets each result as it comes. `cancelled`
// (optional) stops the run between rows.
void RunImportRows(const ImportRunInput &input, const SheetData &sheet,
                   const std::function<void(const ImportRowResult &)> &onRow,
                   const std::function<bool()> &cancelled = {});

// The message when a workbook or its sheet cannot be read.
QString WorkbookErrorText(const QString &detail);

// Writes the lines, UTF-8 with a byte-order mark and one CRLF per line.
bool WriteImportResultFile(const QString &path, const QStringList &lines, QString *error = nullptr);
// A folder the user may write: the program's folder when writable, else
// the user's documents folder.
QString ImportResultFolder();
