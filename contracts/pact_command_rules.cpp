/*
 * Holds the contract list's rules as data and plain functions, without widgets: a table of what
 * each detail tab may do, the texts that refuse a change or a delete, and the SQL pieces for batch
 * changes, scans and batch queries. The refusal functions return an empty text when the action may
 * go on. RunPactWalk skips targets that carry a refusal and sends the others one by one through
 * the caller's callback. The last two functions copy single rows between MemTables.
 */
#include "contracts/pact_command_rules.h"

#include "core/right_codes.h"
#include "core/rights.h"
#include "core/sql_text.h"
#include "platform/data/memtable.h"

#include <exception>

namespace {

PactTabCommands tab(int page, const char *menu, const char16_t *module, const char *rightBase, bool gate,
                    std::optional<PactDetailEditor> editor, int billType, bool refreshSave, bool refreshDelete,
                    const char *table, const char *key, const char16_t *layout, int buildMode)
{
    PactTabCommands t;
    t.page = page;
    t.menuName = QString::fromLatin1(menu);
    t.module = QString::fromUtf16(module);
    const QString base = QString::fromLatin1(rightBase);
    // A tab without an editor keeps its add, edit and delete rights empty but still gets an export
    // right. Base 01015 gives 0101503, 0101504 and 0101505, and 0101506 for the export.
    if (editor) {
        t.addRight = base + QStringLiteral("03");
        t.editRight = base + QStringLiteral("04");
        t.deleteRight = base + QStringLiteral("05");
    }
    t.exportRight = base + QStringLiteral("06");
    t.approvalGate = gate;
    t.editor = editor;
    t.billType = billType;
    t.refreshAfterSave = refreshSave;
    t.refreshAfterDelete = refreshDelete;
    t.table = QString::fromLatin1(table);
    t.keyField = QString::fromLatin1(key);
    t.layoutName = QString::fromUtf16(layout);
    t.gridBuildMode = buildMode;
    return t;
}

// Takes the entry by value and returns it changed, so it can wrap a tab() call inside the list.
// The list uses context 1 for invoices and 2 for plans.
PactTabCommands withCharge(PactTabCommands t, int context, QLatin1StringView right)
{
    t.chargeContext = context;
    t.chargeRight = right;
    return t;
}

} // namespace

const std::vector<PactTabCommands> &PactTabCommandList()
{
    using E = PactDetailEditor;
    // Entries stand in page order, because PactTabCommandsOf uses the page as the index; one
    // inserted in the middle would shift the later pages. The last argument, the grid build mode,
    // runs as page plus 2.
    static const std::vector<PactTabCommands> list = {
        tab(0, "Pop_Detail1", u"收款单", "01015", true, E::Charge, 0, true, true, "aa_pactcharge", "pactchargeid",
            u"合同目录收款单明细", 2),
        withCharge(tab(1, "Pop_Detail2", u"收款发票", "01016", true, E::Invoice, 0, true, true, "aa_pactinvoice", "pactinvoiceid",
                       u"合同目录收款发票明细", 3),
                   1, Rights::ReceiptAdd),
        withCharge(tab(2, "Pop_Detail10", u"收款计划", "01046", false, E::Project, 0, true, false, "aa_pactproject",
                       "pactprojectid", u"合同目录收款计划明细", 4),
                   2, Rights::ReceiptAdd),
        tab(3, "Pop_Detail3", u"付款单", "01017", true, E::Charge, 1, true, true, "aa_pactcharge", "pactchargeid",
            u"合同目录付款单明细", 5),
        withCharge(tab(4, "Pop_Detail4", u"付款发票", "01018", true, E::Invoice, 1, true, true, "aa_pactinvoice", "pactinvoiceid",
                       u"合同目录付款发票明细", 6),
                   1, Rights::PaymentAdd),
        withCharge(tab(5, "Pop_Detail11", u"付款计划", "01047", false, E::Project, 1, true, false, "aa_pactproject",
                       "pactprojectid", u"合同目录付款计划明细", 7),
                   2, Rights::PaymentAdd),
        tab(6, "Pop_Detail5", u"合同执行情况", "01019", false, E::Exec, 0, false, false, "aa_pactexec", "pactexecid",
            u"合同目录执行情况明细", 8),
        tab(7, "Pop_Detail6", u"合同自定义提醒", "01020", false, E::DefineWarn, 0, false, false, "aa_pactdefinewarn",
            "pactdefinewarnid", u"合同目录自定义提醒明细", 9),
        tab(8, "Pop_Detail7", u"合同产品明细", "01021", false, std::nullopt, 0, false, false, "aa_pactgoods", "pactgoodsid",
            u"合同目录产品明细", 10),
        tab(9, "Pop_Detail8", u"发货单", "01044", true, E::Sale, 0, false, false, "aa_pactsale", "pactsaleid",
            u"合同目录发货单主项", 11),
        tab(10, "Pop_Detail9", u"关联子合同", "01045", false, std::nullopt, 0, false, false, "aa_pactrefer", "pactreferid",
            u"合同目录关联子合同", 12),
    };
    return list;
}

const PactTabCommands *PactTabCommandsOf(int page)
{
    const auto &list = PactTabCommandList();
    if (page < 0 || page >= int(list.size()))
        return nullptr;
    return &list[size_t(page)];
}

QString PactDenial(const QString &module, const QString &operation)
{
    return RightDenialText(QStringLiteral("基础数据->员工资料->") + module, operation);
}

bool PactPassGate(bool approvalOn, int passState)
{
    return !approvalOn || passState == 2;
}

QString PactLockRefusal(int passState, bool approvedChangeRight)
{
    // Judges the state alone: unlike PactPassGate, it is not told whether approval is switched on.
    if (passState == 1)
        return QStringLiteral("合同已提交审批，不能修改！");
    if (passState == 2 && !approvedChangeRight)
        return QStringLiteral("合同已审批通过，不能修改！");
    return {};
}

QString PactDeleteRefusal(int passState)
{
    // No right lifts the lock on deleting, whereas PactLockRefusal lets one through in state 2.
    if (passState == 1)
        return QStringLiteral("合同已提交审批，不能删除！");
    if (passState == 2)
        return QStringLiteral("合同已审批通过，不能删除！");
    return {};
}

QString ShipmentLockRefusal(int billState)
{
    return billState != 0 ? QStringLiteral("该发货单已锁定，不能删除！") : QString();
}

QString PactBatchSetText(const QString &column, int value, const QString &chosenText, const QString &time, int opId)
{
    // In these columns 0 is a real value: billstate with 0 gives billstate=0, while a column
    // outside the list gives =null for 0. Both then get the update stamp.
    static const QStringList flags = {QStringLiteral("warrantyflag"), QStringLiteral("balancetype"),
                                      QStringLiteral("billstate"), QStringLiteral("useflag")};
    QString set;
    if (value == -100) {
        // a date from the picker; anything else in its place clears the column
        const std::optional<QString> date = SqlDate(chosenText);
        set = column + QLatin1Char('=') + (date ? *date : SqlNull());
    } else if (value >= 1 || flags.contains(column, Qt::CaseInsensitive)) {
        set = column + QLatin1Char('=') + QString::number(value);
    } else {
        set = column + QStringLiteral("=null");
    }
    return set + QStringLiteral(",updatetime='") + time + QStringLiteral("',updateopid=") + QString::number(opId);
}

QString PactFailureLine(PactWalkKind kind, int number, const QString &text)
{
    const QString head = kind == PactWalkKind::Delete ? QStringLiteral("序号") : QStringLiteral("序号：");
    return head + QString::number(number) + QStringLiteral("：") + text + QStringLiteral("\r\n");
}

QString PactExceptionLine(PactWalkKind kind, const QString &message)
{
    const QString head = kind == PactWalkKind::Update ? QStringLiteral("更新失败：") : QStringLiteral("操作失败：");
    return head + message + QStringLiteral("！\r\n");
}

// Tries the targets in order and gathers one line per failure. With keys 11, 12 and 13, a refusal
// of 12 still sends 13, giving done {11, 13} and one line; an exception while sending 12 ends the
// walk, and 13 is not tried.
PactWalkOutcome RunPactWalk(PactWalkKind kind, const std::vector<PactWalkTarget> &targets,
                            const std::function<QString(int key)> &send, const std::function<void(int key)> &accepted)
{
    PactWalkOutcome out;
    for (const PactWalkTarget &t : targets) {
        try {
            if (!t.refusal.isEmpty()) {
                out.lines += PactFailureLine(kind, t.number, t.refusal);
                continue;
            }
            const QString answer = send(t.key);
            if (!answer.isEmpty()) {
                out.lines += PactFailureLine(kind, t.number, answer);
                continue;
            }
            // Recorded before the callback, so a key the server took stays in done even if
            // accepted throws.
            out.done.push_back(t.key);
            if (accepted)
                accepted(t.key);
        } catch (const std::exception &e) {
            out.lines += PactExceptionLine(kind, QString::fromUtf8(e.what()));
            break;
        }
    }
    return out;
}

QString PactScanCondition(const QString &text, const QString &scope)
{
    // Scanners send at most 50 characters; a longer text is no number.
    const QString t = text.left(50);
    // Finds the contract by its exact tablecode or by a goods line whose gsn contains the text.
    // The brackets keep the "or" apart from scope, which is appended as it is and so must bring
    // its own leading "and".
    return QStringLiteral("(a.tablecode=") + SqlText(t)
        + QStringLiteral(" or exists (select 1 from aa_pactgoods g where g.pactid=a.pactid and g.gsn like '%")
        + SqlLike(t) + QStringLiteral("%'))") + scope;
}

const std::vector<BatchQueryField> &BatchQueryFields()
{
    static const std::vector<BatchQueryField> fields = {
        {QStringLiteral("合同编号"), QStringLiteral("a.tablecode")},
        {QStringLiteral("合同名称"), QStringLiteral("a.name")},
        {QStringLiteral("甲方单位"), QStringLiteral("a.by_jcompany")},
        {QStringLiteral("乙方单位"), QStringLiteral("a.by_ycompany")},
    };
    return fields;
}

QString BatchQueryCondition(int fieldIndex, const QStringList &lines)
{
    const auto &fields = BatchQueryFields();
    if (fieldIndex < 0 || fieldIndex >= int(fields.size()))
        return {};
    const QString column = fields[size_t(fieldIndex)].column;
    QStringList tests;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        // Lines are compared as typed, without trimming. A1, a blank line and B2 on field 0 give "
        // and (a.tablecode='A1' or a.tablecode='B2')", ready to follow another condition.
        tests << column + QLatin1Char('=') + SqlText(line);
    }
    // Without this, blank lines alone would give an empty pair of brackets, which is not valid
    // SQL.
    if (tests.isEmpty())
        return {};
    return QStringLiteral(" and (") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

bool CopyReloadedContract(MemTable &list, int row, const MemTable &reloaded, int pactId)
{
    const int key = reloaded.findColumn(u"pactid");
    // All checks come before the first write, so a refused copy leaves the list untouched. Exactly
    // one reloaded row with the expected pactid is required; otherwise another contract's values
    // could land in this row.
    if (row < 0 || row >= list.recordCount() || reloaded.recordCount() != 1 || key < 0
        || reloaded.intValue(0, key) != pactId)
        return false;
    for (int c = 0; c < list.columnCount(); ++c) {
        const QString &name = list.column(c).name;
        if (name.compare(u"picfile", Qt::CaseInsensitive) == 0 || name.compare(u"by_filename", Qt::CaseInsensitive) == 0)
            continue;
        const int from = reloaded.findColumn(name);
        // Columns are matched by name, so the two tables may differ in order; a column missing
        // from the reloaded row keeps its old value.
        if (from >= 0)
            list.setValue(row, c, reloaded.value(0, from));
    }
    list.mergeChangeLog();
    return true;
}

MemTable CopyOfRow(const MemTable &table, int row)
{
    MemTable t;
    t.setColumns(table.columns());
    // A row out of range gives an empty table that still has the columns, so fields can be looked
    // up either way.
    if (row >= 0 && row < table.recordCount())
        t.appendRowFrom(table, row, RowState::Unchanged);
    t.first();
    return t;
}
