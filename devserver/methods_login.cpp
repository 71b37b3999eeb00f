// AA_LinkSrv, AA_GetLoginData, XT_LoginUser, XT_LoginPWD.
#include "dataset_builder.h"
#include "methods.h"
#include "server_context.h"
#include "staff_rules.h"

namespace devserver {

namespace {

constexpr int kServerVersion = CLIENT_BUILD;

QString likeContaining(const QString &text)
{
    QString p;
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            p += QLatin1Char('\\');
        p += c;
    }
    return QLatin1Char('%') + p + QLatin1Char('%');
}

QJsonObject linkSrv(ServerContext &ctx, const Request &r)
{
    const QString code = ctx.options.code;
    bool codeOk = code.isEmpty();
    QString msg;
    if (!codeOk) {
        // While guesses back off, no code is checked, the right one neither:
        // the answer must not tell it apart.
        if (const int wait = ctx.signIns.codeWaitSeconds(r.peer()); wait > 0) {
            msg = QStringLiteral("验证码错误次数过多，请 %1 秒后再试！").arg(wait);
        } else if (equalSecrets(r.text(QStringLiteral("cltpwd")), code)) {
            codeOk = true;
            ctx.signIns.codePassed(r.peer());
            ctx.signIns.linked(r.peer());
        } else {
            ctx.signIns.codeFailed(r.peer());
        }
    }
    Database::Trusted trusted(ctx.db);
    QJsonObject a;
    a.insert(QStringLiteral("linkstatus"), QStringLiteral("ok"));
    a.insert(QStringLiteral("srv_version"), kServerVersion);
    a.insert(QStringLiteral("srv_sys_dbver"),
             ctx.db.scalar(QStringLiteral("select metavalue from dev_meta where metakey='sys_dbver'")).toInt());
    a.insert(QStringLiteral("srv_act_dbver"),
             ctx.db.scalar(QStringLiteral("select metavalue from dev_meta where metakey='act_dbver'")).toInt());
    a.insert(QStringLiteral("srv_status"), QStringLiteral("1"));
    a.insert(QStringLiteral("srv_pwd"), codeOk ? QStringLiteral("1") : QStringLiteral("0"));
    a.insert(QStringLiteral("msg"), msg);
    return a;
}

// Before sign-in: fixed queries with the client's search text as a
// parameter; the client's condition itself is never run.
QJsonObject getLoginData(ServerContext &ctx, const Request &r)
{
    const qint64 kind = r.integer(QStringLiteral("loadflag"));
    const QString pattern = likeContaining(devsql::likeSearchText(r.text(QStringLiteral("condition"))));
    QString sql;
    QVariantList params;
    if (kind == 0) {
        sql = QStringLiteral("select sysinfoid, accountname from sysinfo "
                             "where useflag = 0 and accountname like ? escape '\\' order by sysinfoid");
        params = {pattern};
    } else {
        if (!ctx.accountInUse(r.accountId())) {
            QJsonObject a = msgAnswer(QStringLiteral("账套不存在或已停用！"));
            a.insert(QStringLiteral("datacontent"), QString());
            return a;
        }
        // Who is an administrator is not told before sign-in.
        sql = QStringLiteral(
            "select a.staffid, a.tablecode, a.name, a.namecode, d.name as by_department, 0 as gly_flag "
            "from aa_staff a left join aa_department d on d.departmentid = a.departmentid "
            "where a.loginflag_p = 1 and a.useflag = 0 and (ifnull(a.tablecode, '') like ?1 escape '\\' "
            "or a.name like ?1 escape '\\' or ifnull(a.namecode, '') like ?1 escape '\\' "
            "or ifnull(d.name, '') like ?1 escape '\\') order by a.tablecode, a.staffid");
        params = {pattern};
    }
    Statement st(ctx.db.handle(), sql);
    st.bindAll(params);
    MemTable table;
    QString error;
    if (!tableFromStatement(ctx.db, st, table, &error)) {
        QJsonObject a = msgAnswer(QStringLiteral("查询失败：%1").arg(error));
        a.insert(QStringLiteral("datacontent"), QString());
        return a;
    }
    QJsonObject a = msgAnswer(QStringLiteral("ok"));
    a.insert(QStringLiteral("datacontent"), QString::fromLatin1(datasetBase64(table)));
    return a;
}

// The client that keeps the link of a passed code check: the address and
// the client's guid.
QString signInClient(const Request &r)
{
    return r.peer() + QLatin1Char('|') + r.text(QStringLiteral("loginguid")).trimmed().left(100);
}

QJsonObject loginRefused(const QString &msg)
{
    QJsonObject a = msgAnswer(msg);
    a.insert(QStringLiteral("myresult"), 2);
    return a;
}

QJsonObject loginUser(ServerContext &ctx, const Request &r)
{
    const int accountId = r.accountId();
    const QString guid = r.text(QStringLiteral("loginguid")).trimmed();
    const qint64 status = r.integer(QStringLiteral("loginstatus"));
    const int oldOp = r.id(QStringLiteral("oldopid"));
    const int newOp = r.id(QStringLiteral("newopid"));

    if (status == -1) {
        if (ctx.sessions.signOut(r.token(), accountId, oldOp))
            ctx.log(oldOp, QStringLiteral("退出系统"));
        QJsonObject a = msgAnswer(QString());
        a.insert(QStringLiteral("myresult"), 0);
        return a;
    }
    if (status < 1 || status > 4)
        return loginRefused(QStringLiteral("登录方式不正确！"));
    // The verification code: given with this request, or the link of this
    // client, or a code check passed at this address before that no sign-in
    // has taken yet (the client's own order).
    const QString client = signInClient(r);
    const QString code = ctx.options.code;
    bool takesPendingLink = false;
    if (!code.isEmpty()) {
        const QString given = r.text(QStringLiteral("cltpwd"));
        if (!given.isEmpty()) {
            if (const int wait = ctx.signIns.codeWaitSeconds(r.peer()); wait > 0)
                return loginRefused(QStringLiteral("验证码错误次数过多，请 %1 秒后再试！").arg(wait));
            if (!equalSecrets(given, code)) {
                ctx.signIns.codeFailed(r.peer());
                return loginRefused(QStringLiteral("验证码不正确，请检查连接设置！"));
            }
            ctx.signIns.codePassed(r.peer());
        } else if (!ctx.signIns.hasLink(client)) {
            if (!ctx.signIns.hasPendingLink(r.peer()))
                return loginRefused(QStringLiteral("验证码不正确，请检查连接设置！"));
            takesPendingLink = true;
        }
    }
    const QString password = r.text(QStringLiteral("pwd"));
    // No hash is spent where there is nothing to check; the answer comes as
    // late as a checked one, without a worker waiting for it.
    if (!ctx.accountInUse(accountId)) {
        ctx.replyDelayMs = typicalPasswordCheckMs();
        return loginRefused(QStringLiteral("账套不存在或已停用，请重新选择！"));
    }
    const auto op = ctx.loadOperator(newOp);
    const bool maySignIn = op && op->active;
    // Not a guess: whatever password comes, a new operator waits for the
    // administrator to give him one.
    if (maySignIn && !hasStoredPassword(ctx.db, newOp)) {
        ctx.replyDelayMs = typicalPasswordCheckMs();
        return loginRefused(QStringLiteral("该操作员还没有登录密码，请管理员在“员工目录”中用“重置密码”为其设置密码！"));
    }
    const int opKey = maySignIn ? newOp : 0;
    if (const int wait = ctx.signIns.waitSeconds(opKey, r.peer()); wait > 0)
        return loginRefused(QStringLiteral("登录失败次数过多，请 %1 秒后再试！").arg(wait));
    if (!maySignIn) {
        ctx.replyDelayMs = typicalPasswordCheckMs();
        ctx.signIns.failed(opKey, r.peer());
        return loginRefused(QStringLiteral("操作员不存在或不允许登录，请重新选择！"));
    }
    if (!passwordMatches(ctx.db, newOp, password)) {
        ctx.signIns.failed(opKey, r.peer());
        ctx.log(newOp, QStringLiteral("登录失败：密码错误"));
        return loginRefused(QStringLiteral("密码错误，请重新输入！"));
    }
    // Only a right password takes a passed code check: a sign-in of a
    // made-up operator leaves it for the client that passed it.
    if (takesPendingLink && !ctx.signIns.takePendingLink(r.peer(), client))
        return loginRefused(QStringLiteral("验证码不正确，请检查连接设置！"));
    ctx.signIns.succeeded(opKey, r.peer());
    // a hash made with older costs is replaced while the password is at hand
    if (passwordNeedsRehash(ctx.db, newOp)) {
        QString error;
        storePassword(ctx.db, newOp, password, &error);
    }
    const QString token = ctx.sessions.signIn(guid, accountId, newOp, r.token());
    const QString where = QStringLiteral("%1 %2").arg(r.text(QStringLiteral("loginmachine")),
                                                     r.text(QStringLiteral("loginclt"))).trimmed();
    ctx.log(newOp, where.isEmpty() ? QStringLiteral("登录系统") : QStringLiteral("登录系统（%1）").arg(where));

    QJsonObject a = msgAnswer(QString());
    a.insert(QStringLiteral("myresult"), 0);
    a.insert(QStringLiteral("rightname"), op->admin ? QStringLiteral("管理员权限") : QStringLiteral("普通权限"));
    a.insert(QStringLiteral("rightdetail"), op->rights.join(QLatin1Char(',')));
    a.insert(QStringLiteral("leavemin"), op->idleMin);
    a.insert(QStringLiteral("departmentid"), op->departmentId);
    a.insert(QStringLiteral("departmentname"), op->departmentName);
    a.insert(QStringLiteral("printwayid"), op->printWayId);
    a.insert(QStringLiteral("printwayname"), op->printWayName);
    a.insert(QStringLiteral("sessiontoken"), token);
    return a;
}

QJsonObject loginPwd(ServerContext &ctx, const Request &r)
{
    const int actor = r.id(QStringLiteral("oldopid"));
    const int target = r.id(QStringLiteral("newopid"));
    const qint64 kind = r.integer(QStringLiteral("editflag"));
    QJsonObject refusal;
    const auto op = ctx.requireOperator(r, actor, refusal);
    if (!op)
        return refusal;
    const QString newPwd = r.text(QStringLiteral("newpwd"));
    if (newPwd.size() > 50)
        return msgAnswer(QStringLiteral("新密码内容太长，请重新输入！"));

    QString password;
    if (kind == 0 || kind == 2) {
        // Own password: the old one must be given, also for a reset to empty.
        if (target != actor)
            return msgAnswer(QStringLiteral("只能修改自己的登录密码！"));
        if (!passwordMatches(ctx.db, actor, r.text(QStringLiteral("oldpwd"))))
            return msgAnswer(QStringLiteral("旧密码不正确，请重新输入！"));
        password = kind == 2 ? newPwd : QString();
    } else if (kind == 1) {
        if (!op->admin)
            return msgAnswer(denialText(QStringLiteral("admin"), QString()));
        if (!ctx.loadOperator(target))
            return msgAnswer(QStringLiteral("员工不存在！"));
        // a one-time password from the administrator, changed at the next sign-in
        password = newPwd;
    } else {
        return msgAnswer(QStringLiteral("不支持的密码操作！"));
    }
    QString error;
    if (!storePassword(ctx.db, target, password, &error))
        return msgAnswer(QStringLiteral("保存失败：%1").arg(error));
    setPasswordResetMark(ctx.db, target, kind == 1);
    // A changed password ends the operator's other sessions; a reset ends all.
    ctx.sessions.endSessionsOf(target, target == actor ? r.token() : QString());
    ctx.log(actor, kind == 1 ? QStringLiteral("重置员工 %1 的登录密码").arg(target)
                             : (kind == 0 ? QStringLiteral("重置登录密码为空") : QStringLiteral("修改登录密码")));
    return msgAnswer(QString());
}

} // namespace

void addLoginMethods(QHash<QString, MethodHandler> &methods)
{
    methods.insert(QStringLiteral("AA_LinkSrv"), linkSrv);
    methods.insert(QStringLiteral("AA_GetLoginData"), getLoginData);
    methods.insert(QStringLiteral("XT_LoginUser"), loginUser);
    methods.insert(QStringLiteral("XT_LoginPWD"), loginPwd);
}

} // namespace devserver
