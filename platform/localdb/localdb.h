#pragma once
// One connection to a local database file (encrypted when a password is
// given). Each user opens its own connection; a connection is used by one
// thread at a time.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct sqlite3;
class MemTable;

// Rows of a query: column names, their declared types (empty for an
// expression) and one value list per row. Values are qlonglong, double,
// QString, QByteArray or a null QVariant.
struct LocalDbRows {
    QStringList columns;
    QStringList declaredTypes;
    QList<QVariantList> rows;

    int columnIndex(const QString &name) const;   // case-insensitive, -1 when absent
    QVariant value(int row, const QString &column) const;
};

class LocalDb {
public:
    enum class OpenMode {
        Existing,   // the file must exist
        Create,     // a missing file is created
    };

    LocalDb() = default;
    ~LocalDb();
    LocalDb(const LocalDb &) = delete;
    LocalDb &operator=(const LocalDb &) = delete;
    LocalDb(LocalDb &&other) noexcept;
    LocalDb &operator=(LocalDb &&other) noexcept;

    // Opens the file. An empty password opens it without a key. The key is
    // proven at once by reading the schema, so a wrong or missing password
    // fails here rather than at the first query.
    bool open(const QString &path, const QString &password, OpenMode mode = OpenMode::Existing);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_error; }

    // One statement with positional "?" parameters. Parameter values: null,
    // integers, double, text, bytes, QDate ("yyyy-MM-dd"), QDateTime
    // ("yyyy-MM-dd hh:mm:ss"), and bool stored as -1 / 0, the form the stored
    // files have always kept their flags in (so "order by flag" puts true first).
    bool exec(const QString &sql, const QVariantList &params = {});
    // Several statements separated by ";", without parameters.
    bool execScript(const QString &sql);
    std::optional<LocalDbRows> query(const QString &sql, const QVariantList &params = {});
    // Fills `table` with the result: columns typed by the declared column
    // types (by the first value for expressions), rows unchanged, cursor on
    // the first row. On failure the table is left closed and false returned.
    bool queryInto(MemTable &table, const QString &sql, const QVariantList &params = {});

    qint64 lastInsertId() const;
    int changes() const;

    bool transaction() { return exec(QStringLiteral("BEGIN IMMEDIATE")); }
    bool commit() { return exec(QStringLiteral("COMMIT")); }
    bool rollback() { return exec(QStringLiteral("ROLLBACK")); }

private:
    friend struct LocalDbStatement;
    void setError(const QString &what);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
};
