/*
 * Runs one record through load, edit and save. The first show sets the rights and starts the load;
 * its worker fetches the row and returns to the main thread to fill the fields. A save button sets
 * SaveMode, then save() validates and plans on the main thread and sends from a worker, and
 * afterSave emits the stored row before it closes the window or empties it for the next record.
 * IsModify and RecordId must be set before the first show, because FormShow and LoadRecord read
 * them.
 */
#include "forms/record_editor.h"
#include "core/save_result.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/form_builders.h"
#include "forms/record_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace forms {

QString requiredFieldText(const QString &caption)
{
    // The loop removes repeated colons of either width, so "名称：：" also becomes "名称".
    QString c = caption.trimmed();
    while (c.endsWith(QStringLiteral("：")) || c.endsWith(QLatin1Char(':')))
        c.chop(1);
    return c + QStringLiteral("不能为空，请重新输入！");
}

RecordEditor::RecordEditor(const EditorSpec &spec, QWidget *owner) : FormWindow(owner), m_spec(spec)
{
    // Lets the record travel as a signal argument through queued connections, which need a
    // registered type.
    qRegisterMetaType<forms::SavedRecord>();
    initIcons();
    // a fixed-size dialog of its design size, not a window sized to the main one
    sizeToMainOnShow = false;
    leastSize = QSize();
    fitScreenOnShow = true;
    setWindowTitle(m_spec.caption);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint)
                   & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    // The lambda calls the virtual nextOnEnter at each Enter, so a subclass's own order applies
    // although the chain is set up in this constructor.
    enterChain().setOverride([this](QWidget *from) { return nextOnEnter(from); });
    const SaveButtons b = makeSaveButtons(this);
    BitBtn1 = b.saveNew;
    BitBtn2 = b.saveExit;
    BitBtn3 = b.cancel;
    connect(BitBtn1, &QPushButton::clicked, this, &RecordEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &RecordEditor::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &RecordEditor::BitBtn3Click);
}

void RecordEditor::buildUi()
{
    // Fields are built here and not in the constructor, where the subclass's buildFields could not
    // be reached yet. Each show event calls this, so the flag keeps a second layout from being
    // built.
    if (m_built)
        return;
    m_built = true;
    if (m_spec.buttonsBeside) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto *fields = new QVBoxLayout;
        fields->setContentsMargins(0, 0, 0, 0);
        row->addLayout(fields, 1);
        buildFields(fields);
        addSaveButtonColumn(row, {BitBtn1, BitBtn2, BitBtn3});
        return;
    }
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(10);
    buildFields(root);
    addSaveButtonRow(root, {BitBtn1, BitBtn2, BitBtn3});
}

void RecordEditor::showEvent(QShowEvent *event)
{
    buildUi();
    // The layout must exist before its size hint is read. A window of 400x300 with a hint of
    // 420x280 is fixed at 420x300; later shows leave the size alone.
    if (!wasShown())
        setFixedSize(size().expandedTo(minimumSizeHint()));
    FormWindow::showEvent(event);
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (enterChain().handle(watched, event))
        return true;
    return FormWindow::eventFilter(watched, event);
}

QWidget *RecordEditor::nextOnEnter(QWidget *from)
{
    return enterChain().nextInOrder(from);
}

void RecordEditor::FormShow()
{
    BitBtn1->setEnabled(m_spec.addRight.isEmpty() || HasRight(m_spec.addRight));
    BitBtn2->setEnabled(m_spec.editRight.isEmpty() || HasRight(m_spec.editRight));
    // A key left over from the opener is dropped for a new record. The load still runs, with key
    // 0, but only IsModify 1 insists on getting exactly one row.
    if (IsModify != 1)
        RecordId = 0;
    if (!m_spec.labelLayout.isEmpty()) {
        // the operator's captions; nothing waits for them
        const QString layout = m_spec.labelLayout;
        QPointer<RecordEditor> self(this);
        WorkerOptions options = QuietWorkerOptions();
        RunWorker(this, std::move(options), [self, layout](WorkerContext &ctx) {
            const std::vector<GridLayoutRow> rows = LoadLabelCfg(layout);
            ctx.sync([&] { ApplyLabelCfg(self, rows); });
        });
    }
    LoadRecord();
}

void RecordEditor::LoadRecord()
{
    // The worker gets copies of the client and of the texts, made here on the main thread, so it
    // reads no members while it waits for the server.
    HttpClient client = NHP_Edit1;
    const QString view = m_spec.loadTable.isEmpty() ? m_spec.view : m_spec.loadTable;
    const QString sort = m_spec.keyField + QStringLiteral(" asc");
    const QString condition = m_spec.keyField + QLatin1Char('=') + SqlNumber(RecordId);
    QPointer<RecordEditor> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    // onBusy below does both jobs itself: it enables the window first and then sets the focus, as
    // a disabled field cannot take it.
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->setEnabled(!busy);
        if (busy)
            return;
        self->focusFirst();
        emit self->loadFinished();
    };
    countBusy(options);
    RunWorker(this, std::move(options), [self, client, view, sort, condition](WorkerContext &ctx) mutable {
        MemTable record;
        SrvGetPackData(record, client, 0, view, QStringLiteral("*"), sort, 1, condition);
        ctx.sync([&] {
            self->FDM_Edit1 = std::move(record);
            if (self->IsModify == 1 && (!self->FDM_Edit1.isOpen() || self->FDM_Edit1.recordCount() != 1)) {
                // nothing to compare a change with: saving could only do harm
                self->m_loadFailed = true;
                self->BitBtn1->setEnabled(false);
                self->BitBtn2->setEnabled(false);
                ctx.setMessage(LangText(RecordLoadFailedText));
                return;
            }
            self->showRecord();
        });
    });
}

void RecordEditor::showRecord()
{
    if (IsModify != 1) {
        resetForNew();
        return;
    }
    fillFromRecord();
}

void RecordEditor::resetForNew()
{
    clearForNew();
    TypedName.clear();
}

QPushButton *RecordEditor::firstEnabledSaveButton() const
{
    for (QPushButton *b : {BitBtn1, BitBtn2})
        if (b->isEnabled())
            return b;
    return BitBtn3;
}

void RecordEditor::focusFirst()
{
    if (QWidget *w = firstField())
        w->setFocus(Qt::OtherFocusReason);
}

bool RecordEditor::require(QWidget *field, const QString &text, const QString &message)
{
    // The text is tested as passed: a single blank counts as filled unless the caller trims it.
    if (!text.isEmpty())
        return true;
    ShowMsg(LangText(message));
    if (field)
        field->setFocus(Qt::OtherFocusReason);
    return false;
}

bool RecordEditor::requireField(QWidget *field, const QString &text, const QString &caption)
{
    return require(field, text, requiredFieldText(caption));
}

void RecordEditor::BitBtn1Click()
{
    // Tested again because the handlers are public and can be called without a click, as
    // confirmLeave does with BitBtn2Click.
    if (!BitBtn1->isEnabled() || isBusy())
        return;
    SaveMode = 0;
    save();
}

void RecordEditor::BitBtn2Click()
{
    if (!BitBtn2->isEnabled() || isBusy())
        return;
    // IsModify 0 gives 1 (insert and close), IsModify 1 gives 2 (update and close); afterSave
    // chooses the key by this value.
    SaveMode = IsModify + 1;
    save();
}

void RecordEditor::BitBtn3Click()
{
    reject();
}

bool RecordEditor::confirmLeave()
{
    // True means the window may close. hasChanges comes last, so the fields are compared only when
    // a question is possible at all.
    if (!m_spec.askOnExit || m_leaving || isBusy() || !hasChanges())
        return true;
    if (!AskYesNo(LangText(QStringLiteral("当前数据已更改，是否保存？")), this))
        return true;
    // Yes: save and close when the save succeeds
    if (BitBtn2->isEnabled())
        BitBtn2Click();
    return false;
}

void RecordEditor::reject()
{
    if (m_saving || !confirmLeave())
        return;
    // Set before the base class closes the window, so another pass through confirmLeave does not
    // ask again.
    m_leaving = true;
    FormWindow::reject();
}

void RecordEditor::closeEvent(QCloseEvent *event)
{
    if (m_saving && !isDocument()) {
        event->ignore();
        return;
    }
    FormWindow::closeEvent(event);
}

void RecordEditor::save()
{
    if (m_loadFailed || !validate())
        return;
    SavePlan plan;
    try {
        // Planning reads the fields, so it happens here before the worker starts; an exception
        // ends the save with nothing sent and the entries kept.
        plan = planSave(nowText());
    } catch (const std::exception &e) {
        ShowMsg(LangText(QStringLiteral("保存失败：")) + QString::fromUtf8(e.what()));
        return;
    }
    HttpClient client = NHP_Edit1;
    const EditorSpec spec = m_spec;
    QPointer<RecordEditor> self(this);

    WorkerOptions options;
    options.waitText = Session().WaitSavingText;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    // Shared by the worker, which writes the result, and onBusy, which reports it in saveFinished;
    // it outlives this function for both.
    auto result = std::make_shared<QString>();
    options.onBusy = [self, result](bool busy) {
        if (!self)
            return;
        self->setEnabled(!busy);
        if (busy)
            return;
        self->m_saving = false;
        // After a save that closed the editor the window is hidden, and focusing it would take the
        // focus from the opener.
        if (self->isVisible()) {
            self->activateWindow();
            self->focusFirst();
        }
        emit self->saveFinished(*result);
    };
    countBusy(options);
    m_saving = true;
    RunWorker(this, std::move(options), [self, client, spec, plan, result](WorkerContext &ctx) mutable {
        MemTable reloaded;
        QString r;
        int newId = 0;
        // The order decides: unchanged wins over a send of its own, that over update, and a plan
        // with none of them set is an insert.
        if (plan.unchanged) {
            r = QStringLiteral("no");
        } else if (plan.send) {
            r = LangText(plan.send(client, reloaded, &newId));
        } else if (plan.update) {
            UpdateRequest u;
            u.tbname = spec.table;
            u.fldcontent = plan.setList;
            u.checkid = plan.checkid;
            u.checkfld = plan.checkfld;
            u.condition = plan.rowCondition;
            u.reloadview = plan.reloadView.isEmpty() ? spec.view : plan.reloadView;
            u.keyfield = spec.keyField;
            r = LangText(SrvUpdate(u, reloaded, client));
        } else {
            InsertRequest in;
            in.tbname = spec.table;
            in.fldname = plan.fldname;
            in.fldcontent = plan.fldcontent;
            in.condition = plan.condition;
            in.repeat = plan.repeat;
            in.tbid = spec.keyField;
            in.billflag = plan.billflag;
            in.billid = plan.billid;
            in.referbillid = plan.referbillid;
            in.reloadview = plan.reloadView.isEmpty() ? spec.view : plan.reloadView;
            r = LangText(SrvInsert(in, reloaded, client, &newId));
        }
        *result = r;
        if (!IsSaveSuccess(r)) {
            // the entries stay for correction
            ctx.setMessage(r);
            return;
        }
        // afterSave touches widgets and emits signals, so it has to run on the main thread.
        ctx.sync([&] { self->afterSave(r, reloaded, newId); });
    });
}

void RecordEditor::afterSave(const QString &result, MemTable &reloaded, qint64 newId)
{
    // Only an empty result carries a stored row. Any other result that passed IsSaveSuccess emits
    // no recordSaved and goes straight on to closing or emptying.
    if (result.isEmpty()) {
        FDM_Edit1 = std::move(reloaded);
        SavedRecord saved;
        saved.modified = SaveMode == 2;
        // Updating record 42 hands back 42; an insert hands back the key the server gave. RecordId
        // must therefore still be untouched here.
        saved.key = saved.modified ? RecordId : newId;
        saved.row = FDM_Edit1;
        emit recordSaved(saved);
    }
    if (SaveMode != 0) {
        m_leaving = true;
        accept();
        return;
    }
    resetForNew();
    if (FDM_Edit1.isOpen())
        FDM_Edit1.clearRows();
    // The next save is of a new record, whatever the editor was opened for.
    IsModify = 0;
    // After record 42 was opened to modify and saved with BitBtn1, a following BitBtn2 gives
    // SaveMode 1, not 2, and so cannot report the new row under key 42.
    RecordId = 0;
}

} // namespace forms
