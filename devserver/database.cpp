#include "database.h"

#include "pact_scope.h"
#include "sql_functions.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace devserver {

namespace {

QString sqliteError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("数据库未打开");
}

bool isDateType(const QString &declared)
{
    const QString t = declared.trimmed().toUpper();
    return t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("SMALLDATETIME"))
        || t.startsWith(QLatin1String("TIMESTAMP"));
}

} // namespace

bool isHiddenTable(const QString &name)
{
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("dev_")) || n.startsWith(QLatin1String("sqlite_")) || n == u"xt_staffpwd";
}

// --- Statement

Statement::Statement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK) {
        m_error = sqliteError(db);
        m_stmt = nullptr;
        return;
    }
    // One statement only: anything after it is refused.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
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
        sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    return *this;
}

Statement &Statement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
    return *this;
}

bool Statement::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = sqliteError(m_db);
    return false;
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

bool Statement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

qint64 Statement::int64(int col) const { return sqlite3_column_int64(m_stmt, col); }

QString Statement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QVariant Statement::value(int col) const
{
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
    if (m_db)
        sqlite3_close(m_db);
}

bool Database::open(const QString &path, QString *error)
{
    m_path = path;
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqliteError(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    if (!devsql::registerFunctions(m_db)) {
        if (error)
            *error = sqliteError(m_db);
        return false;
    }
    if (!execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"), error))
        return false;
    refreshCatalog();
    return true;
}

bool Database::isEmpty()
{
    return scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name='sysinfo'")).toInt()
        == 0;
}

bool Database::installSchema(QString *error)
{
    const QDir dir(QStringLiteral(":/devserver/schema"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到数据库结构文件");
        return false;
    }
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
    refreshCatalog();
    return true;
}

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

bool Database::run(const QString &sql, const QVariantList &params, QString *error)
{
    Statement st(m_db, sql);
    st.bindAll(params);
    st.next();
    if (!st.ok() || st.failed()) {
        if (error)
            *error = st.error();
        return false;
    }
    return true;
}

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

int Database::changes() const { return sqlite3_changes(m_db); }

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

bool Database::begin(QString *error) { return execScript(QStringLiteral("BEGIN IMMEDIATE"), error); }

bool Database::commit(QString *error) { return execScript(QStringLiteral("COMMIT"), error); }

void Database::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        execScript(QStringLiteral("ROLLBACK"), nullptr);
}

QString Database::lastError() const { return sqliteError(m_db); }

QStringList Database::columnsOf(const QString &table)
{
    QStringList cols;
    Statement st(m_db, QStringLiteral("select name from pragma_table_info(?)"));
    st.bind(1, table);
    while (st.next())
        cols.append(st.text(0));
    return cols;
}

void Database::refreshCatalog()
{
    m_catalog = devsql::Catalog();
    // Private notes and contracts are read through the scoped main query only.
    m_catalog.rowScoped = {QStringLiteral("oa_note"), QStringLiteral("v_oa_note")};
    for (const QString &t : pactScopedInFragments())
        m_catalog.rowScoped.insert(t);
    m_tables.clear();
    m_typeHints.clear();
    QList<QPair<QString, QString>> objects;
    {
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
            if (isDateType(info.text(1)))
                m_catalog.dateColumns.insert(info.text(0).toLower());
        }
    }
    if (scalar(QStringLiteral("select count(*) from sqlite_master where name='dev_coltype'")).toInt() > 0) {
        Statement hints(m_db, QStringLiteral("select colname, coltype from dev_coltype"));
        while (hints.next()) {
            const QString col = hints.text(0).toLower();
            m_typeHints.insert(col, hints.text(1));
            if (isDateType(hints.text(1)))
                m_catalog.dateColumns.insert(col);
        }
    }
}

// --- Transaction

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_started = m_db.begin();
}

Transaction::~Transaction()
{
    if (m_started && !m_done)
        m_db.rollback();
}

bool Transaction::commit(QString *error)
{
    m_done = true;
    if (!m_db.commit(error)) {
        m_db.rollback();
        return false;
    }
    return true;
}

} // namespace devserver
