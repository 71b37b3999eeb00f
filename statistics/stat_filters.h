#pragma once
// The filter rows every contract statistics window shares (the contract's
// dates, numbers, names, amount, references, states and flags), with the
// places where the windows add rows of their own records.
#include "statistics/stat_descriptor.h"

namespace stats {

struct ContractFilterOptions {
    // The record's date row right after the warranty date ("收款日期：",
    // "开票日期：", "计划日期："), on "b.billdate"; the warranty row then uses
    // DateTimePicker11 and 12 and this one 9 and 10.
    std::optional<FilterRow> billDate;
    // 结算币种 and 结算方式 also match the record's own currency and method.
    bool billChargeColumns = false;
    // 回款节点 also matches the record's collection node.
    bool billCollectionsNode = false;
    // The check box of "合同属性：" ("CheckBox22" in the contract detail
    // window, "CheckBox16" where CheckBox22 guards the record's date).
    QString pactflagCheck = QStringLiteral("CheckBox22");
    // "收付类型：" checked at design and preset to the window's side (mode 0
    // "收款", mode 1 "付款").
    bool balanceBySide = false;
    // Rows of the window's records, right after "归档标志：".
    std::vector<FilterRow> afterArchive;
};

std::vector<FilterRow> ContractFilterRows(const ContractFilterOptions &options);

// A date row on the record's "b.billdate", checked at design.
FilterRow BillDateRow(const ByMode &caption, const QString &labelName = QString());
// A lookup row of staff members ("v_aa_stafflist") on the page "条件3".
FilterRow StaffLookupRow(const QString &id, const ByMode &caption, const QString &checkName,
                         const QString &editorName, const QString &column, const ByMode &extra,
                         const QString &labelName = QString());
// A lookup row of a code table on the page "条件3".
FilterRow CodeLookupRow(const QString &id, const ByMode &caption, const QString &checkName,
                        const QString &editorName, const QString &column, const QString &table,
                        const QString &key, const QString &labelName = QString());
// A fixed list "全部" + two items on the page "条件3": item 1 col=0, any other col=1.
FilterRow TwoStateRow(const QString &id, const ByMode &caption, const QString &checkName,
                      const QString &editorName, const QString &column, const QString &item0,
                      const QString &item1);

} // namespace stats
