/*
 * Builds and fills the title, content, character count and last-update line shared by the office
 * editors. buildFields lays them out and calls addFields and fieldsBelow for the kind's own
 * widgets. clearForNew and fillFromRecord set the shared fields and then hand over to clearKind or
 * fillKind.
 */
#include "shell/office_record_editor.h"

#include "core/messages.h"
#include "forms/form_style.h"
#include "forms/link_text_view.h"
#include "forms/record_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

OfficeRecordEditor::OfficeRecordEditor(const OfficeEditorSpec &spec, QWidget *owner) : forms::RecordEditor(spec, owner)
{
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(50);
    Memo1 = new LinkTextEdit(this);
    Memo1->setTabChangesFocus(true);
    LB_CharCnt = new QLabel(QStringLiteral("字符数：0"), this);
    forms::setTextRole(LB_CharCnt, forms::TextRole::Hint);
    LB_UpdateLog = new QLabel(this);
    forms::setTextRole(LB_UpdateLog, forms::TextRole::UpdateLog);
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LB_UpdateLog->hide();
    // Clearing or loading the content also fires this signal, so clearForNew and fillFromRecord
    // need not update the count themselves.
    connect(Memo1, &QTextEdit::textChanged, this, &OfficeRecordEditor::Memo1PropertiesChange);
}

void OfficeRecordEditor::buildFields(QVBoxLayout *root)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // the captions' column keeps room for a long character count
    grid->setColumnMinimumWidth(0, LB_CharCnt->fontMetrics().horizontalAdvance(QStringLiteral("字符数：00000")));
    int row = 0;
    auto *title = new QLabel(QStringLiteral("标题："), this);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(title, row, 0);
    grid->addWidget(Edit1, row, 1);
    ++row;
    // Enter walks the title, the kind's fields, then the content, where it
    // is a line break (no tail)
    chainOnEnter({Edit1});
    // row is passed by reference: a kind that adds fields must advance it past its last one, or
    // the content lands on top of them. With no added fields the content goes into row 1.
    addFields(grid, row);
    chainOnEnter({Memo1});

    auto *contentCaption = new QWidget(this);
    auto *cc = new QVBoxLayout(contentCaption);
    cc->setContentsMargins(0, 4, 0, 0);
    cc->setSpacing(4);
    auto *content = new QLabel(QStringLiteral("内容："), this);
    content->setAlignment(Qt::AlignRight | Qt::AlignTop);
    cc->addWidget(content);
    LB_CharCnt->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LB_CharCnt->setWordWrap(false);
    cc->addWidget(LB_CharCnt);
    cc->addStretch(1);
    grid->addWidget(contentCaption, row, 0);
    grid->addWidget(Memo1, row, 1);
    // Only the content row stretches, so extra window height goes to the text.
    grid->setRowStretch(row, 1);
    ++row;
    // A null result means the kind has nothing below the content, and no row is used.
    if (QWidget *below = fieldsBelow())
        grid->addWidget(below, row++, 1);
    root->addLayout(grid, 1);
    root->addWidget(LB_UpdateLog);
}

QWidget *OfficeRecordEditor::firstField()
{
    // The cursor goes to the end without a selection, so typing continues the title instead of
    // replacing it.
    Edit1->end(false);
    return Edit1;
}

void OfficeRecordEditor::clearForNew()
{
    Edit1->clear();
    Memo1->clear();
    LB_UpdateLog->hide();
    clearKind();
}

void OfficeRecordEditor::fillFromRecord()
{
    // Decides only whether the update line is shown; the title, content and kind's fields are set
    // in both cases.
    const bool found = FDM_Edit1.isOpen() && FDM_Edit1.recNo() >= 0;
    Edit1->setText(forms::columnText(FDM_Edit1, QStringLiteral("title")));
    Memo1->setPlainText(forms::columnText(FDM_Edit1, QStringLiteral("content")));
    fillKind();
    if (found) {
        LB_UpdateLog->setText(forms::columnText(FDM_Edit1, QStringLiteral("by_updateop")) + LangText(QStringLiteral("最后更新于"))
                              + forms::columnText(FDM_Edit1, QStringLiteral("updatetime")));
        LB_UpdateLog->show();
    } else {
        LB_UpdateLog->hide();
    }
}

void OfficeRecordEditor::Memo1PropertiesChange()
{
    // UTF-16 code units, as the system's strings count them
    LB_CharCnt->setText(LangText(QStringLiteral("字符数：")) + QString::number(Memo1->toPlainText().size()));
}
