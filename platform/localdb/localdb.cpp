/*
 * Wraps one SQLite connection, with key support, and turns its results into Qt values. LocalDb
 * holds the raw handle, and exec and query each build a LocalDbStatement that prepares one
 * statement, binds its parameters and finalises itself on scope exit. Rows come back fully copied
 * in LocalDbRows, so they outlive both statement and connection. Failures are reported by a false
 * or empty return with a text in m_error, which a later success clears. open must succeed before
 * anything else, and exec, execScript and query check the handle first.
 */
#include "localdb.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

int LocalDbRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column, a row out of range and a stored NULL all give an invalid QVariant; a caller
// who must tell them apart has to test columnIndex and the row count.
QVariant LocalDbRows::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].value(c);
}

// A prepared statement that finalises itself.
struct LocalDbStatement {
    sqlite3_stmt *stmt = nullptr;
    // Finalising a null statement does nothing, so this also covers a prepare that failed or never
    // ran.
    ~LocalDbStatement() { sqlite3_finalize(stmt); }

    // Leaves the statement ready for its first step. After a false return it must not be stepped,
    // and the reason is already in the connection's m_error.
    bool prepare(LocalDb &db, sqlite3 *h, const QString &sql, const QVariantList &params)
    {
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        // `tail` is set to point into `text`, just past the first statement, so `text` must live
        // until the check below is done.
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) {
            db.setError(QStringLiteral("语句无法执行"));
            return false;
        }
        // SQLite reports success with a null statement for text that holds only blanks or
        // comments. m_error is set directly here because sqlite3_errmsg would have no failure to
        // describe.
        if (!stmt) {
            db.m_error = QStringLiteral("空语句");
            return false;
        }
        if (tail && *tail) {
            // Only blanks may follow: a second statement would be ignored silently.
            for (const char *p = tail; *p; ++p) {
                // A comment after the statement is refused too: "DELETE FROM t; " passes, "DELETE
                // FROM t; -- x" does not.
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
                    db.m_error = QStringLiteral("一次只能执行一条语句");
                    return false;
                }
            }
        }
        // SQLite returns the highest parameter index, which equals the number of plain "?" marks.
        // Without this test a parameter left unbound would silently act as NULL.
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != params.size()) {
            db.m_error = QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个").arg(expected).arg(params.size());
            return false;
        }
        for (int i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, the list from 0.
            if (!bind(i + 1, params[i])) {
                db.setError(QStringLiteral("参数无法绑定"));
                return false;
            }
        }
        return true;
    }

    // The stored type follows the type held by the variant, not its content: the text "12" is
    // bound as text, the int 12 as an integer.
    bool bind(int pos, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, pos);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, pos, v.toBool() ? -1 : 0);
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
            case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
            case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
            case QMetaType::SChar: case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt, pos, v.toLongLong());
                break;
            case QMetaType::Double: case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, pos, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `b` is gone
                // before the statement is stepped. bindText relies on the same for its UTF-8
                // buffer.
                rc = sqlite3_bind_blob64(stmt, pos, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                rc = bindText(pos, v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
                break;
            case QMetaType::QDateTime:
                rc = bindText(pos, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                break;
            default:
                // Other types go in as their text form. One with no text form fails the whole
                // prepare rather than being stored as NULL.
                if (!v.canConvert<QString>())
                    return false;
                rc = bindText(pos, v.toString());
                break;
            }
        }
        return rc == SQLITE_OK;
    }

    int bindText(int pos, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        return sqlite3_bind_text64(stmt, pos, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    // Valid only while the statement stands on a row, that is after a step returned SQLITE_ROW.
    // The type is that of this value, so one column may give different types in different rows.
    QVariant column(int c) const
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, c));
        case SQLITE_TEXT: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // The byte count is asked for after the text pointer, so it measures the UTF-8 form;
            // passing it keeps text with embedded zero characters whole.
            return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt, c)));
        }
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
            return QVariant(QByteArray(p, sqlite3_column_bytes(stmt, c)));
        }
        default:
            return QVariant();
        }
    }
};

LocalDb::~LocalDb()
{
    close();
}

LocalDb::LocalDb(LocalDb &&other) noexcept
    : m_db(other.m_db), m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
{
    // Ownership moves with the handle; if both objects kept it, the connection would be closed
    // twice.
    other.m_db = nullptr;
}

LocalDb &LocalDb::operator=(LocalDb &&other) noexcept
{
    if (this != &other) {
        // The connection held so far must be closed before its handle is overwritten, or it would
        // leak.
        close();
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_db = nullptr;
    }
    return *this;
}

// Appends SQLite's own message for the latest failure on the connection. Call it before close()
// and before further SQLite calls, since the message is lost or replaced after them.
void LocalDb::setError(const QString &what)
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    m_error = detail.isEmpty() ? what : what + QStringLiteral("：") + detail;
}

// Any earlier connection is closed first, even if the new open then fails. After a failure
// isOpen() is false, while path() already names the file that was tried.
bool LocalDb::open(const QString &path, const QString &password, OpenMode mode)
{
    close();
    m_error.clear();
    m_path = path;
    if (mode == OpenMode::Existing && !QFileInfo(path).isFile()) {
        m_error = QStringLiteral("本地数据库文件不存在：%1").arg(path);
        return false;
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    sqlite3 *h = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &h, flags, nullptr);
    // SQLite usually hands out a handle even when opening fails. Storing it before the test lets
    // setError read its message and close() release it.
    m_db = h;
    if (rc != SQLITE_OK) {
        setError(QStringLiteral("无法打开本地数据库 %1").arg(path));
        close();
        return false;
    }
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        // The key has to be set before the first read of the file. Success here doesn't mean that
        // the password fits; the schema read below finds that out.
        if (sqlite3_key(m_db, key.constData(), int(key.size())) != SQLITE_OK) {
            setError(QStringLiteral("无法设置本地数据库密码 %1").arg(path));
            close();
            return false;
        }
    }
    // Several windows and threads open their own connections to one file.
    sqlite3_busy_timeout(m_db, 5000);
    // Reading the schema proves the key (or its absence).
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("无法读取本地数据库 %1（密码不符或文件已损坏）").arg(path));
        close();
        return false;
    }
    return true;
}

void LocalDb::close()
{
    if (m_db) {
        // sqlite3_close_v2 accepts statements that are still open and delays the release until
        // they are finalised. Clearing the handle makes a second close() harmless.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool LocalDb::exec(const QString &sql, const QVariantList &params)
{
    if (!m_db) {
        m_error = QStringLiteral("本地数据库未打开");
        return false;
    }
    LocalDbStatement st;
    if (!st.prepare(*this, m_db, sql, params))
        return false;
    int rc;
    // Rows a statement yields are thrown away, but stepping must go on until SQLITE_DONE for the
    // statement to run to its end.
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setError(QStringLiteral("语句执行失败"));
        return false;
    }
    m_error.clear();
    return true;
}

bool LocalDb::execScript(const QString &sql)
{
    if (!m_db) {
        m_error = QStringLiteral("本地数据库未打开");
        return false;
    }
    char *msg = nullptr;
    const QByteArray text = sql.toUtf8();
    // Stops at the first failing statement. Those before it keep their effect unless the caller
    // wrapped the script in a transaction.
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        m_error = QStringLiteral("语句执行失败：") + QString::fromUtf8(msg ? msg : "");
        // The message is allocated by SQLite, so it is released with sqlite3_free once copied into
        // m_error.
        sqlite3_free(msg);
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<LocalDbRows> LocalDb::query(const QString &sql, const QVariantList &params)
{
    if (!m_db) {
        m_error = QStringLiteral("本地数据库未打开");
        return std::nullopt;
    }
    LocalDbStatement st;
    if (!st.prepare(*this, m_db, sql, params))
        return std::nullopt;
    LocalDbRows out;
    const int n = sqlite3_column_count(st.stmt);
    for (int c = 0; c < n; ++c) {
        out.columns << QString::fromUtf8(sqlite3_column_name(st.stmt, c));
        // SQLite gives a null type for a column that is an expression, such as count(*); it is
        // kept as an empty text, which queryInto takes as "look at the values".
        const char *decl = sqlite3_column_decltype(st.stmt, c);
        out.declaredTypes << QString::fromUtf8(decl ? decl : "");
    }
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << st.column(c);
        out.rows << std::move(row);
    }
    // An error in mid-result drops the rows already read, so a caller never takes part of a result
    // for the whole.
    if (rc != SQLITE_DONE) {
        setError(QStringLiteral("查询失败"));
        return std::nullopt;
    }
    m_error.clear();
    return out;
}

// The value belongs to the connection and stays until its next successful insert, so read it right
// after the insert concerned.
qint64 LocalDb::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; other statements, such as a SELECT,
// leave the number as it was.
int LocalDb::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}
