/*
 * Runs one SQLite connection and decides, while a client request is open, which tables, functions
 * and statement kinds its SQL may use. The connection's AccessState is the shared centre:
 * beginRequest() and endRequest() switch it on and off, and the authorizer, the progress handler
 * and the SQL functions dev_opid() and dev_pactscope() read it. open() must come first, since it
 * creates that state, registers the callbacks and ends in refreshCatalog(), which lists the names
 * the authorizer lets through. Statement prepares, binds and steps a query and turns SQLite's
 * result codes into messages; Transaction undoes work that was not committed.
 */
#include "database.h"

#include "pact_scope.h"
#include "record_scope.h"
#include "sql_functions.h"
#include "sql_memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>
#include <malloc.h>
#include <sqlite3.h>

namespace devserver {

// What the authorizer and the progress handler of one connection know.
struct AccessState {
    // While false, authorize() allows everything and progress() stops nothing, so opening the file
    // and installing the schema run without limits.
    bool armed = false;      // inside a client request
    // A depth and not a flag: keyColumn() called under a caller's own Trusted must not end the
    // outer one when it returns.
    int trusted = 0;         // Database::Trusted depth
    QString writeTarget;     // Database::WriteTarget
    int opId = 0;            // dev_opid()
    // Lower-case names, filled by createScopedViews(): the catalogue's tables without the
    // row-scoped ones, plus the names of the scoped views.
    QSet<QString> readable;  // top-level reads allowed while armed
    QElapsedTimer clock;     // of the running statement
    // Replaced by DatabaseLimits::statementMs in open(); zero or less switches the time check off.
    int budgetMs = 5000;
    // Counts over the connection's whole life; beginRequest() does not reset it, so the count of
    // one request is the difference of two readings.
    int refusals = 0;        // statements refused by the authorizer so far
    PactScopeRule scope;     // dev_pactscope()
};

namespace {

// Rows of these are read through a scoped view only: the author's own and
// the shared ones.
struct RowScope {
    const char *table;
    const char *condition;  // over the table's columns; dev_opid() is the request's operator
};
// For operator 7 a note with opid 7 shows whatever its flag, and a note with opid 9 shows when its
// flag is 0.
constexpr RowScope kRowScopes[] = {
    {"oa_note", "opid = dev_opid() or flag = 0"},
    {"v_oa_note", "opid = dev_opid() or flag = 0"},
};

QString scopedViewName(const QString &table) { return QStringLiteral("scoped_") + table; }

// Contract lines inside a client's fragment: only those of contracts in the
// request's scope (the serial-number search looks into them).
constexpr RowScope kFragmentScopes[] = {
    {"aa_pactgoods", "pactid in (select p.pactid from main.aa_pact p "
                     "where dev_pactscope(p.opid, p.salesmanid, p.departmentid, p.balancetype))"},
    {"v_aa_pactgoodslist", "pactid in (select p.pactid from main.aa_pact p "
                           "where dev_pactscope(p.opid, p.salesmanid, p.departmentid, p.balancetype))"},
};

// Statement and statementError() get just an sqlite3 pointer, so they find the clock and the
// budget through this. It is set from beginRequest() to endRequest() on the calling thread and
// null otherwise.
thread_local AccessState *tl_access = nullptr;

// SQLite calls this while it compiles a statement, once for each thing the statement would do.
// What a3 and a4 hold depends on the action; inner names the view or trigger the access comes from
// and is null for the statement's own text.
int authorize(void *user, int action, const char *a3, const char *a4, const char *, const char *inner)
{
    auto *s = static_cast<AccessState *>(user);
    if (!s->armed || s->trusted > 0)
        return SQLITE_OK;
    // SQLITE_DENY makes the whole prepare fail; SQLITE_IGNORE would instead let the statement run
    // with NULL in place of the column.
    auto deny = [&](const char *what, const char *name) {
        ++s->refusals;
        qWarning("contract-devserver: refused %s %s", what, name ? name : "");
        return SQLITE_DENY;
    };
    switch (action) {
    // These name no table: the columns a select reads arrive as separate SQLITE_READ calls.
    // Transactions must pass because begin(), commit() and rollback() also run inside a request.
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(a3).toLower();
        // Tested before the view rule below, so a view that selects from a hidden table is refused
        // as well.
        if (isHiddenTable(table))
            return deny("read of", a3);
        // Inside a view of the schema (or a scoped view): its text is ours.
        if (inner)
            return SQLITE_OK;
        // A direct read of oa_note ends in the refusal below, as createScopedViews() took it out
        // of readable, while scoped_oa_note passes. An update of oa_note may read its own columns
        // while a WriteTarget names it.
        if (s->readable.contains(table) || (!s->writeTarget.isEmpty() && table == s->writeTarget))
            return SQLITE_OK;
        return deny("read of", a3);
    }
    case SQLITE_FUNCTION: {
        // The scoped views call dev_opid() and dev_pactscope() from their own text, so those calls
        // pass here without being on the list below.
        if (inner)
            return SQLITE_OK;
        const QString name = QString::fromUtf8(a4).toLower();
        static const QSet<QString> server = {QStringLiteral("dev_anniversary")};
        if (devsql::translatedFunctions().contains(name) || server.contains(name))
            return SQLITE_OK;
        return deny("function", a4);
    }
    // Which rows a write may touch is not decided here. Columns read by its WHERE or SET
    // expressions come as SQLITE_READ and need readable or the write target.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isHiddenTable(QString::fromUtf8(a3)))
            return deny("write of", a3);
        return SQLITE_OK;
    default:
        // PRAGMA, ATTACH, DETACH, schema changes, recursive queries, virtual tables
        return deny("statement kind", QByteArray::number(action).constData());
    }
}

// A result of 1 makes SQLite abandon the statement with SQLITE_INTERRUPT, which statementError()
// words as a timeout. With a budget of 5000, 5000 ms still goes on and 5001 ms stops. Trusted
// statements inside a request are timed too.
int progress(void *user)
{
    const auto *s = static_cast<const AccessState *>(user);
    return s->armed && s->budgetMs > 0 && s->clock.isValid() && s->clock.elapsed() > s->budgetMs ? 1 : 0;
}

// Reads the state at the moment of the call, so the same views serve one operator after another
// without being created again.
void fnOpId(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, static_cast<const AccessState *>(sqlite3_user_data(ctx))->opId);
}

// The flags narrow the scope together. With staffId 7, ownSalesOnly and payingOnly, a contract of
// salesman 7 with balancetype 1 is in; the same one with balancetype 0 is out. A staffId with no
// flag set admits every contract.
void fnPactScope(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const PactScopeRule &s = static_cast<const AccessState *>(sqlite3_user_data(ctx))->scope;
    bool in = s.everything;
    // The default rule has staffId 0 and everything false, so a request whose scope was not set
    // finds no contract.
    if (!in && s.staffId > 0) {
        const qint64 opid = sqlite3_value_int64(argv[0]);
        const qint64 salesman = sqlite3_value_int64(argv[1]);
        const qint64 department = sqlite3_value_int64(argv[2]);
        const qint64 side = sqlite3_value_int64(argv[3]);
        in = (!s.ownOnly || opid == s.staffId) && (!s.ownSalesOnly || salesman == s.staffId)
            && (!s.departmentOnly || department == s.departmentId) && (!s.payingOnly || side == 1)
            && (!s.receivingOnly || side == 0);
    }
    sqlite3_result_int(ctx, in ? 1 : 0);
}

// The longest text or row: a fragment's longest literal (1 Mi characters,
// at most 3 MiB of UTF-8) fits; text that a fragment builds (s||s||...)
// stops there.
constexpr int kMaxValueBytes = 4 * 1024 * 1024;

// A request that made SQLite take this much gives the memory back to the
// system when it ends: freed blocks otherwise stay with the process.
constexpr qint64 kTrimAfterBytes = qint64(16) << 20;

void setLimits(sqlite3 *db)
{
    // This bounds one value or row, while the next limit bounds the statement's text, which can
    // hold several long literals and is therefore larger.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 16 * 1024 * 1024);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 200);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 500);  // the demo scripts insert rows in compound statements
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 32);
    // Zero makes ATTACH fail even outside a request, when the authorizer lets everything pass.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 2000);
    // A statement with more than 2000 parameters does not prepare, so long value lists have to be
    // split.
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 2000);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
}

// SQLite keeps the text of the latest call on the connection, so take it before running anything
// else there.
QString sqliteError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("数据库未打开");
}

// Compares beginnings, so DATETIME and DATETIME2 match through DATE; SMALLDATETIME needs its own
// test because it starts differently.
bool isDateType(const QString &declared)
{
    const QString t = declared.trimmed().toUpper();
    return t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("SMALLDATETIME"))
        || t.startsWith(QLatin1String("TIMESTAMP"));
}

} // namespace

// The authorizer and refreshCatalog() share this test, so a name hidden here disappears from the
// catalogue and is refused for reads and writes in a request. Letter case does not matter.
bool isHiddenTable(const QString &name)
{
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("dev_")) || n.startsWith(QLatin1String("sqlite_")) || n == u"xt_staffpwd";
}

// --- Statement

namespace {

QString statementError(sqlite3 *db, int rc)
{
    // This text names no table; deny() has already logged the name.
    if (rc == SQLITE_AUTH)
        return QStringLiteral("不允许访问该数据");
    if (rc == SQLITE_INTERRUPT)
        return QStringLiteral("查询用时超过 %1 毫秒，已停止，请缩小查询范围")
            .arg(tl_access ? tl_access->budgetMs : 0);
    // The budget belongs to a request, so running out of memory outside one keeps SQLite's own
    // message. The shift by 20 turns bytes into MB.
    if (rc == SQLITE_NOMEM && tl_access && tl_access->armed)
        return QStringLiteral("查询太复杂，所需内存超过 %1 MB，已停止，请简化查询条件").arg(devsql::kRequestMemoryBudget >> 20);
    if (rc == SQLITE_TOOBIG)
        return QStringLiteral("查询中的文本超过 %1 MB").arg(kMaxValueBytes >> 20);
    return sqliteError(db);
}

} // namespace

// A failed prepare leaves m_stmt null: ok() is then false, bind() does nothing and next() returns
// false, so callers may chain the calls and check once at the end.
Statement::Statement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    // Started before the prepare, so compiling counts towards the time budget as well as stepping.
    if (tl_access)
        tl_access->clock.start();
    // Must live until the end of the constructor, because tail points into its buffer.
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // a refused function comes back as a plain error
        const bool refused = sqlite3_extended_errcode(db) == SQLITE_AUTH
            || QByteArray(sqlite3_errmsg(db)).startsWith("not authorized");
        m_error = statementError(db, refused ? SQLITE_AUTH : rc);
        m_stmt = nullptr;
        return;
    }
    // One statement only: anything after it is refused.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        // A closing semicolon passes, since "select 1;" leaves nothing behind it; "select 1;
        // select 2" is refused here. The statement is finalized first, as the destructor skips a
        // null m_stmt.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_error = QStringLiteral("只允许一条语句");
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        return *this;
    // In Qt 6 a QVariant holding a null QString is not null itself: it reaches the default case
    // and is bound as empty text. Pass QVariant() to store NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now; b is gone before the statement is
        // stepped.
        sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    // Other types, dates among them, are stored as the text QVariant::toString() gives.
    default: {
        const QByteArray t = value.toString().toUtf8();
        sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    return *this;
}

// The list starts at parameter 1: {5, "a"} binds 5 to the first and "a" to the second. Parameters
// beyond the list's end stay NULL.
Statement &Statement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
    return *this;
}

// Stop at the first false: one more sqlite3_step() after the end would start the statement over.
bool Statement::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = statementError(m_db, rc);
    return false;
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

// This and the readers below need a current row, so call them after next() has returned true.
bool Statement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

qint64 Statement::int64(int col) const { return sqlite3_column_int64(m_stmt, col); }

QString Statement::text(int col) const
{
    // The text is fetched before its length, because sqlite3_column_text() may convert the value
    // and change the byte count. NULL gives a null QString, an empty text an empty one.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QVariant Statement::value(int col) const
{
    // Goes by how the value is stored and not by the column's declared type, so a date kept as
    // text comes back as a QString.
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, col);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, col)),
                          sqlite3_column_bytes(m_stmt, col));
    case SQLITE_NULL: return QVariant();
    default: return text(col);
    }
}

// --- Database

Database::~Database()
{
    // Statements must be destroyed before this, since sqlite3_close() refuses while one is
    // unfinalized. The state is deleted after the close because the callbacks hold its pointer.
    if (m_db)
        sqlite3_close(m_db);
    if (tl_access == m_access)
        tl_access = nullptr;
    delete m_access;
}

bool Database::open(const QString &path, QString *error, const DatabaseLimits &limits)
{
    m_path = path;
    if (!m_access)
        m_access = new AccessState;
    m_access->budgetMs = limits.statementMs;
    // Has to precede sqlite3_open_v2(), which starts SQLite. A failure is logged and the database
    // still opens.
    if (!devsql::installMemoryBudget())
        qWarning("contract-devserver: SQLite started before its memory budget was set; requests have none");
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqliteError(m_db);
        // SQLite usually hands out a connection even when opening fails; it carries the error text
        // read above and must still be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // A lock held by another connection is waited for up to ten seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(m_db, 10000);
    setLimits(m_db);
    // The functions must exist before refreshCatalog() creates the views whose conditions call
    // them.
    if (!devsql::registerFunctions(m_db)
        || sqlite3_create_function_v2(m_db, "dev_opid", 0, SQLITE_UTF8, m_access, fnOpId, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(m_db, "dev_pactscope", 4, SQLITE_UTF8, m_access, fnPactScope, nullptr, nullptr,
                                      nullptr)
            != SQLITE_OK) {
        if (error)
            *error = sqliteError(m_db);
        return false;
    }
    // FULL: an acknowledged commit survives an operating-system crash too.
    if (!execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"), error))
        return false;
    sqlite3_set_authorizer(m_db, authorize, m_access);
    // Asks about once per 1000 virtual machine steps, which keeps the clock reading cheap; a
    // statement can overrun its budget slightly.
    sqlite3_progress_handler(m_db, 1000, progress, m_access);
    refreshCatalog();
    return true;
}

// Needs an opened database and must run on the thread that will run the request's statements,
// because tl_access is per thread. The scope, trusted depth and write target are reset so that
// nothing carries over from the request before.
void Database::beginRequest(int opId)
{
    m_access->opId = opId;
    m_access->scope = PactScopeRule();
    m_access->armed = true;
    m_access->trusted = 0;
    m_access->writeTarget.clear();
    tl_access = m_access;
    devsql::beginMemoryBudget(devsql::kRequestMemoryBudget);
}

void Database::endRequest()
{
    // A transaction the request left open is undone, so it cannot hold its lock into the next
    // request.
    rollback();
    m_access->armed = false;
    m_access->opId = 0;
    if (tl_access == m_access)
        tl_access = nullptr;
    if (devsql::endMemoryBudget() > kTrimAfterBytes)
        malloc_trim(0);
}

void Database::setRequestOperator(int opId) { m_access->opId = opId; }

void Database::setRequestContractScope(const PactScopeRule &scope) { m_access->scope = scope; }

int Database::refusals() const { return m_access ? m_access->refusals : 0; }

// oa_note gives "temp.scoped_oa_note oa_note", or "temp.scoped_oa_note n" with alias n; a table
// without a scoped view keeps its own name. Both arguments go into the SQL unquoted, so they must
// be plain identifiers.
QString Database::readSource(const QString &table, const QString &alias) const
{
    const QString t = table.toLower();
    const QString name = alias.isEmpty() ? t : alias;
    if (m_scopedViews.contains(t))
        return QStringLiteral("temp.%1 %2").arg(scopedViewName(t), name);
    return alias.isEmpty() ? t : t + QLatin1Char(' ') + alias;
}

QString Database::keyColumn(const QString &table)
{
    Trusted trusted(*this);
    // pk is the column's place in the primary key, so for a composite key this finds its first
    // column if that is an integer. INT and INTEGER match, BIGINT does not.
    Statement st(m_db, QStringLiteral("select name from pragma_table_info(?) where pk = 1 and "
                                      "upper(type) like 'INT%'"));
    st.bind(1, table);
    return st.next() ? st.text(0) : QString();
}

Database::Trusted::Trusted(Database &db)
    : m_db(db)
{
    // Lifts the authorizer's checks for whatever is prepared on this connection while the object
    // lives, so keep its block short and client SQL out of it.
    ++m_db.m_access->trusted;
}

Database::Trusted::~Trusted() { --m_db.m_access->trusted; }

Database::WriteTarget::WriteTarget(Database &db, const QString &table)
    : m_db(db)
{
    // Holds one name, so do not nest these: an inner one replaces the outer, and its end clears
    // the name.
    m_db.m_access->writeTarget = table.toLower();
}

Database::WriteTarget::~WriteTarget() { m_db.m_access->writeTarget.clear(); }

// Tables of the catalogue's rowScoped without a scoped view (their scope
// depends on more than the operator) stay readable by the main query, which
// adds their scope itself; the translator still keeps them out of fragments.
void Database::createScopedViews()
{
    m_scopedViews.clear();
    for (const RowScope &scope : kRowScopes) {
        const QString table = QString::fromLatin1(scope.table);
        if (!m_catalog.tables.contains(table))
            continue;
        m_catalog.rowScoped.insert(table);
        // Temporary views last as long as the connection, and refreshCatalog() may run again on
        // it, hence IF NOT EXISTS. The main. prefix ties the view to the stored table.
        if (execScript(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS SELECT * FROM main.%2 WHERE %3")
                           .arg(scopedViewName(table), table, QString::fromLatin1(scope.condition)),
                       nullptr))
            m_scopedViews.insert(table);
    }
    // Must follow the loop above, which decides what is taken out: oa_note leaves the set and
    // scoped_oa_note enters it.
    m_access->readable = m_catalog.tables - m_scopedViews;
    for (const QString &t : m_scopedViews)
        m_access->readable.insert(scopedViewName(t));
    // Unlike the tables above, these stay readable under their own name for the main query; the
    // view is an addition.
    for (const RowScope &scope : kFragmentScopes) {
        const QString table = QString::fromLatin1(scope.table);
        if (m_catalog.tables.contains(table)
            && execScript(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS SELECT * FROM main.%2 WHERE %3")
                              .arg(scopedViewName(table), table, QString::fromLatin1(scope.condition)),
                          nullptr)) {
            // Records the replacement for fragments, for example aa_pactgoods to
            // temp.scoped_aa_pactgoods.
            m_catalog.fragmentViews.insert(table, QStringLiteral("temp.") + scopedViewName(table));
            m_access->readable.insert(scopedViewName(table));
        }
    }
}

// The table sysinfo stands for the whole schema, so a file holding other tables but not this one
// counts as empty. sqlite_master is itself a hidden name, hence Trusted.
bool Database::isEmpty()
{
    Trusted trusted(*this);
    return scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name='sysinfo'")).toInt()
        == 0;
}

bool Database::installSchema(QString *error)
{
    const QDir dir(QStringLiteral(":/devserver/schema"));
    // The order is by text and not by number: 10.sql would run before 2.sql.
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到数据库结构文件");
        return false;
    }
    // One transaction spans the files, so a failing script leaves none of them applied. The
    // scripts must therefore not begin or commit on their own.
    if (!begin(error))
        return false;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            rollback();
            if (error)
                *error = QStringLiteral("无法读取 %1").arg(name);
            return false;
        }
        QString e;
        if (!execScript(QString::fromUtf8(f.readAll()), &e)) {
            rollback();
            if (error)
                *error = name + QStringLiteral("：") + e;
            return false;
        }
    }
    if (!commit(error))
        return false;
    // The catalogue built in open() predates these tables.
    refreshCatalog();
    return true;
}

// Stops at the first failing statement; what ran before it stays unless the caller opened a
// transaction. SQLite allocates the message, so it is released with sqlite3_free(), which accepts
// null.
bool Database::execScript(const QString &sql, QString *error)
{
    char *msg = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(msg ? msg : "");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Steps once, which completes a write that returns no rows; rows of a query are not read.
bool Database::run(const QString &sql, const QVariantList &params, QString *error)
{
    Statement st(m_db, sql);
    st.bindAll(params);
    st.next();
    // ok() catches a failed prepare and failed() an error while stepping. Empty SQL prepares to no
    // statement and fails here with an empty error text.
    if (!st.ok() || st.failed()) {
        if (error)
            *error = st.error();
        return false;
    }
    return true;
}

// No row, a NULL and an error all return an invalid QVariant. To tell an error apart, pass an
// empty string as error and see whether it was filled; success leaves it untouched.
QVariant Database::scalar(const QString &sql, const QVariantList &params, QString *error)
{
    Statement st(m_db, sql);
    st.bindAll(params);
    QVariant v;
    if (st.next())
        v = st.value(0);
    if (!st.ok() || st.failed()) {
        if (error)
            *error = st.error();
        return QVariant();
    }
    return v;
}

// Belongs to the latest insert, update or delete on the connection, so read it right after run().
int Database::changes() const { return sqlite3_changes(m_db); }

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

// IMMEDIATE takes the write lock at once, so a conflict shows here and not at a later write. It
// fails inside an open transaction, as SQLite does not nest them.
bool Database::begin(QString *error) { return execScript(QStringLiteral("BEGIN IMMEDIATE"), error); }

bool Database::commit(QString *error) { return execScript(QStringLiteral("COMMIT"), error); }

void Database::rollback()
{
    // Autocommit is on when no transaction is open, which can also be because SQLite rolled it
    // back after an error. The test makes a repeated rollback() harmless.
    if (!sqlite3_get_autocommit(m_db))
        execScript(QStringLiteral("ROLLBACK"), nullptr);
}

QString Database::lastError() const { return sqliteError(m_db); }

QStringList Database::decimalColumnsOf(const QString &table)
{
    Trusted trusted(*this);
    QStringList cols;
    // DECIMAL(18,2) matches by its beginning; NUMERIC or REAL does not.
    Statement st(m_db, QStringLiteral("select name from pragma_table_info(?) "
                                      "where upper(type) like 'MONEY%' or upper(type) like 'DECIMAL%'"));
    st.bind(1, table);
    while (st.next())
        cols.append(st.text(0));
    return cols;
}

QStringList Database::columnsOf(const QString &table)
{
    Trusted trusted(*this);
    QStringList cols;
    Statement st(m_db, QStringLiteral("select name from pragma_table_info(?)"));
    st.bind(1, table);
    while (st.next())
        cols.append(st.text(0));
    return cols;
}

// Rebuilds the catalogue from nothing, so it has to run after a schema change. Trusted also covers
// createScopedViews(), whose CREATE statements an armed authorizer would refuse.
void Database::refreshCatalog()
{
    Trusted trusted(*this);
    m_catalog = devsql::Catalog();
    // Contracts and their records are read within the operator's data scope,
    // which a fragment could bypass.
    for (const QString &t : pactScopedInFragments() + recordScopedInFragments())
        m_catalog.fragmentRefused.insert(t);
    m_tables.clear();
    m_typeHints.clear();
    QList<QPair<QString, QString>> objects;
    {
        // The names are gathered first, so this statement is finalized before the column queries
        // and the view creation run.
        Statement st(m_db, QStringLiteral("select name, type from sqlite_master where type in ('table','view')"));
        while (st.next())
            objects.append({st.text(0).toLower(), st.text(1)});
    }
    for (const auto &[name, type] : objects) {
        if (isHiddenTable(name))
            continue;
        m_catalog.tables.insert(name);
        if (type == u"table")
            m_tables.insert(name);
        Statement info(m_db, QStringLiteral("select name, type from pragma_table_info(?)"));
        info.bind(1, name);
        while (info.next()) {
            // Dates are kept by column name without the table: a name declared as a date in one
            // table counts as a date wherever it appears.
            if (isDateType(info.text(1)))
                m_catalog.dateColumns.insert(info.text(0).toLower());
        }
    }
    // A new file has no dev_coltype yet, and preparing a select on it would fail. The hints add
    // types for computed view columns, which have none declared.
    if (scalar(QStringLiteral("select count(*) from sqlite_master where name='dev_coltype'")).toInt() > 0) {
        Statement hints(m_db, QStringLiteral("select colname, coltype from dev_coltype"));
        while (hints.next()) {
            const QString col = hints.text(0).toLower();
            m_typeHints.insert(col, hints.text(1));
            if (isDateType(hints.text(1)))
                m_catalog.dateColumns.insert(col);
        }
    }
    // Comes last because it picks from the finished m_catalog.tables.
    createScopedViews();
}

// --- Transaction

Transaction::Transaction(Database &db)
    : m_db(db)
{
    // Stays false when the lock was not available or a transaction was already open, so check
    // started() before writing.
    m_started = m_db.begin();
}

Transaction::~Transaction()
{
    // Without its own begin it rolls nothing back, which leaves an outer transaction alone.
    if (m_started && !m_done)
        m_db.rollback();
}

bool Transaction::commit(QString *error)
{
    // Set before the attempt because a failed commit is rolled back right here. COMMIT can fail as
    // busy and leave the transaction open; its error text is taken before the rollback.
    m_done = true;
    if (!m_db.commit(error)) {
        m_db.rollback();
        return false;
    }
    return true;
}

} // namespace devserver
