#pragma once
// The report engine: a template, the data sets its bands read, variables and
// the caller's own functions; prepare() lays out the pages.
#include "report_expression.h"
#include "report_template.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class MemTable;

namespace report {
struct PreparedReport;
}

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool loadFromData(const QByteArray &data, QString *error = nullptr);
    void clear();
    bool isLoaded() const { return !m_template.isEmpty(); }
    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }

    // The table a data set alias reads ("frxDBDataset1"...). The table must
    // stay alive and unchanged until prepare() returns; null unbinds it.
    void setDataSet(const QString &alias, const MemTable *table);
    void clearDataSets();
    // Overrides a template variable (the value is used as it stands).
    void setVariable(const QString &name, const QVariant &value);
    void setUserFunctions(report::UserFunctions fns) { m_functions = std::move(fns); }
    const report::UserFunctions &userFunctions() const { return m_functions; }

    struct PrepareOptions {
        // Stop once this many pages are laid out (0: all); the result is then
        // not complete and its total-page texts count only those pages.
        int maxPages = 0;
        // Set from another thread to stop; prepare() then returns null.
        const std::atomic<bool> *cancel = nullptr;
        // More placed objects than this: prepare() stops and returns null.
        qint64 maxItems = 2000000;
    };
    // Lays out the pages. Null with a reason when there is no template. It
    // only reads the engine, so a worker may run it while nothing changes it.
    std::shared_ptr<const report::PreparedReport> prepare(QString *error = nullptr) const { return prepare(error, {}); }
    std::shared_ptr<const report::PreparedReport> prepare(QString *error, const PrepareOptions &options) const;

private:
    ReportTemplate m_template;
    QString m_fileName;
    QHash<QString, const MemTable *> m_dataSets;      // alias lower case
    QHash<QString, QVariant> m_variables;             // name lower case
    report::UserFunctions m_functions;
};
