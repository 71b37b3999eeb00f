/*
 * Limits which contracts and contract records an operator can read or write. Reads get an SQL
 * condition from pactReadScope; writes get a refusal text, with an empty string meaning no limit
 * or no objection. The tables in the unnamed namespace decide which checks a table gets, and
 * contractScope supplies the condition that the scope checks share. pactWriteRefusal is the main
 * write check: it combines scope, approval state and the rights for receipts, invoices and plans,
 * calling pactOwnedRowsRefusal for records that belong to a contract. The snapshot functions
 * describe rows as text, so that two states can be compared.
 */
#include "pact_scope.h"

#include "core/right_codes.h"
#include "database.h"
#include "report_sources.h"
#include "server_context.h"

namespace devserver {

namespace {

// Compares exactly, so the name has to be in lower case already.
bool isContractTable(const QString &t) { return t == u"aa_pact" || t == u"v_aa_pactlist"; }

// Tables and views whose rows belong to a contract by "pactid".
const QStringList &contractRecordTables()
{
    // Attachments are not listed, because they point to their contract by refermasterid and not by
    // pactid. pactReadScope, pactWriteRefusal and pactScopedInFragments all use this list, so a
    // new entry changes all three.
    static const QStringList tables = {
        QStringLiteral("aa_pactgoods"),      QStringLiteral("v_aa_pactgoodslist"),
        QStringLiteral("aa_pactrefer"),      QStringLiteral("v_aa_pactreferlist"),
        QStringLiteral("aa_pactcharge"),     QStringLiteral("v_aa_pactchargelist"),
        QStringLiteral("aa_pactinvoice"),    QStringLiteral("v_aa_pactinvoicelist"),
        QStringLiteral("aa_pactproject"),    QStringLiteral("v_aa_pactprojectlist"),
        QStringLiteral("aa_pactexec"),       QStringLiteral("v_aa_pactexeclist"),
        QStringLiteral("aa_pactdefinewarn"), QStringLiteral("v_aa_pactdefinewarnlist"),
        QStringLiteral("aa_pactsale"),       QStringLiteral("v_aa_pactsalelist"),
        QStringLiteral("aa_pactsaledetail"), QStringLiteral("v_aa_pactsaledetaillist"),
        // the sums the contract view shows, kept by triggers
        QStringLiteral("aa_pacttotals"),
    };
    return tables;
}

// Tables a client writes whose rows belong to a contract: the columns that
// tie a row to its owner (never changed by an update), the owning contracts
// of rows (%1 the table, %2 the where text) and the approval lock they are
// under: lines and links are the contract's content (approved: only with
// 0107104), records wait while it is submitted, attachments follow the
// scope only.
enum class Lock { None, Submitted, Content };
struct OwnedTable {
    const char *table;
    QStringList ownerKeys;
    const char *owners;
    Lock lock;
};
// Expects a lower-case name and returns null for a table without an entry. The pointer leads into
// a static array, so callers may keep it but must not delete it.
const OwnedTable *ownedTable(const QString &table)
{
    static const char *const byPactId = "select pactid from %1 where (%2)";
    // A row of aa_pactsaledetail reaches a contract in two ways, by its own pactid and through its
    // aa_pactsale row. Its query returns both, so a line cannot name one contract while hanging on
    // a delivery of another that is out of scope or locked.
    static const OwnedTable tables[] = {
        {"aa_pactgoods", {QStringLiteral("pactid")}, byPactId, Lock::Content},
        {"aa_pactrefer", {QStringLiteral("pactid")}, byPactId, Lock::Content},
        {"aa_pactcharge", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactinvoice", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactproject", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactexec", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactdefinewarn", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactsale", {QStringLiteral("pactid")}, byPactId, Lock::Submitted},
        {"aa_pactsaledetail", {QStringLiteral("pactid"), QStringLiteral("pactsaleid")},
         "select pactid from %1 where (%2) union select s.pactid from aa_pactsale s where s.pactsaleid in "
         "(select pactsaleid from %1 where (%2))",
         Lock::Submitted},
        // contract attachments (kind 0); other kinds have no contract
        {"aa_picfile", {QStringLiteral("referbilltype"), QStringLiteral("refermasterid")},
         "select refermasterid as pactid from %1 where (%2) and referbilltype = 0", Lock::None},
    };
    for (const OwnedTable &t : tables) {
        if (table == QLatin1String(t.table))
            return &t;
    }
    return nullptr;
}

// Receipts, invoices and plans: the rights of each side (billtype 0
// receiving, 1 paying) to add, modify and delete.
struct SideRights {
    const char *table;
    // The first index is the action (0 add, 1 modify, 2 delete), the second the billtype. For
    // aa_pactcharge, [1][1] is PaymentModify. pactWriteRefusal computes both indexes, so the order
    // of the rows below must match.
    QLatin1StringView rights[3][2];
};
const SideRights kSideRights[] = {
    {"aa_pactcharge",
     {{Rights::ReceiptAdd, Rights::PaymentAdd},
      {Rights::ReceiptModify, Rights::PaymentModify},
      {Rights::ReceiptDelete, Rights::PaymentDelete}}},
    {"aa_pactinvoice",
     {{Rights::ReceiptInvoiceAdd, Rights::PaymentInvoiceAdd},
      {Rights::ReceiptInvoiceModify, Rights::PaymentInvoiceModify},
      {Rights::ReceiptInvoiceDelete, Rights::PaymentInvoiceDelete}}},
    {"aa_pactproject",
     {{Rights::ReceiptPlanAdd, Rights::PaymentPlanAdd},
      {Rights::ReceiptPlanModify, Rights::PaymentPlanModify},
      {Rights::ReceiptPlanDelete, Rights::PaymentPlanDelete}}},
};

} // namespace

PactScopeRule pactScopeRule(const OperatorInfo &op)
{
    PactScopeRule r;
    r.everything = op.admin;
    r.staffId = op.staffId;
    r.departmentId = op.departmentId;
    // These three rights widen the view, so a missing one switches a limit on.
    r.ownOnly = !hasRight(op, Rights::OtherOperatorPactsBrowse);
    r.ownSalesOnly = !hasRight(op, Rights::OtherSalesmanPactsBrowse);
    r.departmentOnly = !hasRight(op, Rights::OtherDepartmentPactsBrowse);
    // The next two work the other way round: holding the right narrows the view to the opposite
    // side.
    r.payingOnly = hasRight(op, Rights::NoReceivingPactsBrowse);
    r.receivingOnly = hasRight(op, Rights::NoPayingPactsBrowse);
    return r;
}

QString pactReadScope(const QString &table, const QString &qualifier, const OperatorInfo &op)
{
    const QString t = table.toLower();
    if (isContractTable(t)) {
        const QString scope = contractScope(op, qualifier);
        // The scope text is appended directly after "1=1" and so has to bring its own leading
        // "and". The places below that end in "where 1=1%2" depend on the same form.
        return scope.isEmpty() ? QString() : QStringLiteral("1=1") + scope;
    }
    if (t == u"aa_picfile" || t == u"v_aa_picfilelist") {
        // contract attachments within the contract scope; others by the owner kind's right alone
        const QString scope = contractScope(op, QStringLiteral("dev_scope"));
        if (scope.isEmpty())
            return QString();
        // The outer brackets keep the "or" together when the caller joins this with other
        // conditions. Rows with another referbilltype pass by the first half.
        return QStringLiteral("(%1.referbilltype <> 0 or %1.refermasterid in "
                              "(select dev_scope.pactid from aa_pact dev_scope where 1=1%2))")
            .arg(qualifier, scope);
    }
    if (contractRecordTables().contains(t)) {
        const QString scope = contractScope(op, QStringLiteral("dev_scope"));
        if (scope.isEmpty())
            return QString();
        // The subquery uses its own alias, so the scope conditions test the contract and not a
        // column of the same name in the outer row.
        QString in = QStringLiteral("%1.pactid in (select dev_scope.pactid from aa_pact dev_scope where 1=1%2)")
                         .arg(qualifier, scope);
        // a link shows the columns of its sub-contract: that one must be in reach too
        if (t == u"aa_pactrefer" || t == u"v_aa_pactreferlist")
            in += QStringLiteral(" and %1.pact2id in (select dev_scope.pactid from aa_pact dev_scope where 1=1%2)")
                      .arg(qualifier, scope);
        return in;
    }
    return QString();
}

bool isPactOwnedTable(const QString &table) { return ownedTable(table.trimmed().toLower()) != nullptr; }

// Tests the scope first and the approval lock second, and returns the first objection. The kind
// only chooses the verb in the message; the locks are the same for an insert, an update and a
// delete.
QString pactOwnedRowsRefusal(Database &db, const QString &tableName, const QString &where, const OperatorInfo &op,
                             PactWrite kind)
{
    const QString t = tableName.trimmed().toLower();
    const OwnedTable *owned = ownedTable(t);
    if (!owned)
        return QString();
    // A failed query yields -1. The tests below ask for "!= 0" and not "> 0", so an error refuses
    // the write just as an offending row does.
    auto count = [&](const QString &sql) {
        QString error;
        const QVariant n = db.scalar(sql, {}, &error);
        return error.isEmpty() ? n.toInt() : -1;
    };
    const QString owners = QString::fromLatin1(owned->owners).arg(t, where);
    const QString scope = contractScope(op, QStringLiteral("dev_scope"));
    // An empty scope means the operator is not limited, and the query is skipped.
    if (!scope.isEmpty()) {
        // a link names a second contract, which must be in reach as well
        QString named = owners;
        if (t == u"aa_pactrefer")
            named += QStringLiteral(" union select pact2id from %1 where (%2)").arg(t, where);
        if (count(QStringLiteral("select count(*) from (%1) o where o.pactid not in "
                                 "(select dev_scope.pactid from aa_pact dev_scope where 1=1%2)")
                      .arg(named, scope))
            != 0)
            return QStringLiteral("操作被阻止！\r\n原因：该合同不在您的数据范围内！");
    }
    // Attachments end here: they follow the scope but no approval state.
    if (owned->lock == Lock::None)
        return QString();
    const QString verb = kind == PactWrite::Delete ? QStringLiteral("删除") : QStringLiteral("修改");
    const QString locked = QStringLiteral("select count(*) from aa_pact where pactid in (%1) and pass_state = %2");
    // State 1 is submitted and 2 approved, as the messages say. Submitted blocks both kinds of
    // lock whatever rights the operator has, while approved blocks only Lock::Content: a receipt
    // can still be added to an approved contract, a product line only with PactApprovalModify.
    if (count(locked.arg(owners).arg(1)) != 0)
        return QStringLiteral("合同已提交审批，不能%1！").arg(verb);
    // Lines and links are the contract's content: approved, they change
    // only with 0107104, as the contract's own fields do.
    if (owned->lock == Lock::Content && !hasRight(op, Rights::PactApprovalModify) && count(locked.arg(owners).arg(2)) != 0)
        return QStringLiteral("合同已审批通过，不能%1！").arg(verb);
    return QString();
}

// Checks that a delivery line refers to a product line of the same contract, going through the
// delivery's pactid and not the line's own. A referbillid of 0 or null refers to nothing and
// passes; a set one whose product line or delivery does not exist is refused. It reads stored
// rows, so new values are judged only once they are written.
QString pactReferenceRefusal(Database &db, const QString &table, const QString &where)
{
    if (table.trimmed().toLower() != u"aa_pactsaledetail")
        return QString();
    QString error;
    const int foreign = db.scalar(QStringLiteral("select count(*) from aa_pactsaledetail where (%1) and "
                                                 "ifnull(referbillid, 0) <> 0 and not exists (select 1 from "
                                                 "aa_pactgoods g, aa_pactsale s where g.pactgoodsid = "
                                                 "aa_pactsaledetail.referbillid and s.pactsaleid = "
                                                 "aa_pactsaledetail.pactsaleid and g.pactid = s.pactid)")
                                      .arg(where),
                                  {}, &error)
                            .toInt();
    if (!error.isEmpty())
        return QStringLiteral("保存失败：%1").arg(error);
    return foreign > 0 ? QStringLiteral("发货明细只能引用本合同的产品明细！") : QString();
}

// Writes the key and the owner columns of the matching rows as text, for instance "5:12;6:12;" for
// two product lines of contract 12. Sorting by key makes the texts equal as long as the same rows
// keep their owners. A table without an owner entry or a key gives true and an empty text; false
// means the read failed, and the text may then be incomplete.
bool pactOwnerSnapshot(Database &db, const QString &tableName, const QString &where, QString *snapshot)
{
    snapshot->clear();
    const QString t = tableName.trimmed().toLower();
    const OwnedTable *owned = ownedTable(t);
    const QString key = db.keyColumn(t);
    if (!owned || key.isEmpty())
        return true;
    const QStringList columns = QStringList{key} + owned->ownerKeys;
    Statement st(db.handle(), QStringLiteral("select %1 from %2 where (%3) order by %4")
                                  .arg(columns.join(QStringLiteral(", ")), t, where, key));
    while (st.next()) {
        for (int c = 0; c < columns.size(); ++c)
            *snapshot += st.text(c) + QLatin1Char(c + 1 < columns.size() ? ':' : ';');
    }
    return st.ok() && !st.failed();
}

// The where text has to be SQLite already, as it is pasted into the queries; pactConditionRefusal
// translates one first. The checks look at rows present in the table, so for an insert the new
// rows must be there before the call.
QString pactWriteRefusal(Database &db, const QString &table, const QString &where, const OperatorInfo &op,
                         PactWrite kind)
{
    const QString t = table.trimmed().toLower();
    const bool contracts = t == u"aa_pact";
    // A new contract is not checked here, and neither is a table that no list above names.
    if ((contracts && kind == PactWrite::Insert) || (!contracts && !contractRecordTables().contains(t) && !ownedTable(t)))
        return QString();
    // Counts the rows that match both the caller's where text and the extra condition. As in
    // pactOwnedRowsRefusal, -1 for an error counts as a hit in the "!= 0" tests.
    auto count = [&](const QString &extra) {
        QString error;
        const QVariant n = db.scalar(QStringLiteral("select count(*) from %1 where (%2) and %3").arg(t, where, extra), {},
                                     &error);
        return error.isEmpty() ? n.toInt() : -1;
    };
    if (contracts) {
        const QString scope = contractScope(op, QStringLiteral("dev_scope"));
        if (!scope.isEmpty()
            && count(QStringLiteral("pactid not in (select dev_scope.pactid from aa_pact dev_scope where 1=1%1)")
                         .arg(scope))
                != 0)
            return QStringLiteral("操作被阻止！\r\n原因：该合同不在您的数据范围内！");
    } else if (kind != PactWrite::Other) {
        // PactWrite::Other skips this step, yet still goes through the rights for each side below.
        if (const QString refusal = pactOwnedRowsRefusal(db, t, where, op, kind); !refusal.isEmpty())
            return refusal;
    }
    for (const SideRights &side : kSideRights) {
        if (t != QLatin1String(side.table))
            continue;
        // Gives the first index into SideRights::rights. Whatever is neither insert nor update
        // needs the delete right.
        const int action = kind == PactWrite::Insert ? 0 : (kind == PactWrite::Update ? 1 : 2);
        for (int billtype = 0; billtype < 2; ++billtype) {
            const QString right = QString(side.rights[action][billtype]);
            // Rows are counted only for a side whose right is missing. If the where text matches a
            // receipt and a payment, both rights are needed: with ReceiptDelete alone, billtype 0
            // passes and billtype 1 is refused.
            if (!hasRight(op, right) && count(QStringLiteral("billtype = %1").arg(billtype)) != 0)
                return denialText(right, QString::fromUtf16(action == 0 ? u"新增" : (action == 1 ? u"修改" : u"删除")));
        }
    }
    if (contracts && (kind == PactWrite::Update || kind == PactWrite::Delete)) {
        const QString verb = kind == PactWrite::Update ? QStringLiteral("修改") : QStringLiteral("删除");
        // No right lifts the lock of a submitted contract. The approval tests cover update and
        // delete only; PactWrite::Other on a contract is held to the scope alone.
        if (count(QStringLiteral("pass_state = 1")) != 0)
            return QStringLiteral("合同已提交审批，不能%1！").arg(verb);
        // an approved contract is changed only with 0107104, and never deleted
        if ((kind == PactWrite::Delete || !hasRight(op, Rights::PactApprovalModify))
            && count(QStringLiteral("pass_state = 2")) != 0)
            return QStringLiteral("合同已审批通过，不能%1！").arg(verb);
    }
    return QString();
}

// Translates the condition before passing it on, since pactWriteRefusal puts its where text into
// SQL unchanged.
QString pactConditionRefusal(Database &db, const QString &table, const QString &condition, const OperatorInfo &op,
                             PactWrite kind)
{
    const devsql::Translation where = devsql::translateCondition(condition, db.catalog());
    if (!where.ok)
        return QString();  // the write itself refuses the condition
    return pactWriteRefusal(db, table, where.sql, op, kind);
}

// Refuses the two columns by name, whatever value they would get and whoever asks. The first one
// found decides the message.
QString pactColumnRefusal(const QString &table, const QStringList &columns)
{
    if (table.trimmed().toLower() != u"aa_pact")
        return QString();
    for (const QString &c : columns) {
        const QString column = c.trimmed().toLower();
        if (column == u"pass_state")
            return QStringLiteral("审批状态只能通过审批操作修改！");
        if (column == u"qrtoken")
            return QStringLiteral("二维码密钥由服务器生成，不能指定！");
    }
    return QString();
}

// Handles qrtoken itself and leaves the other columns to pactColumnRefusal. From an administrator
// "qrtoken = null" passes in any letter case, while "qrtoken = 'abc'" is refused.
QString pactSetRefusal(Database &db, const QString &table, const QString &setList, const OperatorInfo &op)
{
    if (table.trimmed().toLower() != u"aa_pact")
        return QString();
    QList<devsql::Assignment> items;
    QString error;
    if (!devsql::parseSetList(setList, db.catalog(), &items, &error))
        return QString();  // the write itself refuses the list
    QStringList columns;
    for (const devsql::Assignment &a : items) {
        // An administrator replaces a leaked QR key by clearing it: the
        // server makes the new one, nobody chooses it.
        if (a.column.trimmed().toLower() == u"qrtoken") {
            if (!op.admin)
                return denialText(QStringLiteral("admin"), QString());
            if (a.expr.trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
                return QStringLiteral("二维码密钥由服务器生成，只能清空后重新生成！");
            // The column must not reach the list below, because pactColumnRefusal would refuse it
            // for an administrator too.
            continue;
        }
        columns.append(a.column);
    }
    return pactColumnRefusal(table, columns);
}

// Naming useflag in the list is enough to need PactArchiveModify, even when the value would stay
// the same.
QString pactArchiveRefusal(Database &db, const QString &table, const QString &setList, const OperatorInfo &op)
{
    if (table.trimmed().toLower() != u"aa_pact" || hasRight(op, Rights::PactArchiveModify))
        return QString();
    QList<devsql::Assignment> items;
    QString error;
    if (!devsql::parseSetList(setList, db.catalog(), &items, &error))
        return QString();  // the write itself refuses the list
    for (const devsql::Assignment &a : items) {
        if (a.column.trimmed().toLower() == u"useflag")
            return denialText(Rights::PactArchiveModify, QStringLiteral("修改"));
    }
    return QString();
}

// Records the useflag of the matching rows, for instance "useflag;3:0;4:1;" for contracts 3 and 4.
// The leading "useflag;" tells a check that found no rows from one that did not apply, which
// leaves the text empty. Table and column names are compared exactly here, so they have to arrive
// in lower case. False means the rows could not be read in full.
bool pactArchiveSnapshot(Database &db, const QString &table, const QString &where, const QStringList &setColumns,
                         const OperatorInfo &op, QString *snapshot)
{
    snapshot->clear();
    if (table != u"aa_pact" || !setColumns.contains(QStringLiteral("useflag")) || hasRight(op, Rights::PactArchiveModify))
        return true;
    *snapshot = QStringLiteral("useflag;");
    Statement st(db.handle(), QStringLiteral("select pactid, useflag from aa_pact where (%1) order by pactid").arg(where));
    while (st.next())
        *snapshot += st.text(0) + QLatin1Char(':') + st.text(1) + QLatin1Char(';');
    return st.ok() && !st.failed();
}

// Looks at the stored value and not at a column list, so it also finds a useflag that the
// statement did not name.
QString pactArchivedRowsRefusal(Database &db, const QString &table, const QString &where, const OperatorInfo &op)
{
    if (table.trimmed().toLower() != u"aa_pact" || hasRight(op, Rights::PactArchiveModify))
        return QString();
    QString error;
    const int archived =
        db.scalar(QStringLiteral("select count(*) from aa_pact where (%1) and useflag <> 0").arg(where), {}, &error).toInt();
    // A failed query would otherwise read as 0 archived rows and let the write pass.
    if (!error.isEmpty())
        return QStringLiteral("保存失败：%1").arg(error);
    return archived > 0 ? denialText(Rights::PactArchiveModify, QStringLiteral("新增")) : QString();
}

// For an operator without limits the answer is true without a query, even for an id that does not
// exist. For a limited one an unknown id gives false, the same as a contract out of reach.
bool pactInScope(Database &db, qint64 pactId, const OperatorInfo &op)
{
    const QString scope = contractScope(op, QStringLiteral("dev_scope"));
    if (scope.isEmpty())
        return true;
    return db.scalar(QStringLiteral("select count(*) from aa_pact dev_scope where dev_scope.pactid = ?%1").arg(scope),
                     {pactId})
               .toInt()
        > 0;
}

QStringList pactScopedInFragments()
{
    QStringList tables = {QStringLiteral("aa_pact"), QStringLiteral("v_aa_pactlist"), QStringLiteral("aa_picfile"),
                          QStringLiteral("v_aa_picfilelist")};
    // Adding a table to contractRecordTables puts it into this result as well, unless it is
    // removed again below.
    tables += contractRecordTables();
    // The product lines stay usable: the serial-number search looks into them.
    tables.removeAll(QStringLiteral("aa_pactgoods"));
    tables.removeAll(QStringLiteral("v_aa_pactgoodslist"));
    return tables;
}

} // namespace devserver
