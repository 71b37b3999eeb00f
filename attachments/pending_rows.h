#pragma once
// The table of pending attachment rows shared by the attachment editor and
// the batch import: its grid, reading and appending rows, and the upload
// pass with one result per row.
#include "attachments/picfile_rules.h"

#include <QStringList>
#include <functional>
#include <vector>

class MemTable;
struct ColumnDef;
struct GridDefinition;

// UpStatus of a row ("upstatus").
enum UpStatus : int { UpWaiting = 0, UpDone = 1, UpFailed = 2 };

// The columns of "aa_picfile" as the server reports them; used when the
// structure query brought none.
std::vector<ColumnDef> PicFileColumns();
// 状态, 默认, 名称, 备注, 类型, 大小, 路径, 保密.
GridDefinition PendingRowsGridDefinition();

PicFileRow ReadPicFileRow(const MemTable &table, int row);
int UpStatusOf(const MemTable &table, int row);
void SetUpStatus(MemTable &table, int row, int status);
// Appends a row from `r` with "upstatus" 0 and the owner columns given.
int AppendPicFileRow(MemTable &table, const PicFileRow &r, const PicFileOwner &owner);

// Rows from local files: the size limit first (files of 51201 KB and more
// are not read and come back in `refused`), then a row each.
struct AddedFiles {
    int added = 0;
    QStringList refused;   // "name（n K）" of files over the limit
    QStringList missing;   // names that were not there any more
};
struct AddFilesOptions {
    PicFileOwner owner;            // ids written into the new rows
    bool lowerExtension = true;    // the file dialog's files; captured and merged ones keep theirs
    int forceShowflag = -1;        // -1: the picture test decides
    int forceDefault = -1;         // -1: pictures are default
    std::function<QString()> guid; // NewGuidText by default
};
AddedFiles AddLocalFiles(MemTable &table, const QStringList &paths, const AddFilesOptions &options);
// The message listing refused and missing files; empty when none.
QString AddedFilesMessage(const AddedFiles &added);

// The rows a save sends (states 0 and 2), taken on the GUI thread so that
// the worker never reads the table.
struct PendingUpload {
    int row = 0;
    PicFileRow data;
};
std::vector<PendingUpload> CollectPendingRows(const MemTable &table);
// The outcome of one row and its failure line "序号n（name）：reason！".
struct RowOutcome {
    bool ok = false;
    QString reason;
};
QString UploadFailureLine(int row, const QString &name, const QString &reason);
// The whole file of a pending row, within the size limit; a failed outcome
// when it is gone, too large or unreadable.
RowOutcome ReadPendingFile(const QString &path, QByteArray *data);
