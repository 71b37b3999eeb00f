/*
 * Builds the widgets shared by the attachment windows and runs their pending rows through a
 * worker. The builders create everything under the given parent, which owns it, and hand back
 * pointers for the caller to connect or fill. RunPendingPass does the slow work of each row on the
 * worker and returns to the GUI thread after it to write status and progress into the table. It
 * addresses rows by number, so no row may be removed while a pass runs.
 */
#include "attachments/attachment_widgets.h"

#include "core/data_colours.h"
#include "core/grid_helpers.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "platform/data/memtable.h"
#include "platform/grid/data_grid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

QToolButton *AddToolButton(QWidget *parent, QBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
}

QLabel *AddHeaderRow(QWidget *parent, QBoxLayout *root, QProgressBar **bar)
{
    auto *head = new QHBoxLayout;
    auto *label = new QLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    *bar = new QProgressBar(parent);
    (*bar)->setFixedWidth(148);
    (*bar)->setVisible(false);
    // Stretch 1 gives the label the spare width, which keeps the bar at the right edge even when
    // the text is short.
    head->addWidget(label, 1);
    head->addWidget(*bar);
    root->addLayout(head);
    return label;
}

std::pair<QPushButton *, QPushButton *> AddBottomButtons(QWidget *parent, QBoxLayout *root, const QString &first,
                                                         const QString &second)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *a = new QPushButton(first, parent);
    auto *b = new QPushButton(second, parent);
    // no default button: Enter in a field must not save, import or export
    for (QPushButton *p : {a, b}) {
        p->setAutoDefault(false);
        p->setDefault(false);
    }
    row->addWidget(a);
    row->addWidget(b);
    root->addLayout(row);
    return {a, b};
}

GridColumn PicFileGridColumn(const char *field, const QString &caption, int width, GridEditorKind editor, bool readOnly)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = caption;
    c.width = width;
    c.editor = editor;
    c.readOnly = readOnly;
    return c;
}

DataGrid *AddPicFileGrid(QWidget *parent, QBoxLayout *root, MemTable *table, const GridDefinition &definition,
                         bool checkBoxes)
{
    auto *grid = new DataGrid(parent);
    GridOptions o;
    o.footer = false;
    o.editable = true;
    o.sorting = false;
    o.checkBoxes = checkBoxes;
    o.autoRowHeight = true;
    o.enterMovesToNextCell = true;
    grid->setOptions(o);
    grid->setDefinition(definition);
    grid->setTable(table);
    ApplyGridStyles(grid);
    root->addWidget(grid, 1);
    return grid;
}

void DeletePendingRow(QWidget *owner, MemTable &table, DataGrid *grid)
{
    if (!table.isOpen() || table.isEmpty())
        return;
    const int row = grid->focusedRow();
    // The negative row is tested first, so that UpStatusOf is not asked about a row that does not
    // exist. A transferred row ends here without a question.
    if (row < 0 || UpStatusOf(table, row) == UpDone)
        return;
    if (AskYesNo(LangText(QStringLiteral("是否确定删除数据？")), owner))
        table.deleteRow(row);
}

void ClearPendingRows(QWidget *owner, MemTable &table)
{
    if (!table.isOpen() || table.isEmpty())
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定清空数据？")), owner))
        return;
    table.beginUpdate();
    // Goes from the last row to the first, because a deletion moves the later rows up. With
    // waiting rows 0 to 3, an upward loop would delete row 0 and then step past the row that took
    // its place.
    for (int row = table.recordCount() - 1; row >= 0; --row) {
        if (UpStatusOf(table, row) != UpDone)
            table.deleteRow(row);
    }
    table.endUpdate();
}

// The panel is not put into a layout here: the caller places it and shows it when a transfer
// starts. Bar and label are its children and go with it.
QWidget *AddProgressPanel(QWidget *parent, QProgressBar **bar, QLabel **label)
{
    auto *panel = new QWidget(parent);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    *bar = new QProgressBar(panel);
    (*bar)->setFixedWidth(100);
    *label = new QLabel(panel);
    row->addWidget(*bar);
    row->addWidget(*label);
    row->addStretch(1);
    panel->setVisible(false);
    return panel;
}

void FillParticulars(QTextEdit *edit, const QList<QPair<QString, QString>> &lines)
{
    edit->clear();
    QTextCursor c(edit->document());
    QTextCharFormat label;
    label.setForeground(edit->palette().color(QPalette::Active, QPalette::WindowText));
    QTextCharFormat value;
    value.setForeground(QColor(DataColour::Emphasis));
    value.setFontWeight(QFont::Bold);
    // The blank line goes between entries only: two entries give label, value, empty line, label,
    // value, and nothing after the last value.
    for (int i = 0; i < lines.size(); ++i) {
        c.insertText(LangText(lines[i].first) + QStringLiteral("\n"), label);
        c.insertText(lines[i].second, value);
        if (i + 1 < lines.size())
            c.insertText(QStringLiteral("\n\n"), label);
    }
    // The edit's own cursor is carried along by the insertions, so it goes back to the top to show
    // the first line of a long text.
    edit->moveCursor(QTextCursor::Start);
}

void RunPendingPass(QWidget *window, MemTable *table, QProgressBar *bar, std::vector<PendingUpload> pending,
                    PendingPass pass)
{
    // Three pending rows give a bar from 0 to 3, moved one step per row whether the row succeeds
    // or fails. An empty list gives 0 to 0, which Qt draws as a busy indicator, and the worker
    // goes straight to the closing step.
    bar->setRange(0, int(pending.size()));
    bar->setValue(0);
    bar->setVisible(true);
    QPointer<QProgressBar> progress(bar);
    WorkerOptions options = pass.options;
    // The callback already in the options runs first, so the window has taken note of the end of
    // the work before usable is called.
    options.onBusy = [inner = std::move(options.onBusy), usable = pass.usable](bool busy) {
        if (inner)
            inner(busy);
        if (!busy && usable)
            usable();
    };
    RunWorker(window, std::move(options), [table, progress, pending, pass](WorkerContext &ctx) {
        QStringList failures;
        for (const PendingUpload &p : pending) {
            // A failed row does not stop the pass; its reason joins the failure lines and the next
            // row follows.
            const RowOutcome outcome = pass.work(p);
            if (!outcome.ok)
                failures.append(UploadFailureLine(p.row, p.data.username, outcome.reason));
            const bool alive = ctx.sync([&] {
                SetUpStatus(*table, p.row, outcome.ok ? UpDone : UpFailed);
                if (pass.applied)
                    pass.applied(outcome);
                progress->setValue(progress->value() + 1);
            });
            // A false result from sync ends the pass at once, without the closing step and without
            // a failure message.
            if (!alive)
                return;
        }
        ctx.sync([&] {
            progress->setVisible(false);
            if (pass.done)
                pass.done(failures);
        });
        if (!failures.isEmpty())
            ctx.setMessage(LangText(pass.failureHead) + QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n")));
    });
}
