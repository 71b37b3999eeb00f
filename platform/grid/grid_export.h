#pragma once
// Export of a DataGrid to a file: .xlsx, .xls, .txt, .html and .xml. What
// goes out is the grid as shown with every group expanded: band captions
// (merged cells), column captions, group rows, group footers and the footer;
// data cells keep their types (numbers, dates, booleans). A grid with check
// boxes exports only its checked rows.
//
// The platform reports and asks through values and callbacks; the caller
// shows the messages (no message box here).
#include <QDateTime>
#include <QString>
#include <functional>

class DataGrid;
class QWidget;

enum class GridExportFormat { Xlsx, Xls, Text, Html, Xml };

struct GridExportResult {
    enum class Status {
        Ok,
        NoData,         // nothing to export (no rows, or no checked row)
        Cancelled,      // no file chosen
        Declined,       // the file exists and overwriting was declined
        Failed,         // the file could not be written: see error
    };
    Status status = Status::Failed;
    QString fileName;   // as chosen (trimmed)
    QString error;
    bool ok() const { return status == Status::Ok; }
};

// Writes the grid into fileName (replacing it). allRows: every row even in
// a grid with check boxes.
GridExportResult exportGridToFile(const DataGrid &grid, const QString &fileName, GridExportFormat format,
                                  bool allRows = false);

// The folder the save dialog starts in: the last folder an export went to
// while it still exists, else the user's documents folder (else home).
QString gridExportStartFolder(const QString &lastFolder, const QString &documentsFolder);
// The folder of the last export of this process (empty before the first).
QString lastGridExportFolder();

// The file name a save dialog proposes: the owner's window text, "_" and the
// caption of the tab page the grid sits on directly (if any), "_" and the
// time stamp yyyyMMddHHmmss. Without an owner: "_" and the time stamp.
// pageCaption, when given, stands for the tab caption: a window that makes
// the grid itself a tab page names that page so.
QString proposedExportFileName(const QWidget *owner, const DataGrid &grid, const QDateTime &now,
                               const QString &pageCaption = {});

// The file filter of the save dialog, in format order.
QString gridExportFilter();
GridExportFormat gridExportFormatOfFilterIndex(int index);   // 0-based
// The format a file name asks for by its extension; fallback when unknown.
GridExportFormat gridExportFormatOfName(const QString &fileName, GridExportFormat fallback);

struct GridExportPrompts {
    // Asks for the file; returns the chosen name (empty: cancelled) and sets
    // the format. Empty: the standard save dialog.
    std::function<QString(const QString &proposedName, GridExportFormat *format)> chooseFile;
    // Asked when the chosen file exists; true overwrites.
    std::function<bool(const QString &fileName)> confirmOverwrite;
    // A grid with check boxes and none ticked exports every row (the grid's
    // ticks are left alone); otherwise it has nothing to export.
    bool wholeListWhenNoneChecked = false;
    // The page caption for the proposed name (see proposedExportFileName).
    QString pageCaption;
};

// The whole road: nothing to export -> NoData (no dialog); the file dialog;
// the overwrite question; the export with a wait cursor.
GridExportResult exportGridInteractive(const QWidget *owner, const DataGrid &grid, const GridExportPrompts &prompts);

// The standard save dialog (first filter preselected, default suffix xlsx).
QString chooseGridExportFile(const QString &proposedName, GridExportFormat *format);
// Replaces the standard save dialog process-wide (tests); returns the previous one.
using GridExportFileChooser = std::function<QString(const QString &proposedName, GridExportFormat *format)>;
GridExportFileChooser setGridExportFileChooser(GridExportFileChooser chooser);
