/*
 * Shared behaviour of the editors that save a record together with its lines. Slow work runs in
 * workers: side loads show a small indicator and leave the window usable, while form loads, column
 * reloads and saves disable it through one counted hold. A save sends the request and reads the
 * record back in the worker, then gives the outcome to afterLinesSave in the main thread, and
 * saveFinished follows when the worker ends. The window can be gone by then, so the callbacks
 * check for it first.
 */
#include "forms/lines_editor.h"

#include "core/data_changes.h"
#include "core/error_log.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/record_editor.h"
#include "forms/source_view.h"
#include "listtools/grid_column_config.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/wait_spinner.h"

#include <QCloseEvent>
#include <QPointer>

#include <memory>

namespace forms {

DataGrid *makeLineGrid(QWidget *parent, MemTable *table, const QString &keyField, const QString &name, bool autoRowHeight)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(name);
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.footer = true;
    o.editable = true;
    o.sorting = false;
    o.multiSelect = false;
    o.autoRowHeight = autoRowHeight;
    o.enterMovesToNextCell = true;
    grid->setOptions(o);
    ApplyGridStyles(grid);
    grid->setKeyField(keyField);
    grid->setTable(table);
    return grid;
}

LookupEdit *makeLookupBox(QWidget *parent, const char *name, const QString &hint, bool pickedOnly)
{
    auto *e = new LookupEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(hint);
    // A read-only box takes no typing, so its value has to be picked or set by code.
    if (pickedOnly)
        e->setReadOnly(true);
    return e;
}

LinesEditor::LinesEditor(QWidget *owner) : FormWindow(owner)
{
    qRegisterMetaType<forms::SavedRecord>();
    // a dialog of its own design size, as the record editors, within the screen
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    fitScreenOnShow = true;
}

LinesEditor::~LinesEditor() = default;

// Esc and the closeForm of a modal window come through here and do nothing during a save. The flag
// is still set while afterLinesSave runs; it is down when saveFinished is emitted.
void LinesEditor::reject()
{
    if (m_saving)
        return;
    FormWindow::reject();
}

void LinesEditor::closeEvent(QCloseEvent *event)
{
    // A document is let go even during a save, because its host is already closing.
    if (m_saving && !isDocument()) {
        event->ignore();
        return;
    }
    FormWindow::closeEvent(event);
}

void LinesEditor::chainFields(const std::vector<QWidget *> &fields, std::function<QWidget *()> tail)
{
    EnterChain &chain = enterChain();
    chain.add(fields);
    chain.setTail(std::move(tail));
    chain.setOverride([this](QWidget *from) { return nextField(from); });
}

QWidget *LinesEditor::nextField(QWidget *from) const
{
    // The cast is needed because enterChain() makes the chain on first use and so is not const.
    return const_cast<LinesEditor *>(this)->enterChain().nextInOrder(from);
}

// Start a worker with the returned options: the count has already gone up, and only their
// onBusy(false) brings it down again. Otherwise isBusy() would hold for good.
WorkerOptions LinesEditor::sideLoad(WaitSpinner *indicator, std::function<void()> ended)
{
    QPointer<LinesEditor> self(this);
    QPointer<WaitSpinner> shown(indicator);
    WorkerOptions o = QuietWorkerOptions();
    o.onBusy = [self, shown, ended = std::move(ended)](bool busy) {
        if (!self)
            return;
        ShowActivityIndicator(shown, busy);
        if (!busy && ended)
            ended();
    };
    // Comes after onBusy is set, because countBusy wraps the callback it finds; one assigned later
    // would drop the count.
    countBusy(o);
    return o;
}

// Holds nest. With two overlapping loads the count goes 0, 1, 2, 1, 0: the window is disabled at
// the first step and enabled at the last.
void LinesEditor::holdWindow(bool busy)
{
    if (busy) {
        if (m_held++ == 0) {
            // Remembered before disabling, which takes the focus away.
            m_focusBefore = focusWidget();
            setEnabled(false);
        }
        return;
    }
    // A release without a hold is ignored, so the count never falls below zero.
    if (m_held == 0 || --m_held > 0)
        return;
    // Qt gives no focus to a disabled window: enabled first, then the focus;
    // the wait box took the activation with it
    setEnabled(true);
    if (isVisible())
        activateWindow();
    QWidget *before = m_focusBefore.data();
    m_focusBefore.clear();
    // The old field gets the focus back only if no other has taken it and it can still accept it.
    if (!focusWidget() && before && before->isEnabled() && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}

WorkerOptions LinesEditor::formLoad(const QString &waitText, std::function<void()> ended)
{
    QPointer<LinesEditor> self(this);
    WorkerOptions o;
    o.waitText = waitText;
    o.focusWindowAfter = false;
    o.disableWindow = false; // holdWindow
    o.onBusy = [self, ended = std::move(ended)](bool busy) {
        if (!self)
            return;
        self->holdWindow(busy);
        // The window has been given back by now, so ended may set the focus. It is skipped for a
        // window hidden in the meantime.
        if (busy || !ended || !self->isVisible())
            return;
        ended();
    };
    countBusy(o);
    return o;
}

void LinesEditor::loadLabels(const QString &layout, WaitSpinner *indicator, std::vector<QWidget *> panels)
{
    // Weak pointers, as a panel may be destroyed while the layout loads.
    std::vector<QPointer<QWidget>> targets(panels.begin(), panels.end());
    RunWorker(this, sideLoad(indicator), [layout, targets](WorkerContext &ctx) {
        const std::vector<GridLayoutRow> rows = LoadLabelCfg(layout);
        ctx.sync([&] {
            for (const QPointer<QWidget> &p : targets)
                if (p)
                    ApplyLabelCfg(p, rows);
        });
    });
}

// True means that the reload has started, not that the columns are in place; apply runs later.
bool LinesEditor::configureLineColumns(const QString &layout, std::function<void(const std::vector<GridLayoutRow> &)> apply)
{
    if (!OpenGridColumnConfig(layout))
        return false;
    reloadLineColumns(layout, std::move(apply));
    return true;
}

void LinesEditor::reloadLineColumns(const QString &layout, std::function<void(const std::vector<GridLayoutRow> &)> apply)
{
    // The columns are rebuilt over the lines as they stand: unsaved lines and
    // edits stay (the tables hold every column of their views).
    QPointer<LinesEditor> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.focusWindowAfter = false;
    o.disableWindow = false;
    o.onBusy = [self](bool busy) {
        if (self)
            self->holdWindow(busy);
    };
    countBusy(o);
    RunWorker(this, std::move(o), [layout, apply = std::move(apply)](WorkerContext &ctx) {
        const GridCfgResult rows = LoadGridCfg(layout, true);
        // apply is called unchecked, so the caller must pass a function.
        ctx.sync([&] { apply(rows.rows); });
    });
}

// False means that a save is already running and this request was dropped. The request needs
// either send, or both buildBody and readReply.
bool LinesEditor::startLinesSave(LinesSaveRequest request, const QString &waitText)
{
    if (m_saving)
        return false;
    m_saving = true;
    auto result = std::make_shared<QString>();
    // whether this save still holds the window (main thread only)
    auto held = std::make_shared<bool>(false);
    QPointer<LinesEditor> self(this);
    WorkerOptions o;
    o.waitText = waitText;
    o.focusWindowAfter = false;
    o.disableWindow = false; // holdWindow
    o.onBusy = [self, result, held](bool busy) {
        if (!self)
            return;
        if (busy) {
            self->holdWindow(true);
            *held = true;
            return;
        }
        // Normally the step after the save has released the hold already. This covers a step that
        // did not run; without the flag a second release could end the hold of another load.
        if (*held) {
            *held = false;
            self->holdWindow(false);
        }
        // Cleared before the signal, so that a receiver may close the window or start the next
        // save.
        self->m_saving = false;
        emit self->saveFinished(*result);
    };
    countBusy(o);
    RunWorker(this, std::move(o), [self, request = std::move(request), result, held](WorkerContext &ctx) mutable {
        // Without a rule of its own, a request counts an empty message as success.
        const auto succeeded = [&](const QString &m) { return request.succeeded ? request.succeeded(m) : m.isEmpty(); };
        const auto failure = [&](const QString &why) {
            return request.failureText ? request.failureText(why) : request.failedText + why;
        };
        LinesSaveOutcome out;
        out.message = request.failedText;
        out.key = request.key;
        try {
            if (request.send) {
                out = request.send(request.client);
            } else {
                JsonRequest body;
                QString error;
                // When the body cannot be built nothing is sent, but the key stays that of the
                // request, so an existing record is still read back below.
                if (!request.buildBody(body, &error)) {
                    out.message = failure(error);
                } else {
                    const ServerReply reply = PostToServer(request.client, QStringLiteral("AA_EditMulit/"), body);
                    out = request.readReply(reply);
                    // Announced only after a success, and only on this path: a request with its
                    // own send gets no announcement here.
                    if (succeeded(out.message) && !request.announceTable.isEmpty())
                        DataChanges::announce(request.announceTable);
                }
            }
            // Reads the one record back, for key 42 with the condition keyField=42. A key of zero
            // or less has nothing to read.
            if (out.key > 0 && !request.reloadView.isEmpty())
                SrvGetPackData(out.reloaded, request.reloadClient, 0, request.reloadView, QStringLiteral("*"),
                               request.keyField + QStringLiteral(" asc"), 1,
                               request.keyField + QLatin1Char('=') + QString::number(out.key));
        } catch (...) {
            // The exception ends here, so the step below still gets an outcome, with the failure
            // as its message.
            LogCaughtException(request.logWhere);
            out.message = failure(CurrentExceptionText());
        }
        out.exact = !request.keyField.isEmpty() && holdsExactly(out.reloaded, request.keyField, out.key);
        *result = out.message;
        // closed or gone meanwhile: the step does not run. The window is
        // given back first, so that the step can put the focus into a field.
        ctx.sync([&] {
            if (*held) {
                *held = false;
                self->holdWindow(false);
            }
            // Called after failures too, so the step has to look at the message.
            self->afterLinesSave(out);
        });
    });
    return true;
}

void LinesEditor::handBack(qint64 key, bool modified, const LinesSaveOutcome &outcome)
{
    SavedRecord saved;
    saved.key = key;
    saved.modified = modified;
    // The row is passed on only if the read-back gave exactly this record; otherwise it is empty
    // and the receiver has just the key.
    saved.row = outcome.exact ? outcome.reloaded : MemTable();
    emit recordSaved(saved);
}

} // namespace forms
