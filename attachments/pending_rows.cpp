/*
 * Moves attachment rows between a MemTable and plain PicFileRow values, and turns local files into
 * new rows. Cells are reached by column name through small helpers, so a table lacking a column
 * reads as empty or zero and ignores writes to it. AddLocalFiles appends rows in state 0.
 * CollectPendingRows later copies out the rows not yet done, and ReadPendingFile loads their bytes
 * under the same size limit. Rows are addressed by zero-based index, which holds only while no row
 * before them is removed.
 */
#include "attachments/pending_rows.h"

#include "attachments/attachment_widgets.h"

#include "core/number_utils.h"
#include "core/startup.h"
#include "platform/data/memtable.h"
#include "platform/grid/grid_types.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>

namespace {

int col(const MemTable &t, const char *name) { return t.findColumn(QString::fromLatin1(name)); }

QString textAt(const MemTable &t, int row, const char *name)
{
    const int c = col(t, name);
    return c < 0 ? QString() : t.text(row, c);
}

// A missing column and a null cell both give 0, so callers can't tell them from a stored zero.
qint64 intAt(const MemTable &t, int row, const char *name)
{
    const int c = col(t, name);
    return c < 0 || t.isNull(row, c) ? 0 : t.intValue(row, c);
}

// Skips a column the table doesn't have, so a narrower structure from the server doesn't stop the
// other values from being written.
void put(MemTable &t, int row, const char *name, const QVariant &v)
{
    const int c = col(t, name);
    if (c >= 0)
        t.setValue(row, c, v);
}

} // namespace

std::vector<ColumnDef> PicFileColumns()
{
    auto c = [](const char *n, FieldType t, int size = 0) { return ColumnDef(QString::fromLatin1(n), t, size); };
    return {c("picfileid", FieldType::Int32),       c("opid", FieldType::Int32),
            c("opdate", FieldType::DateTime),       c("referbilltype", FieldType::Int32),
            c("refermasterid", FieldType::Int32),   c("referdetailid", FieldType::Int32),
            c("defaultflag", FieldType::Boolean),   c("bm", FieldType::Boolean),
            c("username", FieldType::WideString, 200), c("filename", FieldType::WideString, 100),
            c("remark", FieldType::WideString, 500), c("filetype", FieldType::WideString, 20),
            c("filesize", FieldType::WideString, 30), c("filepath", FieldType::WideString, 500),
            c("upstatus", FieldType::Int32),        c("showflag", FieldType::Int32)};
}

GridDefinition PendingRowsGridDefinition()
{
    GridDefinition d;
    const auto column = PicFileGridColumn;
    GridColumn state = column("upstatus", QStringLiteral("状态"), 50, GridEditorKind::ImageCombo, true);
    state.showDescription = false;
    state.alignment = Qt::AlignCenter;
    // The item values are the UpStatus numbers; a new status needs an item here as well.
    state.imageItems = {ImageComboItem {0, -1, QStringLiteral("等待"), QIcon(QStringLiteral(":/icons/status/print_0.svg"))},
                        ImageComboItem {1, -1, QStringLiteral("已传输"), QIcon(QStringLiteral(":/icons/status/print_1.svg"))},
                        ImageComboItem {2, -1, QStringLiteral("失败"), QIcon(QStringLiteral(":/icons/status/print_2.svg"))}};
    d.columns = {state,
                 column("defaultflag", QStringLiteral("默认"), 60, GridEditorKind::CheckBox, false),
                 column("username", QStringLiteral("名称"), 220, GridEditorKind::Text, false),
                 column("remark", QStringLiteral("备注"), 220, GridEditorKind::Text, false),
                 column("filetype", QStringLiteral("类型"), 70, GridEditorKind::Text, true),
                 column("filesize", QStringLiteral("大小"), 70, GridEditorKind::Text, true),
                 column("filepath", QStringLiteral("路径"), 220, GridEditorKind::Text, true),
                 column("bm", QStringLiteral("保密"), 60, GridEditorKind::CheckBox, false)};
    return d;
}

// Leaves out "upstatus" and the three owner columns, which are read or passed separately.
PicFileRow ReadPicFileRow(const MemTable &t, int row)
{
    PicFileRow r;
    r.picfileid = intAt(t, row, "picfileid");
    // Any nonzero value counts as true, so a flag stored as 1 or as -1 reads the same.
    r.defaultflag = intAt(t, row, "defaultflag") != 0;
    r.bm = intAt(t, row, "bm") != 0;
    r.username = textAt(t, row, "username");
    r.filename = textAt(t, row, "filename");
    r.remark = textAt(t, row, "remark");
    r.filetype = textAt(t, row, "filetype");
    r.filesize = textAt(t, row, "filesize");
    r.filepath = textAt(t, row, "filepath");
    r.showflag = int(intAt(t, row, "showflag"));
    return r;
}

int UpStatusOf(const MemTable &t, int row) { return int(intAt(t, row, "upstatus")); }

void SetUpStatus(MemTable &t, int row, int status) { put(t, row, "upstatus", status); }

int AppendPicFileRow(MemTable &t, const PicFileRow &r, const PicFileOwner &owner)
{
    t.append();
    // The cursor stands on the new row right after append, so its index is taken here and the
    // values below are written by that index.
    const int row = t.recNo();
    t.post();
    // "picfileid" is not taken from `r`; the new row keeps whatever append left there.
    put(t, row, "upstatus", 0);
    put(t, row, "referbilltype", owner.referBillType);
    put(t, row, "refermasterid", owner.referMasterId);
    put(t, row, "referdetailid", owner.referDetailId);
    put(t, row, "defaultflag", r.defaultflag);
    put(t, row, "bm", r.bm);
    put(t, row, "username", r.username);
    put(t, row, "filename", r.filename);
    put(t, row, "remark", r.remark);
    put(t, row, "filetype", r.filetype);
    put(t, row, "filesize", r.filesize);
    put(t, row, "filepath", r.filepath);
    put(t, row, "showflag", r.showflag);
    return row;
}

// Each path ends up in one place: `missing`, `refused` or a new row. One bad file doesn't stop the
// rest.
AddedFiles AddLocalFiles(MemTable &table, const QStringList &paths, const AddFilesOptions &options)
{
    AddedFiles out;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A folder fails this test too and is listed as missing.
        if (!info.isFile()) {
            out.missing.append(info.fileName());
            continue;
        }
        const qint64 kb = PicFileSizeKb(info.size());
        if (!SizeLimitOk(kb)) {
            out.refused.append(QStringLiteral("%1（%2K）").arg(info.fileName()).arg(kb));
            continue;
        }
        PicFileRow r = NewPicFileRow(info.absoluteFilePath(), info.size(),
                                     options.guid ? options.guid() : NewGuidText(), options.lowerExtension);
        if (options.forceShowflag >= 0)
            r.showflag = options.forceShowflag;
        // Runs after showflag is settled, because the default follows it. With forceShowflag 1 and
        // forceDefault -1 the row becomes default; with forceDefault 0 it does not, whatever
        // showflag says.
        r.defaultflag = options.forceDefault >= 0 ? options.forceDefault != 0 : r.showflag == 1;
        AppendPicFileRow(table, r, options.owner);
        ++out.added;
    }
    return out;
}

QString AddedFilesMessage(const AddedFiles &added)
{
    QStringList parts;
    if (!added.refused.isEmpty())
        parts.append(QStringLiteral("以下文件超过51200K，未添加：\r\n") + added.refused.join(QStringLiteral("\r\n")));
    if (!added.missing.isEmpty())
        parts.append(QStringLiteral("以下文件不存在，未添加：\r\n") + added.missing.join(QStringLiteral("\r\n")));
    return parts.join(QStringLiteral("\r\n"));
}

std::vector<PendingUpload> CollectPendingRows(const MemTable &table)
{
    std::vector<PendingUpload> out;
    // A closed table gives an empty list. The index kept with each copy lets the result be written
    // back to its row.
    for (int row = 0; table.isOpen() && row < table.recordCount(); ++row) {
        // A null state reads as 0 and is therefore sent.
        if (UpStatusOf(table, row) != UpDone)
            out.push_back({row, ReadPicFileRow(table, row)});
    }
    return out;
}

QString UploadFailureLine(int row, const QString &name, const QString &reason)
{
    // server messages often end with their own mark; one is enough
    QString why = reason.trimmed();
    while (why.endsWith(QStringLiteral("！")) || why.endsWith(QLatin1Char('!')))
        why.chop(1);
    // Row 2, "a.pdf" and "磁盘已满！！" give "序号3（a.pdf）：磁盘已满！". Name and reason go in with one call, so
    // a "%3" inside a file name is not taken for a placeholder.
    return QStringLiteral("序号%1（%2）：%3！").arg(row + 1).arg(name, why);
}

RowOutcome ReadPendingFile(const QString &path, QByteArray *data)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {false, QStringLiteral("文件不存在")};
    // Tested again because the file may have grown since its row was added.
    if (!SizeLimitOk(PicFileSizeKb(info.size())))
        return {false, QStringLiteral("文件超过51200K")};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("文件无法读取：") + f.errorString()};
    *data = f.readAll();
    // An empty result is a failure, so a zero-byte file is not uploaded.
    if (data->isEmpty())
        return {false, QStringLiteral("文件内容为空")};
    return {true, {}};
}
