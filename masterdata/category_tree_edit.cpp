/*
 * Edits one category node and turns the typed texts into an insert or update request. The tree
 * list sets the mode, ids and preset texts before showing; FormShow derives the record id and the
 * baseline from them. The baseline is the shared state: hasChanges compares the edits with it,
 * planSave builds the update from it, and a save or read-back moves it forward. Closing runs
 * through reject, which may start a save and let saveFinished close the dialog afterwards.
 */
#include "masterdata/category_tree_edit.h"

#include "core/generic_senders.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/text_utils.h"
#include "masterdata/masterdata_ui.h"
#include "masterdata/save_plans.h"
#include "masterdata/tree_sender.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

forms::EditorSpec treeNodeSpec(const QString &table, const QString &keyField)
{
    forms::EditorSpec s;
    s.caption = QStringLiteral("分类资料");
    s.table = table;
    s.view = table;
    s.keyField = keyField;
    // a table outside the four has no rights: both buttons stay on
    s.addRight = CategoryRight(table, QStringLiteral("新增"));
    s.editRight = CategoryRight(table, QStringLiteral("修改"));
    s.buttonsBeside = true;
    return s;
}

} // namespace

TFrm_Clt_TreeEdit1::TFrm_Clt_TreeEdit1(const QString &treeTable, const QString &treeKeyField, QWidget *owner)
    : forms::RecordEditor(treeNodeSpec(treeTable, treeKeyField), owner), TreeTable(treeTable),
      TreeKeyField(treeKeyField)
{
    // 取消退出 leaves without the question
    disconnect(BitBtn3, &QPushButton::clicked, this, nullptr);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn3Click);
    // Saved stays 1 for the dialog's life, so the list reloads even if a later entry is cancelled.
    connect(this, &forms::RecordEditor::recordSaved, this, [this] {
        Saved = 1;
        if (modifying()) {
            BaselineName = Edit1->text();
            BaselineCode = Edit2->text();
        }
    });
    connect(this, &forms::RecordEditor::saveFinished, this, [this](const QString &result) {
        // "Yes" to the close question: close once the save went through
        if (!m_closeAfterSave)
            return;
        m_closeAfterSave = false;
        // The dialog closes only on success; after a failure it stays open with the typed texts.
        // The visibility test skips a dialog that was closed in the meantime.
        if (IsSaveSuccess(result) && isVisible()) {
            m_leaving = true;
            accept();
        }
    });
    // A base constructor cannot reach this class's overrides such as buildFields, so the interface
    // is built from here.
    buildUi();
    resize(kClientWidth, kClientHeight);
}

void TFrm_Clt_TreeEdit1::buildFields(QVBoxLayout *root)
{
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
    chainOnEnter({Edit1, Edit2});
}

void TFrm_Clt_TreeEdit1::FormShow()
{
    // the opener set the mode and presets the texts of a modified node
    IsModify = modifying() ? 1 : 0;
    RecordId = modifying() ? NodeId : 0;
    // A new node starts from an empty baseline, so any typed text counts as a change. For a
    // modified node the preset texts serve until fillFromRecord replaces them.
    BaselineName = modifying() ? Edit1->text() : QString();
    BaselineCode = modifying() ? Edit2->text() : QString();
    Cancelled = 0;
    forms::RecordEditor::FormShow();
}

void TFrm_Clt_TreeEdit1::fillFromRecord()
{
    // the node as the server holds it now
    const auto text = [this](const QString &column) {
        const int c = FDM_Edit1.findColumn(column);
        // A missing column and a null value both give an empty text.
        return c >= 0 && !FDM_Edit1.isNull(0, c) ? FDM_Edit1.text(0, c) : QString();
    };
    Edit1->setText(text(QStringLiteral("name")));
    Edit2->setText(text(QStringLiteral("tablecode")));
    // Taken from the edits and not from the record, because setText cuts at the maximum length: a
    // stored name of 60 characters shows 50, and the baseline must hold the same 50 to count as
    // unchanged.
    BaselineName = Edit1->text();
    BaselineCode = Edit2->text();
}

void TFrm_Clt_TreeEdit1::clearForNew()
{
    if (modifying()) {
        // "保存新增" on a modified node keeps it open on the same node
        BaselineName = Edit1->text();
        BaselineCode = Edit2->text();
        return;
    }
    // ready for the next node under the same parent; the number stays
    Edit1->clear();
    BaselineName.clear();
    // With the kept number as baseline, closing right after saving "A" / "01" asks nothing: the
    // name is empty on both sides and "01" equals "01".
    BaselineCode = Edit2->text();
}

TreeNodeText TFrm_Clt_TreeEdit1::typed() const
{
    return {Edit1->text(), Edit2->text()};
}

bool TFrm_Clt_TreeEdit1::validate()
{
    const TreeNodeText t = typed();
    // The member NodeEditMode hides the enum of the same name, hence the leading colons in the
    // cast.
    const QString check = TreeSaveMessage(static_cast<::NodeEditMode>(NodeEditMode), t);
    if (check.isEmpty())
        return true;
    // An empty name puts the complaint on the name field; any other failed check is laid to the
    // number.
    return require(t.name.isEmpty() ? Edit1 : Edit2, QString(), check);
}

forms::SavePlan TFrm_Clt_TreeEdit1::planSave(const QString &)
{
    const TreeNodeText t = typed();
    const QString namecode = PinyinCode(t.name);
    forms::SavePlan plan;
    if (!modifying()) {
        const JsonRequest request = TreeInsertRequest(TreeTable, TreeKeyField, ParentNodeId, t, namecode);
        // The lambda holds copies and not this, so it reads no widget when it is run later.
        plan.send = [request](HttpClient &client, MemTable &, int *) {
            return SrvTree1(client, request, TreeSaveFailedText);
        };
        return plan;
    }
    plan.update = true;
    // The request is built from the old and new texts; no request means there is nothing to send,
    // and the plan is marked unchanged.
    const auto request =
        TreeUpdateRequest(TreeTable, TreeKeyField, NodeId, ParentNodeId, {BaselineName, BaselineCode}, t, namecode);
    if (!request) {
        plan.unchanged = true;
        return plan;
    }
    const QString table = TreeTable;
    const QString key = TreeKeyField;
    const QString condition = key + QLatin1Char('=') + SqlNumber(NodeId);
    plan.send = [body = *request, table, key, condition](HttpClient &client, MemTable &reloaded, int *) {
        const QString result = SrvTree1(client, body, TreeSaveFailedText);
        // The row is read back only after an accepted update, limited by the condition to this one
        // node.
        if (result.isEmpty())
            SrvGetPackData(reloaded, client, 0, table, QStringLiteral("*"), key + QStringLiteral(" asc"), 1, condition);
        return result;
    };
    return plan;
}

QWidget *TFrm_Clt_TreeEdit1::firstField()
{
    return Edit1;
}

QWidget *TFrm_Clt_TreeEdit1::nextOnEnter(QWidget *from)
{
    // Enter goes from name to number and then to a save button; for other widgets null names no
    // successor.
    if (from == Edit1)
        return Edit2;
    if (from == Edit2)
        return firstEnabledSaveButton();
    return nullptr;
}

bool TFrm_Clt_TreeEdit1::hasChanges()
{
    return Edit1->text() != BaselineName || Edit2->text() != BaselineCode;
}

void TFrm_Clt_TreeEdit1::BitBtn3Click()
{
    // Must be set before reject(), which skips the question once Cancelled is 1.
    Cancelled = 1;
    reject();
}

void TFrm_Clt_TreeEdit1::reject()
{
    // the button that saves in this mode: "保存新增" for a node at the same
    // level, else "保存退出"
    QPushButton *applicable = NodeEditMode == int(::NodeEditMode::Sibling) ? BitBtn1 : BitBtn2;
    // The question is skipped when leaving is already settled, while a request runs, after a
    // failed load, or when the save button is disabled, since "Save" could not be carried out
    // then.
    if (!m_leaving && Cancelled == 0 && !isBusy() && !loadFailed() && applicable->isEnabled() && hasChanges()) {
        switch (AskSaveChanges(this)) {
        case SaveChoice::Save:
            // Set before the click, because click() runs the save handler at once and saveFinished
            // reads this flag.
            m_closeAfterSave = true;
            applicable->click();
            // a save that did not start (a check failed) keeps the dialog open
            if (!isBusy())
                m_closeAfterSave = false;
            return;
        case SaveChoice::Discard:
            break;
        case SaveChoice::Cancel:
            return;
        }
    }
    // Marks the leave as decided, so a further reject() does not ask again.
    m_leaving = true;
    forms::RecordEditor::reject();
}
