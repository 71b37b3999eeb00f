#include "masterdata/category_tree_edit.h"

#include "core/messages.h"
#include "core/rights.h"
#include "core/text_utils.h"
#include "forms/form_builders.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/tree_sender.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrm_Clt_TreeEdit1::TFrm_Clt_TreeEdit1(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("分类资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *root = new QHBoxLayout(this);
    auto *panel = md::sunkenPanel(this);
    auto *grid = new QGridLayout(panel);
    Label1 = md::requiredLabel(QStringLiteral("名称："), panel);
    Edit1 = new QLineEdit(panel);
    Edit1->setMaxLength(50);
    md::markRequired(Edit1);
    auto *label2 = new QLabel(QStringLiteral("编号："), panel);
    Edit2 = new QLineEdit(panel);
    Edit2->setMaxLength(50);
    Edit2->setPlaceholderText(QStringLiteral("新增时留空，系统自动编号"));
    Edit2->setToolTip(Edit2->placeholderText());
    grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label2, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit2, 1, 1);
    root->addWidget(panel, 1);

    const forms::SaveButtons buttons = forms::makeSaveButtons(this);
    forms::addSaveButtonColumn(root, buttons);
    BitBtn1 = buttons.saveNew;
    BitBtn2 = buttons.saveExit;
    BitBtn3 = buttons.cancel;
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn3Click);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    resize(kClientWidth, kClientHeight);
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

void TFrm_Clt_TreeEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_TreeEdit1::FormShow()
{
    const QString add = CategoryRight(TreeTable, QStringLiteral("新增"));
    const QString modify = CategoryRight(TreeTable, QStringLiteral("修改"));
    BitBtn1->setEnabled(add.isEmpty() || HasRight(add));
    BitBtn2->setEnabled(modify.isEmpty() || HasRight(modify));
    if (NodeEditMode == 2) {
        BaselineName = Edit1->text();
        BaselineCode = Edit2->text();
    } else {
        BaselineName.clear();
        BaselineCode.clear();
    }
    Cancelled = 0;
    Edit1->setFocus();
    Edit1->end(false);
}

bool TFrm_Clt_TreeEdit1::changed() const
{
    return Edit1->text() != BaselineName || Edit2->text() != BaselineCode;
}

QPushButton *TFrm_Clt_TreeEdit1::firstEnabledButton() const
{
    for (QPushButton *b : {BitBtn1, BitBtn2})
        if (b->isEnabled())
            return b;
    return BitBtn3;
}

bool TFrm_Clt_TreeEdit1::Save()
{
    const auto mode = static_cast<::NodeEditMode>(NodeEditMode);
    const TreeNodeText typed{Edit1->text(), Edit2->text()};
    const QString check = TreeSaveMessage(mode, typed);
    if (!check.isEmpty()) {
        ShowMsg(LangText(check));
        (typed.name.isEmpty() ? Edit1 : Edit2)->setFocus();
        return false;
    }
    const QString namecode = PinyinCode(typed.name);
    QString result;
    md::BusyCursor busy;
    if (mode != ::NodeEditMode::Modify) {
        result = SrvTree1(NHP_Edit1, TreeInsertRequest(TreeTable, TreeKeyField, ParentNodeId, typed, namecode),
                          TreeSaveFailedText);
        if (result.isEmpty()) {
            // ready for the next node under the same parent; the number stays
            Edit1->clear();
            BaselineName.clear();
            BaselineCode = Edit2->text();
            Edit1->setFocus();
            Saved = 1;
            return true;
        }
    } else {
        const auto request = TreeUpdateRequest(TreeTable, TreeKeyField, NodeId, ParentNodeId,
                                               {BaselineName, BaselineCode}, typed, namecode);
        if (!request)
            return true;
        result = SrvTree1(NHP_Edit1, *request, TreeSaveFailedText);
        if (result.isEmpty()) {
            BaselineName = typed.name;
            BaselineCode = typed.number;
            Saved = 1;
            return true;
        }
    }
    busy.release();
    ShowMsg(result);
    return false;
}

void TFrm_Clt_TreeEdit1::BitBtn1Click()
{
    Save();
}

void TFrm_Clt_TreeEdit1::BitBtn2Click()
{
    if (Save()) {
        m_closing = true;
        accept();
    }
}

void TFrm_Clt_TreeEdit1::BitBtn3Click()
{
    Cancelled = 1;
    m_closing = true;
    reject();
}

void TFrm_Clt_TreeEdit1::reject()
{
    // Esc and the close box ask first, as closing by any way does
    if (!m_closing) {
        close();
        return;
    }
    QDialog::reject();
}

void TFrm_Clt_TreeEdit1::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    QPushButton *applicable = NodeEditMode == 0 ? BitBtn1 : BitBtn2;
    if (changed() && Cancelled == 0 && applicable->isEnabled()) {
        switch (md::askSaveChanges(this)) {
        case md::SaveAnswer::Yes:
            if (!Save()) {
                event->ignore();
                return;
            }
            break;
        case md::SaveAnswer::No:
            break;
        case md::SaveAnswer::Cancel:
            event->ignore();
            return;
        }
    }
    m_closing = true;
    event->accept();
    QDialog::reject();
}

bool TFrm_Clt_TreeEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Edit1)
                Edit2->setFocus();
            else if (watched == Edit2)
                firstEnabledButton()->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
