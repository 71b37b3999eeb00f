#pragma once
// The editor of a record with line grids (a contract with its product lines,
// a shipment with its goods): header fields, one or more grids over tables
// whose rows keep their pending states (inserted, modified, deleted) until
// the one save, the column set-up over the lines as they stand, the Enter
// chain over the fields that can take input, and the hand-back of the saved
// row to the opener through recordSaved (an editor never writes into its
// opener's table).
//
// The save runs on a worker: by default one "AA_EditMulit/" request with the
// master and its lines, then the saved row read back. While it runs the
// editor does not close (退出, Esc); closed or destroyed all the same (its
// document host closing, its owner going), it is not touched afterwards and
// hands nothing back: afterLinesSave runs only while the editor is there.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QPointer>

#include <functional>
#include <vector>

class DataGrid;
class JsonRequest;
class LookupEdit;
class QLabel;
class QLineEdit;
class ServerReply;
class WaitSpinner;
struct GridLayoutRow;
struct WorkerOptions;

namespace forms {

struct SavedRecord;

// What a save of a lines editor came to.
struct LinesSaveOutcome {
    QString message; // the server's answer: "" saved, else the refusal
    qint64 key = 0; // the saved record's key (a new one's, once numbered)
    MemTable reloaded; // the saved row as read back
    bool exact = false; // `reloaded` holds exactly that record
};

// One save, built on the main thread from copies only; the functions run on
// the worker.
struct LinesSaveRequest {
    // The "AA_EditMulit/" body; false (with the reason) when it cannot be made.
    std::function<bool(JsonRequest &body, QString *error)> buildBody;
    // The answer's message and key.
    std::function<LinesSaveOutcome(const ServerReply &reply)> readReply;
    // A save of its own in place of the request above (fills message and key).
    std::function<LinesSaveOutcome(HttpClient &client)> send;
    // Whether the message means saved (default: empty).
    std::function<bool(const QString &message)> succeeded;
    // The message of a save that threw or whose body could not be made.
    std::function<QString(const QString &reason)> failureText;
    qint64 key = 0; // the record's key before the save (0 new)
    QString reloadView; // "v_aa_pactlist a"; empty: nothing read back
    QString keyField; // "pactid"
    QString announceTable; // told to the other windows after a success
    QString failedText; // the message when nothing came back
    const char *logWhere = "lines save"; // names the save in the error log
    HttpClient client; // the post
    HttpClient reloadClient; // the read-back
};

// The options every line grid of an editor shares: indicator, footer,
// editable, no sorting, one row selected, Enter moving to the next cell.
DataGrid *makeLineGrid(QWidget *parent, MemTable *table, const QString &keyField, const QString &name,
                       bool autoRowHeight = false);

// A lookup box named `name` with its hint; a picked-only one takes no typing.
LookupEdit *makeLookupBox(QWidget *parent, const char *name, const QString &hint, bool pickedOnly = false);

class LinesEditor : public FormWindow {
    Q_OBJECT
public:
    explicit LinesEditor(QWidget *owner = nullptr);
    ~LinesEditor() override;

    // A save is running.
    bool isSaving() const { return m_saving; }
    // Loads or a save running (tests wait for 0).
    int busyCount() const { return isBusy() ? 1 : 0; }

    // 退出 and Esc; nothing while a save runs.
    void reject() override;

Q_SIGNALS:
    // After every save that stored something, while the editor is there.
    void recordSaved(const forms::SavedRecord &saved);
    // Every save, with its result ("" or "no" saved, else what was shown).
    void saveFinished(const QString &result);

protected:
    // The Enter chain: `fields` in order, then `tail` (the first enabled
    // save button). A lookup that is picked only (read-only text) still
    // takes Enter: its popup is its input.
    void chainFields(const std::vector<QWidget *> &fields, std::function<QWidget *()> tail);
    // Where Enter in `from` goes by the chain (the override's fallback).
    QWidget *nextField(QWidget *from) const;

    // A load beside the editing: no wait box, the window stays usable,
    // `indicator` spins meanwhile; counted as busy. `ended` runs after it
    // while the editor is there.
    WorkerOptions sideLoad(WaitSpinner *indicator, std::function<void()> ended = {});
    // A load with the wait box; counted as busy. `ended` runs after it while
    // the editor is there and open.
    WorkerOptions formLoad(const QString &waitText, std::function<void()> ended = {});
    // The operator's captions of `layout` onto the panels, beside the editing.
    void loadLabels(const QString &layout, WaitSpinner *indicator, std::vector<QWidget *> panels);

    // The column set-up of a line grid: the dialog for `layout`, then the
    // layout read again and `apply` run over the lines as they stand (lines
    // not saved yet stay). False when the dialog changed nothing.
    bool configureLineColumns(const QString &layout, std::function<void(const std::vector<GridLayoutRow> &)> apply);
    // The layout read again on a worker and `apply` run over the lines.
    void reloadLineColumns(const QString &layout, std::function<void(const std::vector<GridLayoutRow> &)> apply);

    // Starts the save; false when one is running already.
    bool startLinesSave(LinesSaveRequest request, const QString &waitText);
    // The save's end, while the editor is there and open.
    virtual void afterLinesSave(LinesSaveOutcome &outcome) = 0;
    // Hands the saved row to the opener (an empty row when it did not come back).
    void handBack(qint64 key, bool modified, const LinesSaveOutcome &outcome);

    // A close request (the title bar's cross) while a save runs is refused,
    // whatever the window's own reject does.
    void closeEvent(QCloseEvent *event) override;

private:
    // Off while a load or save of its own runs (nested ones count); when the
    // last ends, on again with the focus back in the field that had it,
    // unless something else took it meanwhile.
    void holdWindow(bool busy);

    bool m_saving = false;
    int m_held = 0;
    QPointer<QWidget> m_focusBefore;
};

} // namespace forms
