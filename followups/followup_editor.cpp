/*
 * Carries the part of an editor's life that all follow-up kinds have in common. The constructor
 * turns kind and side into the base's spec, and buildFields lays out number and date, then the
 * derived class's rows, then the update line. The loaded helpers read the current row of FDM_Edit1
 * and turn absent values into neutral ones. For saving, a derived planSave starts with insertHead
 * or setHead, adds its own columns and ends with the matching finish call. After the save, onSaved
 * checks the reloaded row and emits handedBack for the caller's grid.
 */
#include "followups/followup_editor.h"
#include "core/data_colours.h"
#include "core/save_result.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "forms/enter_chain.h"
#include "forms/form_builders.h"
#include "forms/form_style.h"
#include "forms/record_text.h"
#include "forms/source_view.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/date_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace followups {

namespace {

// Side 1 is taken only for a sided kind with bill type 1; other combinations use side 0. A charge
// with bill type 1 is thus captioned 付款单, and with 0 收款单. Rights and label layout follow the same
// index, so they cannot drift from the caption.
forms::EditorSpec editorSpec(FollowupKind kind, int billType)
{
    const FollowupKindInfo &k = followupKindInfo(kind);
    const int side = k.sided && billType == 1 ? 1 : 0;
    forms::EditorSpec s;
    s.caption = k.caption[side];
    s.table = k.table;
    s.view = k.view;
    s.loadTable = k.view + QStringLiteral(" a");
    s.keyField = k.keyField;
    s.addRight = k.addRight[side];
    s.editRight = k.editRight[side];
    s.labelLayout = k.labelLayout[side];
    s.buttonsBeside = true;
    return s;
}

const QColor kMainColour(DataColour::Required);

} // namespace

// Runs the numbered report narrowed to one record. For pactexecid and key 12 the condition is
// b.pactexecid=12, so the report's query has to know the record's table or view under the alias b.
bool ReadReminderRow(MemTable &into, HttpClient &client, int reportFlag, const QString &keyField, qint64 key)
{
    ReportRequest r;
    r.reportflag = reportFlag;
    r.condition1 = QStringLiteral("b.") + keyField + QLatin1Char('=') + SqlNumber(key);
    r.sort = QStringLiteral("b.billdate asc");
    return SrvReport(r, into, client);
}

FollowupEditor::FollowupEditor(FollowupKind kind, int billType, QWidget *owner)
    : forms::RecordEditor(editorSpec(kind, billType), owner), BillType(billType), m_kind(kind)
{
    // Both panels and their frames are created once and shared by the lookup boxes of the editor;
    // each box passes its own table and key when its popup opens.
    PL_OneQuery = new LookupPanel(this);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = new LookupPanel(this);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    // Only a success changes Saved, and nothing here sets it back, so a failed save after a good
    // one still leaves it at 1.
    connect(this, &forms::RecordEditor::saveFinished, this, [this](const QString &result) {
        if (IsSaveSuccess(result))
            Saved = 1;
    });
    connect(this, &forms::RecordEditor::recordSaved, this, &FollowupEditor::onSaved);
}

void FollowupEditor::setSaveNewHidden(bool hidden)
{
    BitBtn1->setVisible(!hidden);
}

void FollowupEditor::buildFields(QVBoxLayout *root)
{
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    m_grid = new QGridLayout(GridPanel1);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);
    m_grid->setColumnStretch(0, 3);
    m_grid->setColumnStretch(1, 7);

    Edit1 = new QLineEdit(GridPanel1);
    Edit1->setMaxLength(50);
    Edit1->setPlaceholderText(QStringLiteral("单号为空，保存新增时系统自动编号"));
    DateTimePicker1 = new DateBox(GridPanel1);
    DateTimePicker1->setDate(QDate::currentDate());
    root->addWidget(GridPanel1);

    // number and date captions by kind and side
    static const QString numberWords[] = {QStringLiteral("收款单号："), QStringLiteral("开票单号："),
                                          QStringLiteral("计划单号："), QStringLiteral("执行单号："),
                                          QStringLiteral("提醒单号：")};
    static const QString dateWords[] = {QStringLiteral("收款日期："), QStringLiteral("开票日期："),
                                        QStringLiteral("计划日期："), QStringLiteral("执行日期："),
                                        QStringLiteral("提醒日期：")};
    // The enum value is the array index, so both word lists must keep the order of the enumerators
    // and grow with them.
    QString number = numberWords[int(m_kind)];
    QString date = dateWords[int(m_kind)];
    // Charges are the one kind whose number and date captions depend on the side.
    if (m_kind == FollowupKind::Charge && BillType == 1) {
        number = QStringLiteral("付款单号：");
        date = QStringLiteral("付款日期：");
    }
    // The label is kept because validate names the missing field by its caption text.
    Label30 = addRow(number, Edit1);
    addRow(date, DateTimePicker1);
    // The derived rows continue at the current grid row, so the update line added afterwards lands
    // below them. Widgets that a derived class places here must exist by now.
    buildOwnRows();
    LB_UpdateLog = new QLabel(GridPanel1);
    // the operator's captions leave this line's text and size alone by its name
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    forms::setTextRole(LB_UpdateLog, forms::TextRole::UpdateLog);
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWideRow(LB_UpdateLog);
    root->addStretch(1);
}

// Puts caption and field at m_row and moves m_row on by rowSpan, so the order of calls is the
// order on screen. The label is returned for callers that restyle it or read its text later.
QLabel *FollowupEditor::addRow(const QString &caption, QWidget *field, int rowSpan)
{
    auto *label = new QLabel(caption, GridPanel1);
    label->setBuddy(field);
    // a text box's caption stands at its first line
    const bool memo = qobject_cast<QTextEdit *>(field) != nullptr;
    label->setAlignment(Qt::AlignRight | (memo ? Qt::AlignTop : Qt::AlignVCenter));
    if (memo)
        label->setContentsMargins(0, 4, 0, 0);
    // Fields are often created with the editor as parent; this moves them into the panel that
    // holds the grid.
    field->setParent(GridPanel1);
    field->setMinimumHeight(26);
    m_grid->addWidget(label, m_row, 0, rowSpan, 1);
    // A check box keeps its own width at the left edge, while an empty alignment lets other fields
    // fill the cell.
    m_grid->addWidget(field, m_row, 1, rowSpan, 1, qobject_cast<QCheckBox *>(field) ? Qt::AlignLeft : Qt::Alignment());
    m_row += rowSpan;
    return label;
}

void FollowupEditor::addWideRow(QWidget *w)
{
    w->setParent(GridPanel1);
    m_grid->addWidget(w, m_row++, 0, 1, 2);
}

LookupEdit *FollowupEditor::makeLookupEdit(const QString &hint)
{
    auto *e = new LookupEdit(this);
    e->setPlaceholderText(hint);
    return e;
}

void FollowupEditor::connectStaffLookup(LookupEdit *box, std::function<QString()> condition)
{
    box->setPopupPanel(PL_TwoQuery);
    // The condition is copied into the handler and called at popup time, so it may read fields
    // that change while the form is open, but whatever it captures must live as long as the
    // editor. A null condition is allowed and is not called.
    connect(box, &LookupEdit::popupInit, this, [this, box, condition] {
        Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, box, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                                     QStringLiteral("staffid,tablecode,name,departmentid,by_department"),
                                     condition ? condition() : QString());
    });
}

void FollowupEditor::connectCodeLookup(LookupEdit *box, const QString &table, const QString &keyField)
{
    box->setPopupPanel(PL_OneQuery);
    // Table and key name are captured by value, since the caller's strings may be gone by the time
    // the popup opens.
    connect(box, &LookupEdit::popupInit, this, [this, box, table, keyField] {
        Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, box, table, keyField, QStringLiteral("*"), QString());
    });
}

void FollowupEditor::setEnterOrder(const std::vector<QWidget *> &order)
{
    enterChain().add(order);
    // The tail is a function, not a fixed button, so the choice can follow buttons that are hidden
    // or disabled after the order was set.
    enterChain().setTail([this] { return firstUsableButton(); });
}

QPushButton *FollowupEditor::firstUsableButton() const
{
    // isHidden tells of an explicit hide only; isVisible would also be false while the window
    // itself is not yet shown.
    if (BitBtn1->isEnabled() && !BitBtn1->isHidden())
        return BitBtn1;
    if (BitBtn2->isEnabled())
        return BitBtn2;
    // Last resort, returned without testing whether it is enabled, so callers get a button in
    // every case.
    return BitBtn3;
}

QWidget *FollowupEditor::nextOnEnter(QWidget *from)
{
    // the user leaves a multi-line box with Tab
    if (qobject_cast<QTextEdit *>(from))
        return nullptr;
    return forms::RecordEditor::nextOnEnter(from);
}

void FollowupEditor::markMain(QWidget *w)
{
    QPalette p = w->palette();
    // Labels paint with WindowText and line edits with Text; setting both lets one function serve
    // caption and field.
    p.setColor(QPalette::WindowText, kMainColour);
    p.setColor(QPalette::Text, kMainColour);
    w->setPalette(p);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

void FollowupEditor::showCommonNew()
{
    Edit1->clear();
    DateTimePicker1->setDate(QDate::currentDate());
    LB_UpdateLog->clear();
    // Hidden until a record is shown; showCommonRecord has to switch it on again, because the same
    // form can go from one state to the other.
    LB_UpdateLog->setVisible(false);
}

void FollowupEditor::showCommonRecord()
{
    Edit1->setText(loadedText(QStringLiteral("tablecode")));
    // Cutting to ten characters drops a time part: 2024-03-05 10:20:00 becomes 2024-03-05. An
    // empty or unreadable date shows today, which setHead then counts as a change.
    const QDate d = QDate::fromString(loadedText(QStringLiteral("billdate")).left(10), QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setDate(d.isValid() ? d : QDate::currentDate());
    LB_UpdateLog->setText(loadedText(QStringLiteral("by_updateop")) + QStringLiteral("最后更新于")
                          + loadedText(QStringLiteral("updatetime")));
    LB_UpdateLog->setVisible(true);
}

QString FollowupEditor::loadedText(const QString &field)
{
    return forms::columnText(FDM_Edit1, field);
}

// Gives 0 for a closed table, no current row, an unknown column or a null. SetList::id also takes
// 0 as nothing picked, so a null that stays unpicked is not rewritten.
qint64 FollowupEditor::loadedId(const QString &field)
{
    if (!FDM_Edit1.isOpen() || FDM_Edit1.recNo() < 0)
        return 0;
    const Field f = FDM_Edit1.field(field);
    return f.isValid() && !f.isNull() ? f.asInt64() : 0;
}

// Unlike loadedId it keeps a null apart from a stored 0, and SetList::amount needs that difference
// to write a first amount of 0.
std::optional<Decimal> FollowupEditor::loadedAmount(const QString &field)
{
    if (!FDM_Edit1.isOpen() || FDM_Edit1.recNo() < 0)
        return std::nullopt;
    const Field f = FDM_Edit1.field(field);
    if (!f.isValid() || f.isNull())
        return std::nullopt;
    return f.asDecimal();
}

bool FollowupEditor::loadedFlag(const QString &field)
{
    return loadedId(field) != 0;
}

void FollowupEditor::pickFromLoaded(LookupEdit *box, const QString &idField, const QString &nameField)
{
    box->setPick(int(loadedId(idField)), loadedText(nameField));
}

// Checks run in the order number, date, own fields and stop at the first failure, so validateOwn
// can count on a date that passed. An empty number is refused only for an update; an insert may
// leave it blank and have one assigned.
bool FollowupEditor::validate()
{
    if (SaveMode == 2 && Edit1->text().trimmed().isEmpty()) {
        ShowMsg(LangText(forms::requiredFieldText(Label30->text())));
        Edit1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (forms::refuseBadDate({DateTimePicker1}))
        return false;
    return validateOwn();
}

InsertLists FollowupEditor::insertHead() const
{
    InsertLists l;
    l.always(QStringLiteral("billsource"), QStringLiteral("0"));
    l.always(QStringLiteral("billdate"), SqlDate(DateTimePicker1->date()));
    l.always(QStringLiteral("opid"), SqlNumber(qint64(Session().OpId)));
    // Uses side() and not BillType, so a kind without sides stores 0 whatever the caller set.
    l.always(QStringLiteral("billtype"), SqlNumber(qint64(side())));
    return l;
}

forms::SavePlan FollowupEditor::finishInsert(InsertLists &lists, const QString &now) const
{
    lists.always(QStringLiteral("pactid"), SqlNumber(qint64(PactId)));
    lists.always(QStringLiteral("opdate"), SqlText(now));
    lists.always(QStringLiteral("updatetime"), SqlText(now));
    lists.always(QStringLiteral("updateopid"), SqlNumber(qint64(Session().OpId)));
    const QString number = Edit1->text();
    forms::SavePlan p;
    // Must follow every other column: for a blank number this call adds a column without a value,
    // and only the last place keeps the earlier pairs aligned. columns() and values() are read
    // after it for the same reason.
    p.billflag = lists.number(number);
    p.fldname = lists.columns();
    p.fldcontent = lists.values();
    p.condition = insertCondition(number);
    p.repeat = QStringLiteral("单号");
    p.billid = followupBillKind(m_kind, BillType);
    p.referbillid = 0;
    return p;
}

// Compares with the loaded record, so it has to run while FDM_Edit1 still holds the row as it was
// before the save.
SetList FollowupEditor::setHead()
{
    SetList s;
    s.date(QStringLiteral("billdate"), loadedText(QStringLiteral("billdate")), DateTimePicker1->date());
    s.text(QStringLiteral("tablecode"), loadedText(QStringLiteral("tablecode")), Edit1->text());
    return s;
}

forms::SavePlan FollowupEditor::finishUpdate(SetList &set, const QString &now)
{
    const QString key = info().keyField;
    forms::SavePlan p;
    p.update = true;
    p.setList = set.finish(now, Session().OpId);
    p.checkid = key + QLatin1Char('=') + SqlNumber(RecordId);
    // Asks the list whether the number changed. That works only if the list was started with
    // setHead, which is where tablecode is recorded.
    p.checkfld = updateCheckField(key, set.has(QStringLiteral("tablecode")), Edit1->text());
    p.rowCondition = p.checkid;
    // Charges have reminderFlag 0 and therefore keep the ordinary update here, whatever their
    // context.
    if (OpenContext == 1 && info().reminderFlag > 0) {
        // opened from the reminder list: its row is read back in its own shape
        UpdateRequest u;
        u.tbname = info().table;
        u.fldcontent = p.setList;
        u.checkid = p.checkid;
        u.checkfld = p.checkfld;
        u.condition = p.rowCondition;
        // The update itself returns no row; ReadReminderRow fills the reloaded table in the step
        // after it.
        u.reload = false;
        const int flag = info().reminderFlag;
        const qint64 id = RecordId;
        // Everything is captured by value because the function runs after finishUpdate has
        // returned and its locals are gone.
        p.send = [u, flag, key, id](HttpClient &client, MemTable &reloaded, int *) {
            const QString r = SrvUpdate(u, reloaded, client);
            // An empty result means the update went through. The outcome of the re-read is not
            // returned, so a failed read does not turn a finished save into an error; onSaved then
            // finds no matching row and hands nothing back.
            if (r.isEmpty())
                ReadReminderRow(reloaded, client, flag, key, id);
            return r;
        };
    }
    return p;
}

// By default the saved record is its own target. An override can name a linked row instead, and
// onSaved then tests the reload against that row's key.
HandBackTarget FollowupEditor::handBackTarget(const forms::SavedRecord &saved) const
{
    return {info().keyField, saved.key, saved.modified};
}

void FollowupEditor::onSaved(const forms::SavedRecord &saved)
{
    const HandBackTarget t = handBackTarget(saved);
    if (!forms::holdsExactly(saved.row, t.keyField, t.key))
        return;
    // Works on a copy, so other receivers of recordSaved see the original. A receipt newly
    // inserted from an invoice leaves with the invoice's key and modified set to true, because the
    // caller replaces a row it already shows.
    forms::SavedRecord out = saved;
    out.key = t.key;
    out.modified = t.replace;
    emit handedBack(out, t.keyField);
}

} // namespace followups
