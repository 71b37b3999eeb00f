/*
 * Runs an edit dialog for one record, from loading it to handing the saved row back to a grid. The
 * first show sets the rights and the key and loads the row. A save button sets SaveMode, then save
 * checks the fields, plans the insert or update on the main thread and sends it on a worker.
 * afterSave emits the stored row, or asks for a reload when there is not exactly one, and
 * ConnectWriteBack turns these signals into changes of the list.
 */
#include "masterdata/master_editor.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "masterdata/masterdata_ui.h"
#include "platform/grid/data_grid.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

MasterEditor::MasterEditor(const MasterEditorSpec &spec, QWidget *owner) : QDialog(owner), m_spec(spec)
{
    setWindowTitle(m_spec.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *row = new QHBoxLayout(this);
    m_fields = new QVBoxLayout;
    m_fields->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_fields, 1);
    const md::SaveButtons b = md::saveButtonColumn(this, row);
    BitBtn1 = b.saveNew;
    BitBtn2 = b.saveExit;
    BitBtn3 = b.cancel;
    connect(BitBtn1, &QPushButton::clicked, this, &MasterEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &MasterEditor::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &MasterEditor::BitBtn3Click);
}

QString MasterEditor::todayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString MasterEditor::nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void MasterEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs once for each dialog object. The last field is asked for only now, and it may be
    // missing.
    if (!m_shown) {
        m_shown = true;
        if (QWidget *last = lastEnterField())
            last->installEventFilter(this);
        FormShow();
    }
}

void MasterEditor::FormShow()
{
    BitBtn1->setEnabled(HasRight(m_spec.addRight));
    BitBtn2->setEnabled(HasRight(m_spec.editRight));
    RecordId = 0;
    // RecordId stays 0 for a new record, without a source grid, or when the focused row has no
    // valid key.
    if (IsModify != 0 && SourceView) {
        const QVariant key = SourceView->focusedValue(m_spec.keyField);
        RecordId = key.isValid() ? key.toLongLong() : 0;
    }
    startSideLoads();
    loadRecord();
}

void MasterEditor::loadRecord()
{
    // While this is above 0, save returns at once, so nothing is sent before the record has
    // arrived.
    ++m_busy;
    HttpClient client = NHP_Edit1;
    const QString view = m_spec.view;
    const QString key = m_spec.keyField;
    const qint64 id = RecordId;
    const int mode = IsModify;
    QPointer<MasterEditor> self(this);
    WorkerOptions options;
    options.waitText = WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        --self->m_busy;
        self->focusName();
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, view, key, id, mode](WorkerContext &ctx) mutable {
        MemTable row;
        // With key field goodsid and id 42 the condition is "goodsid=42". A new record asks with
        // 0, and its fields are cleared whatever comes back.
        SrvGetPackData(row, client, 0, view, QStringLiteral("*"), key + QStringLiteral(" asc"), 1,
                       key + u'=' + SqlNumber(id));
        ctx.sync([&] {
            self->FDM_Edit1 = std::move(row);
            if (mode == 0) {
                self->clearForNew();
                self->TypedName.clear();
                return;
            }
            if (!self->FDM_Edit1.isOpen() || self->FDM_Edit1.recordCount() != 1) {
                // nothing to compare a change with: saving could only do harm
                self->m_loadFailed = true;
                // Disabling the buttons shows the state; m_loadFailed makes save refuse as well,
                // however it is called.
                self->BitBtn1->setEnabled(false);
                self->BitBtn2->setEnabled(false);
                ctx.setMessage(LangText(RecordLoadFailedText));
                return;
            }
            self->showRecord();
        });
    });
}

void MasterEditor::focusName()
{
    if (QWidget *name = nameField()) {
        name->setFocus();
        // The cursor goes to the end of the text without selecting it, so typing adds to the name
        // and does not replace it.
        if (auto *edit = qobject_cast<QLineEdit *>(name))
            edit->end(false);
    }
}

QPushButton *MasterEditor::firstEnabledSaveButton() const
{
    // Falls back to the cancel button when neither save button is enabled, so the result can be
    // focused without a null test.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        if (b->isEnabled())
            return b;
    return BitBtn3;
}

bool MasterEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == lastEnterField()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            firstEnabledSaveButton()->setFocus();
            // Enter is swallowed here. Passed on, it could press the dialog's default button
            // instead of just moving the focus.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MasterEditor::BitBtn1Click()
{
    // Mode 0 inserts even if the dialog was opened for an existing record, and keeps it open for
    // the next one.
    SaveMode = 0;
    save();
}

void MasterEditor::BitBtn2Click()
{
    // IsModify 0 gives mode 1, insert and close; IsModify 1 gives mode 2, update and close.
    SaveMode = IsModify + 1;
    save();
}

void MasterEditor::BitBtn3Click()
{
    Cancelled = 1;
    reject();
}

void MasterEditor::save()
{
    if (m_busy || m_loadFailed)
        return;
    QWidget *focus = nullptr;
    const QString check = validate(&focus);
    if (!check.isEmpty()) {
        ShowMsg(LangText(check));
        // The focus moves after the message is closed, so the cursor ends in the field that
        // failed.
        if (focus)
            focus->setFocus();
        return;
    }
    const bool update = SaveMode == 2;
    InsertPlan insert;
    UpdatePlan change;
    // The plans read the typed values and may throw. This happens before m_busy is raised, so a
    // failure leaves the dialog ready for another try.
    try {
        if (update)
            change = planUpdate();
        else
            insert = planInsert();
    } catch (const std::exception &e) {
        ShowMsg(LangText(QStringLiteral("保存失败：")) + QString::fromUtf8(e.what()));
        return;
    }
    ++m_busy;
    HttpClient client = NHP_Edit1;
    QPointer<MasterEditor> self(this);
    // Carries the result text from the worker to onBusy, which may run after this method has
    // returned.
    auto result = std::make_shared<QString>();
    WorkerOptions options;
    options.waitText = WaitSavingText;
    options.onBusy = [self, result](bool busy) {
        if (!self || busy)
            return;
        --self->m_busy;
        // A successful save and close has already hidden the dialog. Only one that is still open,
        // after an error or in mode 0, gets its focus back.
        if (self->isVisible())
            self->focusName();
        emit self->saveFinished(*result);
    };
    RunWorker(this, std::move(options), [self, client, update, insert, change, result](WorkerContext &ctx) mutable {
        MemTable reloaded;
        QString r;
        // An update without changed columns sends no request and takes "no" as its result.
        if (update && change.unchanged) {
            r = QStringLiteral("no");
        } else if (update) {
            r = LangText(SrvUpdate1(1, reloaded, client, change.tbname, change.fldcontent, change.checkid,
                                    change.checkfld, change.condition, change.reloadView, change.reloadKey));
        } else {
            r = LangText(SrvInsert1(1, reloaded, client, insert.tbname, insert.fldname, insert.fldcontent,
                                    insert.condition, insert.repeat, insert.tbid, insert.billflag, insert.billid,
                                    insert.referbillid, insert.reloadView));
        }
        *result = r;
        if (!IsSaveSuccess(r)) {
            ctx.setMessage(r);
            return;
        }
        ctx.sync([&] { self->afterSave(r, reloaded); });
    });
}

void MasterEditor::afterSave(const QString &result, MemTable &reloaded)
{
    Saved = 1;
    const bool modified = SaveMode == 2;
    // Only an empty result takes over the reloaded row; with other text FDM_Edit1 keeps the row it
    // held.
    if (result.isEmpty())
        FDM_Edit1 = std::move(reloaded);
    if (FDM_Edit1.isOpen() && FDM_Edit1.recordCount() == 1) {
        const int keyCol = FDM_Edit1.findColumn(m_spec.keyField);
        const qint64 key = keyCol >= 0 ? FDM_Edit1.intValue(0, keyCol) : RecordId;
        // An update reports the key it was opened with, so the list can find its row. An insert
        // reports the key read from the stored row.
        emit rowSaved(FDM_Edit1, modified, modified ? RecordId : key);
    } else {
        emit reloadNeeded();
    }
    if (SaveMode != 0) {
        accept();
        return;
    }
    // From now on this is an editor of new records, whatever it was opened for.
    IsModify = 0;
    // Reset only after rowSaved was emitted, because the signal needs both the old key and the
    // row.
    RecordId = 0;
    clearForNew();
    TypedName.clear();
    if (FDM_Edit1.isOpen())
        FDM_Edit1.clearRows();
}

void ConnectWriteBack(MasterEditor *editor, DataGrid *view, const QStringList &skip, std::function<void()> reload)
{
    // The list may be closed while the editor lives on; the guarded pointer then turns the
    // write-back into nothing.
    QPointer<DataGrid> grid(view);
    const QString keyField = editor->spec().keyField;
    QObject::connect(editor, &MasterEditor::rowSaved, editor,
                     [grid, skip, keyField](const MemTable &saved, bool modified, qint64 key) {
                         if (!grid || !grid->table())
                             return;
                         MemTable &target = *grid->table();
                         // Worked on as a copy, since the signal's row is const. Skipped columns
                         // are emptied here, so an appended row shows them blank.
                         MemTable row = saved;
                         for (const QString &s : skip) {
                             const int c = row.findColumn(s);
                             if (c >= 0)
                                 row.setValue(0, c, QVariant());
                         }
                         // A grid that never got rows takes its columns from the saved row, before
                         // the table is opened and filled.
                         if (target.columnCount() == 0)
                             target.copyStructureFrom(row);
                         if (!target.isOpen())
                             target.open();
                         // A new row, or a changed one that is not in the grid, gives -1 and is
                         // appended.
                         int at = modified ? grid->rowOfKey(key) : -1;
                         if (at >= 0) {
                             // columns of the grid the row lacks keep their values
                             std::vector<QVariant> kept;
                             for (const QString &s : skip) {
                                 const int c = target.findColumn(s);
                                 // A missing column still adds an empty value, so kept[i] belongs
                                 // to skip[i] when the values are restored after the copy.
                                 kept.push_back(c >= 0 ? target.value(at, c) : QVariant());
                             }
                             target.copyRowFrom(at, row, 0);
                             for (int i = 0; i < skip.size(); ++i) {
                                 const int c = target.findColumn(skip[i]);
                                 if (c >= 0)
                                     target.setValue(at, c, kept[size_t(i)]);
                             }
                         } else {
                             at = target.appendRowFrom(row, 0);
                         }
                         grid->focusRow(at);
                     });
    // Without a callback the signal stays unconnected, as calling an empty std::function would
    // throw.
    if (reload)
        QObject::connect(editor, &MasterEditor::reloadNeeded, editor, [reload] { reload(); });
}
