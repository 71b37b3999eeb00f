// Staff saves with their rights ("AA_EditMulit/"), the rights copy
// ("XT_RightCopy/") and the mark of a password reset, which the sign-in
// answer reports and a change of the password clears.
#include "core/right_codes.h"
#include "database.h"
#include "methods.h"
#include "server_context.h"
#include "staff_rules.h"
#include "table_writer.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace devserver {

namespace {

// The one detail table a staff save may carry; the comparison ignores case.
const QString kRightsTable = QStringLiteral("xt_authoritydetail");
// One right covers granting and revoking in a staff save as well as copying rights between
// operators.
const QString kRightsRight = Rights::RightsSettingAdd;

// The client's change rows of the rights table, in the only forms the staff
// editor writes: an appended row with its code, a deleted row by its key.
bool readRightChanges(const Request &r, QStringList &granted, QList<qint64> &revoked, QString &error)
{
    // An empty name passes, as a save without rights rows may not name a detail table.
    const QString table = r.text(QStringLiteral("detailtbname0"));
    if (!table.isEmpty() && table.compare(kRightsTable, Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("不允许在员工资料中保存表：%1").arg(table);
        return false;
    }
    // Exactly seven digits in single quotes: "'1234567'" gives 1234567. The group leaves the
    // quotes out, so the code can be stored as it is.
    static const QRegularExpression code(QStringLiteral("^'(\\d{7})'$"));
    // Takes the number out of a text such as "authoritydetailid = 42". The anchors refuse any
    // further condition after the number, so a row can name just one key.
    static const QRegularExpression key(QStringLiteral("^\\s*authoritydetailid\\s*=\\s*(\\d+)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const qint64 inserts = r.integer(QStringLiteral("insertcnt0"));
    const qint64 edits = r.integer(QStringLiteral("editcnt0"));
    const qint64 deletes = r.integer(QStringLiteral("delcnt0"));
    // The counts come from the client and drive the loops below, so they are limited; 10000 itself
    // still passes. Edited rows are refused because there is no form for reading them.
    if (inserts < 0 || deletes < 0 || inserts > 10000 || deletes > 10000 || edits != 0) {
        error = QStringLiteral("权限明细内容不正确");
        return false;
    }
    for (qint64 i = 0; i < inserts; ++i) {
        // A missing or malformed entry reads as an empty array, whose elements turn into empty
        // texts and fail the test below.
        const QJsonArray row = r.body().value(QStringLiteral("insertdata%1").arg(i)).toArray();
        const auto m = code.match(row.at(1).toString().trimmed());
        if (row.at(0).toString().trimmed().compare(QStringLiteral("tablecode"), Qt::CaseInsensitive) != 0
            || !m.hasMatch()) {
            error = QStringLiteral("权限明细内容不正确");
            return false;
        }
        // Rows before a bad one stay in the lists when this method returns false, so the caller
        // must drop both lists then, as editMulti does.
        granted << m.captured(1);
    }
    for (qint64 i = 0; i < deletes; ++i) {
        // A deleted row has a single element, the condition with its key, where an appended row
        // has a column name and a value.
        const QJsonArray row = r.body().value(QStringLiteral("deldata%1").arg(i)).toArray();
        const auto m = key.match(row.at(0).toString());
        if (!m.hasMatch()) {
            error = QStringLiteral("权限明细内容不正确");
            return false;
        }
        revoked << m.captured(1).toLongLong();
    }
    return true;
}

// Reads and checks the rights rows first, then writes the staff row, tests the administrator flag
// and applies the rights, all in one transaction. The log rows follow after the commit.
QJsonObject editMulti(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    // Every refusal carries "tbid" 0, so the client cannot take it for the key of a saved member.
    auto refuse = [](const QString &msg) {
        QJsonObject a = msgAnswer(msg);
        a.insert(QStringLiteral("tbid"), 0);
        return a;
    };
    if (!op)
        return refuse(answer.value(QStringLiteral("msg")).toString());
    if (r.text(QStringLiteral("tbname")).compare(QStringLiteral("aa_staff"), Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("不支持的保存内容：%1").arg(r.text(QStringLiteral("tbname"))));
    QStringList granted;
    QList<qint64> revoked;
    QString error;
    if (!readRightChanges(r, granted, revoked, error))
        return refuse(error);
    // The right is asked for only when rights rows are present; a save of the staff data alone
    // goes on to the rules of insertRow and updateRows.
    if ((!granted.isEmpty() || !revoked.isEmpty()) && !hasRight(*op, kRightsRight))
        return refuse(denialText(kRightsRight, QStringLiteral("新增")));

    const bool insert = r.text(QStringLiteral("updateflag")).trimmed() == u"1";
    // Every refusal from here on returns without a commit, so the staff row and its rights are
    // kept together or not at all.
    Transaction tx(ctx.db);
    if (!tx.started())
        return refuse(QStringLiteral("保存失败：%1").arg(ctx.db.lastError()));
    qint64 staffId = 0;
    // Stays false for a new member, so inserting one with the flag already set counts as making an
    // administrator.
    bool wasAdmin = false;
    if (insert) {
        NewRow row;
        row.table = QStringLiteral("aa_staff");
        row.columns = r.text(QStringLiteral("fldname"));
        row.values = r.text(QStringLiteral("fldcontent"));
        row.duplicateTest = r.text(QStringLiteral("condition"));
        row.caption = r.text(QStringLiteral("repeat"));
        row.keyColumn = QStringLiteral("staffid");
        // Only a "billflag" of 1 sets the number series; otherwise the row keeps its default.
        if (r.integer(QStringLiteral("billflag")) == 1)
            row.numberSeries = 3;
        const WriteResult w = insertRow(ctx.db, *op, row);
        if (!w.ok)
            return refuse(w.msg);
        // The key exists only after the insert, and the flag test, the rights and the log rows
        // below need it.
        staffId = w.newKey;
    } else {
        staffId = r.integer(QStringLiteral("m_tbid"));
        // loadOperator serves as the test that the member exists. A missing "m_tbid" that reads as
        // 0 is stopped by the first half.
        if (staffId <= 0 || !ctx.loadOperator(int(staffId)))
            return refuse(QStringLiteral("员工不存在！"));
        // Must be read before the update; afterwards the row would already show the new flag and
        // the comparison below would find no change.
        wasAdmin = ctx.db.scalar(QStringLiteral("select gly_flag from aa_staff where staffid = ?"), {staffId}).toInt() == 1;
        // The row condition is built from the checked number, not from a text of the request, so
        // the update reaches this member alone.
        const WriteResult w = updateRows(ctx.db, *op, QStringLiteral("aa_staff"), r.text(QStringLiteral("fldcontent")),
                                         QStringLiteral("staffid=%1").arg(staffId), r.text(QStringLiteral("checkfld")),
                                         QStringLiteral("staffid=%1").arg(staffId));
        if (!w.ok)
            return refuse(w.msg);
    }
    // Only an administrator makes administrators.
    const bool isAdmin = ctx.db.scalar(QStringLiteral("select gly_flag from aa_staff where staffid = ?"), {staffId}).toInt() == 1;
    // The flag can come in through the client's column texts, so it is read back from the written
    // row and compared with the earlier state. Going from 0 to 1 needs an administrator; the
    // return leaves the write uncommitted.
    if (isAdmin && !wasAdmin && !op->admin)
        return refuse(denialText(QStringLiteral("admin"), QString()));
    if (!applyRightChanges(ctx.db, staffId, granted, revoked, &error))
        return refuse(error);
    if (!tx.commit(&error))
        return refuse(QStringLiteral("保存失败：%1").arg(error));
    // Read back from the row, since the save may have set or changed the code.
    const QString code = ctx.db.scalar(QStringLiteral("select tablecode from aa_staff where staffid = ?"), {staffId}).toString();
    // Logged after the commit, so a refused save leaves no row that claims it took place.
    ctx.log(op->staffId, (insert ? QStringLiteral("新增员工：%1") : QStringLiteral("修改员工：%1")).arg(code), 0, code, staffId);
    // A change of rights gets a log row of its own with both numbers, apart from the row for the
    // staff data.
    if (!granted.isEmpty() || !revoked.isEmpty())
        ctx.log(op->staffId, QStringLiteral("修改员工 %1 的权限：增加 %2 项，删除 %3 项").arg(code).arg(granted.size()).arg(revoked.size()),
                0, code, staffId);
    QJsonObject a = msgAnswer(QString());
    a.insert(QStringLiteral("tbid"), staffId);
    return a;
}

// Checks the source and the full list of targets before the transaction opens, so a wrong entry at
// the end of the list refuses the copy before anything is written.
QJsonObject rightCopy(ServerContext &ctx, const Request &r)
{
    QJsonObject answer;
    const auto op = ctx.requireOperator(r, answer);
    if (!op)
        return answer;
    if (!hasRight(*op, kRightsRight))
        return msgAnswer(denialText(kRightsRight, QStringLiteral("新增")));
    const int source = r.id(QStringLiteral("souid"));
    if (!ctx.loadOperator(source))
        return msgAnswer(QStringLiteral("源操作员不存在！"));
    const qint64 count = r.integer(QStringLiteral("rowcnt"));
    // The count drives the loop below, so it is limited in the same way as in readRightChanges.
    if (count < 0 || count > 10000)
        return msgAnswer(QStringLiteral("复制失败：rowcnt 不正确"));
    QList<int> targets;
    for (qint64 i = 0; i < count; ++i) {
        const QJsonArray row = r.body().value(QStringLiteral("insertdata%1").arg(i)).toArray();
        bool ok = false;
        // A text that is not a number leaves ok false, and the lookup is then skipped; otherwise
        // the 0 from the failed conversion would be looked up as an operator.
        const int id = row.at(0).toString().trimmed().toInt(&ok);
        const auto target = ok ? ctx.loadOperator(id) : std::nullopt;
        // The message counts from 1, so the entry at index 0 is reported as number 1.
        if (!target)
            return msgAnswer(QStringLiteral("复制失败：第 %1 个目标操作员不存在").arg(i + 1));
        // an administrator's rights are for administrators to change
        if (target->admin && !op->admin)
            return msgAnswer(denialText(QStringLiteral("admin"), QString()));
        // Leaves out the source itself and repeated entries: source 5 with the list 5, 7, 7, 9
        // copies to 7 and 9.
        if (id != source && !targets.contains(id))
            targets << id;
    }
    // One transaction spans all targets; if the third copy fails, the first two are not committed
    // either.
    Transaction tx(ctx.db);
    QString error;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const int id : std::as_const(targets)) {
        if (!copyRights(ctx.db, source, id, &error))
            return msgAnswer(QStringLiteral("复制失败：%1").arg(error));
    }
    if (!tx.commit(&error))
        return msgAnswer(QStringLiteral("复制失败：%1").arg(error));
    // Logs the number of operators really copied to, after repeats and the source were left out.
    ctx.log(op->staffId, QStringLiteral("复制操作员 %1 的权限到 %2 个操作员").arg(source).arg(targets.size()));
    return msgAnswer(QString());
}

} // namespace

// Adds two methods and wraps three others. The wrapped ones are looked up in the hash, so they
// must be registered before this function is called; one that is missing is left unwrapped.
void addStaffMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_EditMulit"), editMulti);
    methods.insert(QStringLiteral("XT_RightCopy"), rightCopy);

    // After an administrator's reset the sign-in answer carries "pwdreset" 1:
    // the client has the member choose a new password before going on.
    const MethodHandler login = methods.value(QStringLiteral("XT_LoginUser"));
    if (login) {
        // The earlier handler is captured by value, because the local variable ends with this
        // function while the lambda lives on in the hash.
        methods.insert(QStringLiteral("XT_LoginUser"), [login](ServerContext &ctx, const Request &r) {
            // The earlier handler decides on the sign-in; its answer is only extended, not changed
            // in any other field.
            QJsonObject a = login(ctx, r);
            // A missing or non-numeric "myresult" reads as 2 and so does not count as signed in.
            const bool signedIn = r.integer(QStringLiteral("loginstatus")) >= 1
                                  && a.value(QStringLiteral("myresult")).toInt(2) <= 1;
            // The mark is looked up only after a successful sign-in, so a failed attempt does not
            // tell whether the password was reset.
            if (signedIn && hasPasswordResetMark(ctx.db, r.id(QStringLiteral("newopid"))))
                a.insert(QStringLiteral("pwdreset"), 1);
            return a;
        });
    }
    // Deleting log rows leaves a row of its own: who deleted what.
    const MethodHandler remove = methods.value(QStringLiteral("AA_Delete1"));
    if (remove) {
        methods.insert(QStringLiteral("AA_Delete1"), [remove](ServerContext &ctx, const Request &r) {
            const bool logRows = r.text(QStringLiteral("tbname")).trimmed().compare(QStringLiteral("xt_log"), Qt::CaseInsensitive) == 0;
            QJsonObject a = remove(ctx, r);
            // An empty message is the sign of success, so a refused delete is not logged. The row
            // is written after the delete, so that the same condition cannot remove it again.
            if (logRows && a.value(QStringLiteral("msg")).toString().isEmpty())
                ctx.log(r.opId(),
                        QStringLiteral("删除系统日志：%1").arg(r.text(QStringLiteral("condition")).left(200)));
            return a;
        });
    }
    // A one-time password is replaced by a chosen one, never by an empty one.
    const MethodHandler password = methods.value(QStringLiteral("XT_LoginPWD"));
    if (password) {
        methods.insert(QStringLiteral("XT_LoginPWD"), [password](ServerContext &ctx, const Request &r) {
            const qint64 kind = r.integer(QStringLiteral("editflag"));
            const int actor = r.id(QStringLiteral("oldopid"));
            // These two requests would end the step without a new password. While the mark stands
            // they are refused; any other request, such as kind 2 with a text, goes on to the
            // earlier handler.
            if (kind == 0 || (kind == 2 && r.text(QStringLiteral("newpwd")).isEmpty())) {
                if (hasPasswordResetMark(ctx.db, actor))
                    return msgAnswer(QStringLiteral("管理员已重置您的密码，请设置新的登录密码！"));
            }
            return password(ctx, r);
        });
    }
}

} // namespace devserver
