#include "shell/office_record_editor.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "shell/office_support.h"
#include "shell/office_text_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

OfficeRecordEditor::OfficeRecordEditor(const OfficeEditorSpec &spec, QWidget *owner) : QDialog(owner), m_spec(spec)
{
    office::initIcons();
    setWindowTitle(m_spec.caption);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(50);
    Memo1 = new LinkTextEdit(this);
    Memo1->setTabChangesFocus(true);
    LB_CharCnt = new QLabel(QStringLiteral("字符数：0"), this);
    LB_CharCnt->setStyleSheet(QStringLiteral("color: #808080;"));
    LB_UpdateLog = new QLabel(this);
    LB_UpdateLog->setStyleSheet(QStringLiteral("color: #800000;"));
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LB_UpdateLog->hide();
    BitBtn1 = new QPushButton(QStringLiteral("保存新增(&S)"), this);
    BitBtn2 = new QPushButton(QStringLiteral("保存退出(&A)"), this);
    BitBtn3 = new QPushButton(QStringLiteral("取消退出(&C)"), this);
    BitBtn1->setIcon(QIcon(QStringLiteral(":/office/icons/add.svg")));
    BitBtn2->setIcon(QIcon(QStringLiteral(":/office/icons/edit.svg")));
    BitBtn3->setIcon(QIcon(QStringLiteral(":/office/icons/close.svg")));
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        b->setMinimumSize(112, 30);
    }

    connect(Memo1, &QTextEdit::textChanged, this, &OfficeRecordEditor::Memo1PropertiesChange);
    connect(BitBtn1, &QPushButton::clicked, this, &OfficeRecordEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &OfficeRecordEditor::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &OfficeRecordEditor::BitBtn3Click);
    Edit1->installEventFilter(this);
}

void OfficeRecordEditor::buildUi()
{
    if (m_built)
        return;
    m_built = true;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(10);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // the captions' column keeps room for a long character count
    grid->setColumnMinimumWidth(0, LB_CharCnt->fontMetrics().horizontalAdvance(QStringLiteral("字符数：00000")));
    int row = 0;
    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(caption(QStringLiteral("标题：")), row, 0);
    grid->addWidget(Edit1, row, 1);
    ++row;
    addFields(grid, row);

    auto *contentCaption = new QWidget(this);
    auto *cc = new QVBoxLayout(contentCaption);
    cc->setContentsMargins(0, 4, 0, 0);
    cc->setSpacing(4);
    QLabel *content = caption(QStringLiteral("内容："));
    content->setAlignment(Qt::AlignRight | Qt::AlignTop);
    cc->addWidget(content);
    LB_CharCnt->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LB_CharCnt->setWordWrap(false);
    cc->addWidget(LB_CharCnt);
    cc->addStretch(1);
    grid->addWidget(contentCaption, row, 0);
    grid->addWidget(Memo1, row, 1);
    grid->setRowStretch(row, 1);
    ++row;
    if (QWidget *below = fieldsBelow())
        grid->addWidget(below, row++, 1);
    root->addLayout(grid, 1);

    root->addWidget(LB_UpdateLog);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    root->addLayout(buttons);
}

void OfficeRecordEditor::showEvent(QShowEvent *event)
{
    buildUi();
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        setFixedSize(size().expandedTo(minimumSizeHint()));
        FormShow();
    }
}

bool OfficeRecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (QWidget *next = nextOnEnter(qobject_cast<QWidget *>(watched))) {
                next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QWidget *OfficeRecordEditor::nextOnEnter(QWidget *from)
{
    return from == Edit1 ? Memo1 : nullptr;
}

void OfficeRecordEditor::FormShow()
{
    BitBtn1->setEnabled(HasRight(m_spec.addRight));
    BitBtn2->setEnabled(HasRight(m_spec.editRight));
    RecordId = 0;
    if (IsModify == 1 && SourceView && SourceView->table()) {
        MemTable *t = SourceView->table();
        int row = SourceView->focusedRow();
        if (row < 0)
            row = t->recNo();
        const int col = t->findColumn(m_spec.keyField);
        if (row >= 0 && col >= 0 && row < t->recordCount())
            RecordId = t->intValue(row, col);
    }
    LoadRecord();
}

void OfficeRecordEditor::LoadRecord()
{
    ++m_busy;
    HttpClient client = NHP_Edit1;
    const QString view = m_spec.view;
    const QString sort = m_spec.keyField + QStringLiteral(" asc");
    const QString condition = m_spec.keyField + QLatin1Char('=') + SqlNumber(RecordId);
    QPointer<OfficeRecordEditor> self(this);

    WorkerOptions options;
    options.waitText = WaitLoadingText;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        self->setEnabled(!busy);
        if (busy)
            return;
        --self->m_busy;
        self->focusTitle();
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, view, sort, condition](WorkerContext &ctx) mutable {
        MemTable record;
        SrvGetPackData(record, client, 0, view, QStringLiteral("*"), sort, 1, condition);
        ctx.sync([&] {
            self->FDM_Edit1 = std::move(record);
            self->showRecord();
        });
    });
}

void OfficeRecordEditor::showRecord()
{
    if (IsModify != 1) {
        resetForNew();
        return;
    }
    const bool found = FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0;
    Edit1->setText(office::columnText(FDM_Edit1, QStringLiteral("title")));
    Memo1->setPlainText(office::columnText(FDM_Edit1, QStringLiteral("content")));
    fillFromRecord();
    if (found) {
        LB_UpdateLog->setText(office::columnText(FDM_Edit1, QStringLiteral("by_updateop")) + LangText(QStringLiteral("最后更新于"))
                              + office::columnText(FDM_Edit1, QStringLiteral("updatetime")));
        LB_UpdateLog->show();
    } else {
        LB_UpdateLog->hide();
    }
}

void OfficeRecordEditor::resetForNew()
{
    Edit1->clear();
    Memo1->clear();
    LB_UpdateLog->hide();
    clearForNew();
}

void OfficeRecordEditor::focusTitle()
{
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->end(false);
}

void OfficeRecordEditor::Memo1PropertiesChange()
{
    // UTF-16 code units, as the system's strings count them
    LB_CharCnt->setText(LangText(QStringLiteral("字符数：")) + QString::number(Memo1->toPlainText().size()));
}

bool OfficeRecordEditor::require(QWidget *field, const QString &text, const QString &message)
{
    if (!text.isEmpty())
        return true;
    ShowMsg(LangText(message));
    if (field)
        field->setFocus(Qt::OtherFocusReason);
    return false;
}

void OfficeRecordEditor::BitBtn1Click()
{
    if (!BitBtn1->isEnabled() || m_busy)
        return;
    SaveMode = 0;
    save();
}

void OfficeRecordEditor::BitBtn2Click()
{
    if (!BitBtn2->isEnabled() || m_busy)
        return;
    SaveMode = IsModify + 1;
    save();
}

void OfficeRecordEditor::BitBtn3Click()
{
    reject();
}

void OfficeRecordEditor::save()
{
    if (!validate())
        return;
    const SavePlan plan = planSave(office::nowText());
    ++m_busy;
    HttpClient client = NHP_Edit1;
    const OfficeEditorSpec spec = m_spec;
    QPointer<OfficeRecordEditor> self(this);

    WorkerOptions options;
    options.waitText = WaitSavingText;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    auto result = std::make_shared<QString>();
    options.onBusy = [self, result](bool busy) {
        if (!self)
            return;
        self->setEnabled(!busy);
        if (busy)
            return;
        --self->m_busy;
        if (self->isVisible()) {
            self->activateWindow();
            self->focusTitle();
        }
        emit self->saveFinished(*result);
    };
    RunWorker(this, std::move(options), [self, client, spec, plan, result](WorkerContext &ctx) mutable {
        MemTable reloaded;
        QString r;
        if (plan.unchanged) {
            r = QStringLiteral("no");
        } else if (plan.update) {
            r = LangText(SrvUpdate1(1, reloaded, client, spec.table, plan.setList, plan.checkid, plan.checkfld,
                                    plan.rowCondition, spec.view, spec.keyField));
        } else {
            r = LangText(SrvInsert1(1, reloaded, client, spec.table, plan.fldname, plan.fldcontent, plan.condition,
                                    plan.repeat, spec.keyField, 0, 0, 0, spec.view));
        }
        *result = r;
        if (!r.isEmpty() && r != u"no") {
            // the entries stay for correction
            ctx.setMessage(r);
            return;
        }
        ctx.sync([&] { self->afterSave(r, reloaded); });
    });
}

void OfficeRecordEditor::afterSave(const QString &result, MemTable &reloaded)
{
    if (result.isEmpty())
        FDM_Edit1 = std::move(reloaded);
    if (SourceView && SourceView->table()) {
        MemTable &target = *SourceView->table();
        const int row = SaveMode == 2 ? SourceView->rowOfKey(RecordId) : -1;
        const int written = office::writeRowInto(target, row, FDM_Edit1);
        if (written >= 0)
            SourceView->focusRow(written);
    }
    if (SaveMode != 0) {
        accept();
        return;
    }
    resetForNew();
    if (FDM_Edit1.isOpen())
        FDM_Edit1.clearRows();
    // The next save is of a new record, whatever the editor was opened for.
    IsModify = 0;
    RecordId = 0;
}
