/*
 * Describes the contract filters as plain FilterRow data: the page, the editor kind, the widget
 * names, the columns and, for lookups, the source to open. Local builders fill the fields that
 * rows of one kind share; the exported builders reuse them and overwrite what differs.
 * ContractFilterRows strings the rows together according to the caller's options. The order of the
 * push_back calls matters, because the pages place rows and return their values in that order.
 */
#include "statistics/stat_filters.h"

namespace stats {

namespace {

// A date row takes two consecutive picker numbers: firstPicker 3 names DateTimePicker3 and
// DateTimePicker4. Callers therefore count in steps of two.
FilterRow dateRow(const QString &id, const char *caption, const char *check, int firstPicker, const char *column)
{
    FilterRow r;
    r.id = id;
    r.page = FilterPage::Dates;
    r.kind = FilterKind::DateRange;
    r.caption = caption;
    r.checkName = QString::fromLatin1(check);
    r.editorName = QStringLiteral("DateTimePicker%1").arg(firstPicker);
    r.editorName2 = QStringLiteral("DateTimePicker%1").arg(firstPicker + 1);
    r.columns = {QString::fromLatin1(column)};
    return r;
}

FilterRow textRow(const QString &id, FilterPage page, const char *caption, const char *check, const char *edit,
                  QStringList columns)
{
    FilterRow r;
    r.id = id;
    r.page = page;
    r.kind = FilterKind::Text;
    r.caption = caption;
    r.checkName = QString::fromLatin1(check);
    r.editorName = QString::fromLatin1(edit);
    r.columns = std::move(columns);
    return r;
}

// The defaults ask for all fields and no extra condition.
FilterRow lookupRow(const QString &id, FilterPage page, const char *caption, const char *check, const char *box,
                    QStringList columns, LookupFrame frame, const char *source, const char *key,
                    const char *fields = "*", const char *extra = "")
{
    FilterRow r;
    r.id = id;
    r.page = page;
    r.kind = FilterKind::Lookup;
    r.caption = caption;
    r.checkName = QString::fromLatin1(check);
    r.editorName = QString::fromLatin1(box);
    r.columns = std::move(columns);
    r.lookup.frame = frame;
    r.lookup.source = QString::fromLatin1(source);
    r.lookup.key = QString::fromLatin1(key);
    r.lookup.fields = QString::fromLatin1(fields);
    // The order is copied from the key at this point, so a caller that replaces the key afterwards
    // has to set the order as well, as CodeLookupRow does.
    r.lookup.order = r.lookup.key;
    r.lookup.extra = ByMode(QString::fromUtf8(extra));
    r.hint = QStringLiteral("下拉选择或双击删除");
    return r;
}

// Caption and items hold Chinese text and go through fromUtf8; the widget names and the column are
// plain ASCII.
FilterRow comboRow(const QString &id, const char *caption, const char *check, const char *box, const char *column,
                   const char *item0, const char *item1)
{
    return TwoStateRow(id, QString::fromUtf8(caption), QString::fromLatin1(check), QString::fromLatin1(box),
                       QString::fromLatin1(column), QString::fromUtf8(item0), QString::fromUtf8(item1));
}

// These lists are passed as the fields of the entity lookups: the first for every staff lookup
// here, the second for both contract parties.
const char *kStaffFields = "staffid,tablecode,name,departmentid,by_department";
const char *kCompanyFields = "companyid,tablecode,name,linkman,phone,adr,fax,taxno,bankno,bank";

} // namespace

// values runs parallel to items. The editor puts "全部" in front, so item0 is combo index 1 and
// stands for "0", item1 is index 2 and stands for "1". A defaultIndex set on the row counts the
// same way.
FilterRow TwoStateRow(const QString &id, const ByMode &caption, const QString &checkName, const QString &editorName,
                      const QString &column, const QString &item0, const QString &item1)
{
    FilterRow r;
    r.id = id;
    r.page = FilterPage::More;
    r.kind = FilterKind::Combo;
    r.caption = caption;
    r.checkName = checkName;
    r.editorName = editorName;
    r.columns = {column};
    r.items = {item0, item1};
    r.values = {QStringLiteral("0"), QStringLiteral("1")};
    return r;
}

// The row always uses CheckBox22 and pickers 9 and 10. ContractFilterOptions::pactflagCheck also
// defaults to CheckBox22, so a window that adds this row has to give the pactflag row another name
// to keep object names unique.
FilterRow BillDateRow(const ByMode &caption, const QString &labelName)
{
    FilterRow r = dateRow(QStringLiteral("billdate"), "", "CheckBox22", 9, "b.billdate");
    r.caption = caption;
    r.labelName = labelName;
    r.checked = true;
    return r;
}

FilterRow StaffLookupRow(const QString &id, const ByMode &caption, const QString &checkName,
                         const QString &editorName, const QString &column, const ByMode &extra,
                         const QString &labelName)
{
    // lookupRow takes C strings, so the caption and names start empty and are overwritten below
    // with the caller's QString and ByMode values.
    FilterRow r = lookupRow(id, FilterPage::More, "", "", "", {column}, LookupFrame::Entity, "v_aa_stafflist",
                            "staffid", kStaffFields);
    r.caption = caption;
    r.checkName = checkName;
    r.editorName = editorName;
    r.labelName = labelName;
    r.lookup.extra = extra;
    r.hint = QStringLiteral("下拉选择");
    return r;
}

FilterRow CodeLookupRow(const QString &id, const ByMode &caption, const QString &checkName,
                        const QString &editorName, const QString &column, const QString &table, const QString &key,
                        const QString &labelName)
{
    // Source and key start empty and are set below, including the order, which lookupRow copied
    // from the empty key. The fields stay "*" and there is no extra condition.
    FilterRow r = lookupRow(id, FilterPage::More, "", "", "", {column}, LookupFrame::Code, "", "");
    r.caption = caption;
    r.checkName = checkName;
    r.editorName = editorName;
    r.labelName = labelName;
    r.lookup.source = table;
    r.lookup.key = key;
    r.lookup.order = key;
    r.hint = QStringLiteral("下拉选择");
    return r;
}

std::vector<FilterRow> ContractFilterRows(const ContractFilterOptions &o)
{
    using P = FilterPage;
    using F = LookupFrame;
    // With a bill row present, the warranty row moves from pickers 9 and 10 to 11 and 12, because
    // BillDateRow takes the lower pair.
    const bool bill = o.billDate.has_value();
    std::vector<FilterRow> rows = {
        dateRow(QStringLiteral("signdate"), "签订日期：", "CheckBox18", 1, "a.signdate"),
        dateRow(QStringLiteral("newdate"), "开始日期：", "CheckBox19", 3, "a.newdate"),
        dateRow(QStringLiteral("enddate"), "截止日期：", "CheckBox21", 5, "a.enddate"),
        dateRow(QStringLiteral("opdate"), "录入日期：", "CheckBox23", 7, "a.opdate"),
        dateRow(QStringLiteral("warrantydate"), "质保到期日期：", "CheckBox28", bill ? 11 : 9, "a.warrantydate"),
    };
    if (bill)
        rows.push_back(*o.billDate);

    rows.push_back(textRow(QStringLiteral("tablecode"), P::Fields, "合同编号：", "CheckBox2", "Edit5",
                           {QStringLiteral("a.tablecode")}));
    rows.push_back(textRow(QStringLiteral("name"), P::Fields, "合同名称：", "CheckBox3", "Edit2",
                           {QStringLiteral("a.name"), QStringLiteral("a.namecode")}));
    FilterRow amount = textRow(QStringLiteral("amount"), P::Fields, "合同金额：", "CheckBox4", "Edit3",
                               {QStringLiteral("a.amt")});
    // Changing the kind is all that sets this row apart from a text row: the editor then starts
    // with "0" and NormalizeAmountText covers it.
    amount.kind = FilterKind::Amount;
    rows.push_back(amount);

    // Builds the column list of a reference that may exist on both records: "chargetypeid" gives
    // a.chargetypeid, and with billChargeColumns also b.chargetypeid.
    auto either = [&](const char *column) {
        QStringList c{QStringLiteral("a.") + QString::fromLatin1(column)};
        if (o.billChargeColumns)
            c.append(QStringLiteral("b.") + QString::fromLatin1(column));
        return c;
    };
    rows.push_back(lookupRow(QStringLiteral("chargecurrency"), P::Fields, "结算币种：", "CheckBox6",
                             "Box_Chargecurrency", either("chargecurrencyid"), F::Code, "aa_chargecurrency",
                             "chargecurrencyid"));
    rows.push_back(lookupRow(QStringLiteral("chargetype"), P::Fields, "结算方式：", "CheckBox7", "Box_Chargetype",
                             either("chargetypeid"), F::Code, "aa_chargetype", "chargetypeid"));
    rows.push_back(lookupRow(QStringLiteral("chargemode"), P::Fields, "结算类型：", "CheckBox8", "Box_Chargemode",
                             {QStringLiteral("a.chargemodeid")}, F::Code, "aa_chargemode", "chargemodeid"));
    rows.push_back(lookupRow(QStringLiteral("department"), P::Fields, "业务部门：", "CheckBox9", "Box_Department",
                             {QStringLiteral("a.departmentid")}, F::Code, "aa_department", "departmentid"));
    FilterRow salesman = lookupRow(QStringLiteral("salesman"), P::Fields, "业务员：", "CheckBox10", "Box_Salesman",
                                   {QStringLiteral("a.salesmanid")}, F::Entity, "v_aa_stafflist", "staffid",
                                   kStaffFields, "ywy_flag=1");
    // This has to match the id of the department row above. When the salesman popup opens, that
    // row's editor is found by this id and passed to the lookup frame; a mismatch would silently
    // pass none.
    salesman.lookup.linkedFilter = QStringLiteral("department");
    rows.push_back(salesman);
    rows.push_back(lookupRow(QStringLiteral("op"), P::Fields, "录入人：", "CheckBox11", "Box_Op",
                             {QStringLiteral("a.opid")}, F::Entity, "v_aa_stafflist", "staffid", kStaffFields));
    // Both parties come from aa_company and differ in the extra condition, jflag=1 here and
    // yflag=1 for the other side.
    rows.push_back(lookupRow(QStringLiteral("jcompany"), P::Fields, "甲方单位：", "CheckBox13", "Box_Jcompany",
                             {QStringLiteral("a.jcompanyid")}, F::Entity, "aa_company", "companyid", kCompanyFields,
                             "jflag=1"));
    rows.push_back(lookupRow(QStringLiteral("ycompany"), P::Fields, "乙方单位：", "CheckBox1", "Box_Ycompany",
                             {QStringLiteral("a.ycompanyid")}, F::Entity, "aa_company", "companyid", kCompanyFields,
                             "yflag=1"));
    rows.push_back(lookupRow(QStringLiteral("freight"), P::Fields, "运费方式：", "CheckBox5", "Box_Freight",
                             {QStringLiteral("a.freightid")}, F::Code, "aa_freight", "freightid"));
    rows.push_back(lookupRow(QStringLiteral("deposit"), P::Fields, "定金方式：", "CheckBox12", "Box_Deposit",
                             {QStringLiteral("a.depositid")}, F::Code, "aa_deposit", "depositid"));
    rows.push_back(lookupRow(QStringLiteral("payment"), P::Fields, "货款方式：", "CheckBox20", "Box_Payment",
                             {QStringLiteral("a.paymentid")}, F::Code, "aa_payment", "paymentid"));

    rows.push_back(textRow(QStringLiteral("remark"), P::More, "备注：", "CheckBox14", "Edit8",
                           {QStringLiteral("a.remark")}));
    rows.push_back(lookupRow(QStringLiteral("execnode"), P::More, "执行节点：", "CheckBox24", "Box_Execnode",
                             {QStringLiteral("a.execnodeid")}, F::Code, "aa_execnode", "execnodeid"));
    QStringList collections{QStringLiteral("a.collectionsnodeid")};
    if (o.billCollectionsNode)
        collections.append(QStringLiteral("b.collectionsnodeid"));
    rows.push_back(lookupRow(QStringLiteral("collectionsnode"), P::More, "回款节点：", "CheckBox25",
                             "Box_Collectionsnode", collections, F::Code, "aa_collectionsnode", "collectionsnodeid"));
    rows.push_back(lookupRow(QStringLiteral("execabnormal"), P::More, "执行异常：", "CheckBox26", "Box_Execabnormal",
                             {QStringLiteral("a.execabnormalid")}, F::Code, "aa_execabnormal", "execabnormalid"));
    rows.push_back(comboRow(QStringLiteral("warrantyflag"), "质保到期已提醒：", "CheckBox29", "Box_Warrantyflag",
                            "a.warrantyflag", "未提醒", "已提醒"));
    FilterRow balance = comboRow(QStringLiteral("balancetype"), "收付类型：", "CheckBox27", "Box_Balancetype",
                                 "a.balancetype", "收款", "付款");
    // The two presets are indexed by mode: mode 0 selects index 1, "收款", and mode 1 selects index
    // 2, "付款". Without the option the row starts unchecked on "全部".
    if (o.balanceBySide) {
        balance.checked = true;
        balance.defaultIndex = {1, 2};
    }
    rows.push_back(balance);

    // Filled by hand because no builder covers a list of ticked items. items and values must stay
    // in step, as position k in one describes position k in the other.
    FilterRow state;
    state.id = QStringLiteral("pactstate");
    state.page = P::More;
    state.kind = FilterKind::CheckCombo;
    state.caption = "合同状态：";
    state.checkName = QStringLiteral("CheckBox15");
    state.editorName = QStringLiteral("Box_PactState");
    state.columns = {QStringLiteral("a.billstate")};
    state.items = {QStringLiteral("未开始"), QStringLiteral("执行中"), QStringLiteral("已中止"), QStringLiteral("已完成")};
    state.values = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // These are item positions counted from 0, here "未开始" and "执行中". A check combo has no "全部"
    // entry, so there is no shift by one as with defaultIndex.
    state.ticked = {0, 1};
    state.checked = true;
    rows.push_back(state);

    FilterRow pactflag = comboRow(QStringLiteral("pactflag"), "合同属性：", "", "Box_Pactflag", "a.pactflag",
                                  "主合同", "子合同");
    // The name comes from the options because CheckBox22 may already belong to the bill date row.
    pactflag.checkName = o.pactflagCheck;
    rows.push_back(pactflag);
    FilterRow useflag = comboRow(QStringLiteral("useflag"), "归档标志：", "CheckBox17", "Box_UseFlag", "a.useflag",
                                 "未归档", "已归档");
    useflag.checked = true;
    // Only the check box is disabled; the list stays usable, so the operator can still switch
    // between "未归档", "已归档" and "全部". CheckAll skips disabled boxes and so cannot clear it.
    useflag.enabled = false;     // the archive filter always applies
    // A single entry serves both modes, since SetDefaults clamps the mode to the list; index 1 is
    // "未归档".
    useflag.defaultIndex = {1};
    rows.push_back(useflag);

    // These rows carry their own page, so each one lands below the shared rows of whichever page
    // it names.
    for (const FilterRow &r : o.afterArchive)
        rows.push_back(r);
    return rows;
}

} // namespace stats
