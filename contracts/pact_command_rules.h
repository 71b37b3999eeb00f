#pragma once
// Rules of the contract register's commands that need no window: the
// commands of each detail tab with their rights, the approval lock on
// deletes and batch updates, the SET text of a batch update, the failure
// lines of the walks over selected contracts, and the conditions of the
// scan and batch queries.
#include "contracts/pact_detail_editors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The commands of one detail tab (page index 0 to 10).
struct PactTabCommands {
    int page = 0;
    QString menuName;       // "Pop_Detail1"
    QString module;         // the module named in a denial, "收款单"
    QString addRight;       // empty: the tab has no 新增, 修改, 删除
    QString editRight;
    QString deleteRight;
    QString exportRight;
    bool approvalGate = false;      // 新增 needs an approved contract
    std::optional<PactDetailEditor> editor;
    int billType = 0;
    bool refreshAfterSave = false;  // a save re-reads the contract row
    bool refreshAfterDelete = false;
    QString table;          // server table of the delete
    QString keyField;
    QString layoutName;     // 表格列配置
    int gridBuildMode = 0;
    // 收款开单 / 付款开单 from this tab's row: the link kind (1 invoice,
    // 2 plan; 0 none) and the right of the receipt or payment side.
    int chargeContext = 0;
    QString chargeRight;
};
const std::vector<PactTabCommands> &PactTabCommandList();
const PactTabCommands *PactTabCommandsOf(int page);

// The denial of a register command: menu path "基础数据->员工资料->" + module.
QString PactDenial(const QString &module, const QString &operation);

inline const QString PactNotApprovedText = QStringLiteral("请先“审批通过”合同！");
inline const QString PactPassOffText = QStringLiteral("请先在“系统设置”中启用合同审批功能！");
inline const QString PactEditorMissingText = QStringLiteral("尚未提供");
inline const QString PactPassFailedText = QStringLiteral("操作失败！");

// CheckPactPassed without the message: approval off, or the state 2.
bool PactPassGate(bool approvalOn, int passState);

// Why a contract under the approval lock is not changed (submitted, or
// approved without the right 0107104); empty when it may be.
QString PactLockRefusal(int passState, bool approvedChangeRight);
// Why a contract is not deleted: submitted or approved.
QString PactDeleteRefusal(int passState);
// Why a shipment is not deleted: its "billstate" is not 0 (locked).
QString ShipmentLockRefusal(int billState);

// The SET text of a batch update of column `column` to `value`
// (-100: the date `chosenText`), stamped with `time` and the operator.
QString PactBatchSetText(const QString &column, int value, const QString &chosenText, const QString &time, int opId);

// One contract of a walk over the selection: its position in the grid
// (from 1), its key, and the client's own refusal (empty: send it).
struct PactWalkTarget {
    int number = 0;
    int key = 0;
    QString refusal;
};
enum class PactWalkKind { Delete, Update, Approval };
// The failure line of one refused contract, ending in "\r\n".
QString PactFailureLine(PactWalkKind kind, int number, const QString &text);
// The last line after an exception, ending in "\r\n".
QString PactExceptionLine(PactWalkKind kind, const QString &message);

struct PactWalkOutcome {
    std::vector<int> done;      // keys the server accepted, in walk order
    QString lines;              // the failure lines
};
// Walks the targets in the given order (callers pass the last selected
// first). `send` returns the server's text, empty when done; `accepted` runs
// for each done key before the walk goes on. An exception from either ends
// the walk with the exception line.
PactWalkOutcome RunPactWalk(PactWalkKind kind, const std::vector<PactWalkTarget> &targets,
                            const std::function<QString(int key)> &send,
                            const std::function<void(int key)> &accepted = {});

// Condition of the scan query: the contract number equal to the text, or a
// product line whose serial numbers contain it; the scope follows.
QString PactScanCondition(const QString &text, const QString &scope);
// The fields of the batch query, in list order: caption and column.
struct BatchQueryField {
    QString caption;
    QString column;
};
const std::vector<BatchQueryField> &BatchQueryFields();
// " and (" + one equality test per non-empty line, joined by " or " + ")";
// empty when every line is empty. Lines are compared as typed.
QString BatchQueryCondition(int fieldIndex, const QStringList &lines);

class MemTable;
// Copies a reloaded contract over row `row` of the list (every column but
// "picfile" and "by_filename"), only when the reload holds exactly that
// contract; returns whether it did.
bool CopyReloadedContract(MemTable &list, int row, const MemTable &reloaded, int pactId);
// A table of the list's columns holding a copy of row `row` (empty for -1).
MemTable CopyOfRow(const MemTable &table, int row);
