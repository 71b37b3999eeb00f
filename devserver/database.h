#pragma once
// The stand-in's SQLite database: connection, statements, transactions, the
// schema from the embedded files and the catalogue of what clients may read.
#include "sql_dialect.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

// The contracts an operator may read, as his rights say (see contractScope()).
struct PactScopeRule {
    bool everything = false;
    int staffId = 0;
    bool ownOnly = false;        // created by him (opid)
    bool ownSalesOnly = false;   // his as salesman
    bool departmentOnly = false; // of his department
    int departmentId = 0;
    bool payingOnly = false;     // balancetype 1
    bool receivingOnly = false;  // balancetype 0
};

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    QString error() const { return m_error; }
    // 1-based; QVariant() binds NULL.
    Statement &bind(int index, const QVariant &value);
    Statement &bindAll(const QVariantList &values);
    // True with a row; false at the end or on an error (see error()).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }

    int columnCount() const;
    bool isNull(int col) const;
    qint64 int64(int col) const;
    QString text(int col) const;
    QVariant value(int col) const;
    sqlite3_stmt *raw() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

struct AccessState;

// Limits of every connection: the time one statement may run and SQLite's
// own size limits.
struct DatabaseLimits {
    int statementMs = 5000;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &path, QString *error, const DatabaseLimits &limits = {});
    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

    // True when the file holds no schema yet.
    bool isEmpty();
    // Runs the embedded schema files in name order.
    bool installSchema(QString *error);
    // Runs a script of several statements.
    bool execScript(const QString &sql, QString *error);

    bool run(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    QVariant scalar(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    int changes() const;
    qint64 lastInsertRowId() const;

    bool begin(QString *error = nullptr);
    bool commit(QString *error = nullptr);
    void rollback();

    // Readable tables and views (the stand-in's own tables and the password
    // table left out) and their date columns. Rebuilt by refreshCatalog().
    const devsql::Catalog &catalog() const { return m_catalog; }
    void refreshCatalog();
    bool isTable(const QString &name) const { return m_tables.contains(name.toLower()); }
    QStringList columnsOf(const QString &table);
    // The columns declared MONEY or DECIMAL: amounts, prices, quantities.
    QStringList decimalColumnsOf(const QString &table);
    // Declared type of a computed view column, from dev_coltype.
    QString typeHint(const QString &column) const { return m_typeHints.value(column.toLower()); }

    QString lastError() const;

    // A client request runs between beginRequest() and endRequest(): its
    // statements may read only the catalogue's tables and views (row-scoped
    // ones only through readSource()), call only the translator's functions
    // and the server's own, and never run PRAGMA, ATTACH or schema changes;
    // each statement has the time budget of DatabaseLimits.
    void beginRequest(int opId);
    void endRequest();
    // The operator whose rows the scoped views show (0 before sign-in).
    void setRequestOperator(int opId);
    // The contracts whose lines a fragment may read (dev_pactscope()); none
    // until set for the request.
    void setRequestContractScope(const PactScopeRule &scope);
    // How many times the authorizer refused something on this connection.
    int refusals() const;

    // The FROM item that reads `table` as the request's operator may see it:
    // a row-scoped table through its scoped view, named as the table (or
    // `alias`) so fragments keep their qualifiers.
    QString readSource(const QString &table, const QString &alias = QString()) const;
    // Tables read through a scoped view (a subset of the catalogue's
    // rowScoped, which fragments may not name at all).
    bool isRowScoped(const QString &table) const { return m_scopedViews.contains(table.toLower()); }
    // The integer primary key column of a table, empty when none.
    QString keyColumn(const QString &table);

    // The server's own statements on hidden tables (passwords, catalogue)
    // inside a request.
    class Trusted {
    public:
        explicit Trusted(Database &db);
        ~Trusted();
        Trusted(const Trusted &) = delete;
        Trusted &operator=(const Trusted &) = delete;

    private:
        Database &m_db;
    };
    // A write statement whose own table (row-scoped or not) it may read:
    // the SET expressions of an update read the row they change.
    class WriteTarget {
    public:
        WriteTarget(Database &db, const QString &table);
        ~WriteTarget();
        WriteTarget(const WriteTarget &) = delete;
        WriteTarget &operator=(const WriteTarget &) = delete;

    private:
        Database &m_db;
    };

private:
    void createScopedViews();

    sqlite3 *m_db = nullptr;
    AccessState *m_access = nullptr;
    QString m_path;
    devsql::Catalog m_catalog;
    QSet<QString> m_scopedViews;  // tables with a scoped view
    QSet<QString> m_tables;
    QHash<QString, QString> m_typeHints;
};

// Commits when commit() is called, else rolls back when it goes out of scope.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    bool started() const { return m_started; }
    bool commit(QString *error = nullptr);

private:
    Database &m_db;
    bool m_started = false;
    bool m_done = false;
};

// Tables whose rows no client may see.
bool isHiddenTable(const QString &name);

} // namespace devserver
