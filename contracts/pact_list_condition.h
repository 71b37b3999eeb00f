#pragma once
// The SQL condition of the contract list: the base term, the three filter
// pages, the category and item trees and the operator's data scope. Pure:
// the window copies its controls into a PactFilterState on the main thread
// and hands it over.
#include <QDate>
#include <QString>
#include <array>

// Typed filter texts are cut to this length (the boxes take no more).
inline constexpr int PactFilterTextLimit = 50;

struct PactDateFilter {
    bool on = false;
    QDate from;
    QDate to;
};

struct PactIdFilter {
    bool on = false;
    int id = 0;          // 0: nothing picked, adds nothing
};

struct PactTextFilter {
    bool on = false;
    QString text;
};

// The four date rows, 签订日期 to 质保到期日期.
enum PactDateRow { PactSignDate, PactNewDate, PactEndDate, PactOpDate, PactWarrantyDate, PactDateRowCount };

// The fourteen picked-id rows in condition order.
enum PactIdRow {
    PactChargeCurrency, PactChargeType, PactChargeMode, PactDepartment, PactSalesman, PactOp,
    PactJCompany, PactYCompany, PactFreight, PactDeposit, PactPayment,
    PactExecNode, PactCollectionsNode, PactExecAbnormal, PactIdRowCount
};

struct PactFilterState {
    std::array<PactDateFilter, PactDateRowCount> dates;
    PactTextFilter tablecode;           // 合同编号
    PactTextFilter name;                // 合同名称
    PactTextFilter amount;              // 合同金额 (already normalised)
    std::array<PactIdFilter, PactIdRowCount> ids;
    PactTextFilter remark;              // 备注
    bool warrantyFlagOn = false;
    int warrantyFlagItem = 0;           // 0 全部, 1 未提醒, 2 已提醒
    bool balanceTypeOn = false;
    int balanceTypeItem = 0;            // 0 全部, 1 收款, 2 付款
    bool pactStateOn = true;
    std::array<bool, 4> pactStates{true, true, false, false};   // 未开始 执行中 已中止 已完成
    bool passStateOn = false;
    std::array<bool, 4> passStates{false, false, false, false}; // 未提交 已提交 已通过 未通过
    bool pactFlagOn = false;
    int pactFlagItem = 0;               // 0 全部, 1 主合同, 2 子合同
    int useFlagItem = 1;                // always applied: 0 全部, 1 未归档, 2 已归档
    PactTextFilter fuzzy;               // 模糊查询
};

// The level code of the selected node of a tree; empty for no selection or
// the root "全部".
struct PactTreeSelection {
    QString categoryLevel;
    QString itemLevel;
};

// What the amount box holds before the condition reads it: a negative text
// or one that is no number becomes "0"; an empty text stays empty (it adds
// no term); a number keeps its text.
QString NormalizeAmountFilter(const QString &text);

// The canonical number text of an amount filter ("0012.50" → "12.5");
// empty when the text is empty or no number not below 0.
QString PactAmountTerm(const QString &text);

// The list condition: base, then (unless skipFilters) the filter terms and
// the tree terms, then the scope terms in every case.
QString BuildListCondition(const QString &baseCondition, bool skipFilters, const PactFilterState &filters,
                           const PactTreeSelection &trees, const QString &scopeCondition);
