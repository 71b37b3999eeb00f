/*
 * Posts the records of a sheet one by one and writes the result lines to a file. RunImportRows
 * settles the paired captions once, then sends the cells of each record and hands its result to
 * onRow; a failed row does not stop the run.
 */
#include "staff/import_run.h"

#include "core/globals.h"
#include "platform/net/http_client.h"
#include "platform/sheet/sheet_data.h"
#include "staff/import_kinds.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

void RunImportRows(const ImportRunInput &input, const SheetData &sheet,
                   const std::function<void(const ImportRowResult &)> &onRow, const std::function<bool()> &cancelled)
{
    HttpClient client;   // 5000 ms to connect, 30000 ms for the answer
    if (!input.token.isEmpty())
        client.setHeader(input.tokenHeader, input.token);
    // Filled side by side, so the values read through `columns` line up with `fields`; an unpaired
    // caption is not sent at all.
    QStringList fields;
    QList<int> columns;
    for (int i = 0; i < input.captions.size(); ++i) {
        if (input.pairing.value(i, -1) >= 0) {
            fields << input.captions.at(i);
            columns << input.pairing.at(i);
        }
    }
    for (qsizetype r = 0; r < sheet.rowCount(); ++r) {
        // Asked before each row, so a request under way is finished and rows already sent are not
        // taken back.
        if (cancelled && cancelled())
            break;
        // Record 0 is reported as row 2 and record 9 as row 11.
        const int rowIndex = int(r) + 2;
        QStringList values;
        for (int c : std::as_const(columns))
            values << ImportCellText(sheet.cell(r, c));
        QString text;
        const HttpResult res = client.post(input.url, ImportRowBody(input.head, input.kind, rowIndex, fields, values).toJson());
        // An error without a text of its own gets the generic one, because an empty text would
        // count as success below.
        if (!res.ok)
            text = res.errorText.isEmpty() ? QStringLiteral("导入失败！") : res.errorText;
        else
            text = ImportReplyText(res.body);
        const bool failed = !text.isEmpty();
        onRow(ImportRowResult {failed, rowIndex, ImportResultLine(failed, rowIndex, text)});
    }
}

QString WorkbookErrorText(const QString &detail)
{
    return QStringLiteral("您要导入的文件错误，请重新选择！详细信息：") + detail;
}

bool WriteImportResultFile(const QString &path, const QStringList &lines, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &l : lines)
        data += l.toUtf8() + "\r\n";
    // The result needs no check here: QSaveFile remembers a write error, and commit() then fails
    // and leaves an existing file as it was.
    f.write(data);
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString ImportResultFolder()
{
    const QFileInfo app(Session().AppPath);
    if (!Session().AppPath.isEmpty() && app.isDir() && app.isWritable())
        return Session().AppPath;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation may return an empty path; the home folder then takes its place.
    if (docs.isEmpty())
        docs = QDir::homePath();
    QDir().mkpath(docs);
    return docs;
}
