#pragma once
// The parts the attachment windows share: tool rows, the explanation header
// with its progress bar, the grid of attachment rows with delete and clear,
// the particulars beside a viewer, and one pass over the pending rows on a
// worker with a status per row and the list of failures.
#include "attachments/pending_rows.h"
#include "core/worker_road.h"
#include "platform/grid/grid_types.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <utility>

class DataGrid;
class MemTable;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

QToolButton *AddToolButton(QWidget *parent, QBoxLayout *row, const char *name, const QString &caption);
// A bold explanation label and, at its right, a hidden progress bar.
QLabel *AddHeaderRow(QWidget *parent, QBoxLayout *root, QProgressBar **bar);
// Two buttons at the right end of a new row. Neither is a default button:
// Enter presses one only when it has the focus.
std::pair<QPushButton *, QPushButton *> AddBottomButtons(QWidget *parent, QBoxLayout *root, const QString &first,
                                                         const QString &second);
GridColumn PicFileGridColumn(const char *field, const QString &caption, int width, GridEditorKind editor, bool readOnly);
// An editable grid over `table` (tick boxes in the indicator when asked).
DataGrid *AddPicFileGrid(QWidget *parent, QBoxLayout *root, MemTable *table, const GridDefinition &definition,
                         bool checkBoxes);

// "删除": the focused row unless it was transferred, after the question.
void DeletePendingRow(QWidget *owner, MemTable &table, DataGrid *grid);
// "清空": every row not transferred, after the question.
void ClearPendingRows(QWidget *owner, MemTable &table);

// The hidden download panel of the viewers: a bar and the speed label.
QWidget *AddProgressPanel(QWidget *parent, QProgressBar **bar, QLabel **label);

// Label and value lines: labels in the window text colour, values red and bold.
void FillParticulars(QTextEdit *edit, const QList<QPair<QString, QString>> &lines);

// One pass over `pending`: `work` runs on the worker for each row; the row's
// status (1 or 2) and the progress bar follow on the GUI thread; `done` gets
// the failure lines at the end and they are shown under `failureHead`.
// `options` carry the wait text and the window's busy count (countBusy).
struct PendingPass {
    WorkerOptions options;
    QString failureHead;
    std::function<RowOutcome(const PendingUpload &)> work;
    std::function<void(const RowOutcome &)> applied; // GUI thread, after each row
    std::function<void(const QStringList &failures)> done;
    std::function<void()> usable; // GUI thread, once the window is usable again
};
void RunPendingPass(QWidget *window, MemTable *table, QProgressBar *bar, std::vector<PendingUpload> pending,
                    PendingPass pass);
