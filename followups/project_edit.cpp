/*
 * Builds the form for one plan entry, fills it either with defaults or from the loaded record, and
 * turns its fields into an update or an insert. The base editor supplies the common fields, the
 * loaded values and the heads and ends of both statements; the overrides here add the columns of a
 * plan entry. Year and month are rewritten on each valid date change, except while a record is
 * being shown. The amount passes through the same clamp when the entry is validated and when it is
 * saved, so field and statement agree.
 */
#include "followups/project_edit.h"

#include "followups/followup_widgets.h"

#include "core/default_dict_values.h"
#include "core/globals.h"
#include "core/sql_text.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/currency_edit.h"
#include "platform/widgets/date_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace followups;

// The field pointers are still null when this constructor returns. buildOwnRows has to run before
// clearForNew, fillFromRecord or planSave, which use them unchecked.
TFrm_AA_PactProject1::TFrm_AA_PactProject1(int billType, QWidget *owner)
    : FollowupEditor(FollowupKind::Project, billType, owner)
{
    setObjectName(QStringLiteral("Frm_AA_PactProject1"));
    resize(560, 480);
}

void TFrm_AA_PactProject1::buildOwnRows()
{
    // Here the bill type changes only two captions; the fields, lookups and saved columns are the
    // same for both kinds of plan.
    const bool paying = BillType == 1;
    Box_Agent = makeLookupEdit(QStringLiteral("下拉选择"));
    Edit2 = makeAmountEdit(this, false);
    Box_Collectionsnode = makeLookupEdit(QStringLiteral("下拉选择或双击删除"));
    Box_Chargecurrency = makeLookupEdit(QStringLiteral("下拉选择或双击删除"));
    Box_Chargetype = makeLookupEdit(QStringLiteral("下拉选择或双击删除"));
    Edit5 = new QLineEdit(this);
    Edit5->setMaxLength(100);
    Edit4 = new QLineEdit(this);
    Edit4->setMaxLength(100);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(100);
    CheckBox1 = new QCheckBox(QStringLiteral("已完成"), this);
    QFont bold = CheckBox1->font();
    bold.setBold(true);
    CheckBox1->setFont(bold);

    addRow(QStringLiteral("经办人："), Box_Agent);
    QLabel *amount = addRow(QStringLiteral("计划金额："), Edit2);
    markMain(amount);
    markMain(Edit2);
    addRow(QStringLiteral("回款节点："), Box_Collectionsnode);
    addRow(paying ? QStringLiteral("付款币种：") : QStringLiteral("收款币种："), Box_Chargecurrency);
    addRow(paying ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："), Box_Chargetype);
    addRow(QStringLiteral("计划年："), Edit5);
    addRow(QStringLiteral("计划月："), Edit4);
    addRow(QStringLiteral("说明："), Edit3);
    addRow(QString(), CheckBox1);

    connectStaffLookup(Box_Agent, nullptr);
    connectCodeLookup(Box_Collectionsnode, QStringLiteral("aa_collectionsnode"), QStringLiteral("collectionsnodeid"));
    connectCodeLookup(Box_Chargecurrency, QStringLiteral("aa_chargecurrency"), QStringLiteral("chargecurrencyid"));
    connectCodeLookup(Box_Chargetype, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"));
    // Connected only after Edit5 and Edit4 exist, because the handler writes to both of them.
    connect(DateTimePicker1, &DateBox::dateChanged, this, &TFrm_AA_PactProject1::DateTimePicker1Change);
    setEnterOrder({Edit1, DateTimePicker1, Box_Agent, Edit2, Box_Collectionsnode, Box_Chargecurrency, Box_Chargetype,
                   Edit5, Edit4, Edit3});
}

// Overwrites year and month even when they were typed by hand, since the last valid date change
// wins.
void TFrm_AA_PactProject1::DateTimePicker1Change()
{
    // half-typed dates leave the year and month as they are
    if (!DateTimePicker1->date().isValid())
        return;
    Edit5->setText(planYear(DateTimePicker1->date()));
    Edit4->setText(planMonth(DateTimePicker1->date()));
}

void TFrm_AA_PactProject1::clearForNew()
{
    showCommonNew();
    Box_Agent->setPick(Session().OpId, Session().OpName);
    Edit2->setValue(Decimal::fromInt(0));
    Box_Collectionsnode->setPick(DefaultCollectionsNodeId, DefaultCollectionsNodeName);
    Box_Chargecurrency->setPick(DefaultChargeCurrencyId, DefaultChargeCurrencyName);
    Box_Chargetype->setPick(DefaultChargeTypeId, DefaultChargeTypeName);
    // Called directly, so that year and month are filled even if showCommonNew left the date as it
    // was and no dateChanged came.
    DateTimePicker1Change();
    Edit3->clear();
    CheckBox1->setChecked(false);
}

void TFrm_AA_PactProject1::fillFromRecord()
{
    {
        // the stored year and month stand, whatever the date
        const QSignalBlocker block(DateTimePicker1);
        // The blocker ends with this scope, so a date picked by the user later updates year and
        // month again.
        showCommonRecord();
    }
    pickFromLoaded(Box_Agent, QStringLiteral("agentid"), QStringLiteral("by_agent"));
    // A missing amount is shown as zero. planSave still passes the loaded value, not this zero, as
    // the old one.
    Edit2->setValue(loadedAmount(QStringLiteral("amt")).value_or(Decimal::fromInt(0)));
    pickFromLoaded(Box_Collectionsnode, QStringLiteral("collectionsnodeid"), QStringLiteral("by_collectionsnode"));
    pickFromLoaded(Box_Chargecurrency, QStringLiteral("chargecurrencyid"), QStringLiteral("by_chargecurrency"));
    pickFromLoaded(Box_Chargetype, QStringLiteral("chargetypeid"), QStringLiteral("by_chargetype"));
    Edit5->setText(loadedText(QStringLiteral("pyear")));
    Edit4->setText(loadedText(QStringLiteral("pmonth")));
    Edit3->setText(loadedText(QStringLiteral("remark")));
    CheckBox1->setChecked(loadedFlag(QStringLiteral("useflag")));
}

// Never refuses the entry: an amount out of range is corrected in the field, so the user sees the
// figure that will be stored.
bool TFrm_AA_PactProject1::validateOwn()
{
    Edit2->setValue(clampAmount(Edit2->value()));
    return true;
}

QWidget *TFrm_AA_PactProject1::firstField()
{
    return Edit2;
}

forms::SavePlan TFrm_AA_PactProject1::planSave(const QString &now)
{
    // Clamped again here, so the statement does not depend on validateOwn having rewritten the
    // field first.
    const Decimal amount = clampAmount(Edit2->value());
    // Mode 2 updates the loaded record; any other mode falls through to the insert below.
    if (SaveMode == 2) {
        // Each call pairs the value as loaded with the value now in the form. The column name must
        // be the same in both places of a call, or a field would be compared with another column's
        // old value.
        SetList s = setHead();
        s.id(QStringLiteral("agentid"), loadedId(QStringLiteral("agentid")), Box_Agent->tag());
        s.amount(QStringLiteral("amt"), loadedAmount(QStringLiteral("amt")), amount);
        s.id(QStringLiteral("collectionsnodeid"), loadedId(QStringLiteral("collectionsnodeid")),
             Box_Collectionsnode->tag());
        s.id(QStringLiteral("chargecurrencyid"), loadedId(QStringLiteral("chargecurrencyid")),
             Box_Chargecurrency->tag());
        s.id(QStringLiteral("chargetypeid"), loadedId(QStringLiteral("chargetypeid")), Box_Chargetype->tag());
        s.text(QStringLiteral("pyear"), loadedText(QStringLiteral("pyear")), Edit5->text());
        s.text(QStringLiteral("pmonth"), loadedText(QStringLiteral("pmonth")), Edit4->text());
        s.text(QStringLiteral("remark"), loadedText(QStringLiteral("remark")), Edit3->text());
        s.flag(QStringLiteral("useflag"), loadedFlag(QStringLiteral("useflag")), CheckBox1->isChecked());
        return finishUpdate(s, now);
    }
    InsertLists l = insertHead();
    l.id(QStringLiteral("agentid"), Box_Agent->tag());
    // The amount and the finished flag are given as ready SQL text, so zero and an unticked box
    // are written out as values: unticked gives 0, ticked gives 1.
    l.always(QStringLiteral("amt"), SqlNumber(amount));
    l.id(QStringLiteral("collectionsnodeid"), Box_Collectionsnode->tag());
    l.id(QStringLiteral("chargecurrencyid"), Box_Chargecurrency->tag());
    l.id(QStringLiteral("chargetypeid"), Box_Chargetype->tag());
    l.text(QStringLiteral("pyear"), Edit5->text());
    l.text(QStringLiteral("pmonth"), Edit4->text());
    l.text(QStringLiteral("remark"), Edit3->text());
    l.always(QStringLiteral("useflag"), CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return finishInsert(l, now);
}
