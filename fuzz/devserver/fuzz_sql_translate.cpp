// Feeds arbitrary text to the stand-in server's translation of conditions,
// sorts, field lists and SET lists. Besides not crashing, every fragment it
// accepts is run against the demonstration database inside a request of an
// ordinary operator, and the run fails if the connection's authorizer had to
// refuse anything: a read of a table outside the allowed set, a row-scoped
// table outside its scoped view, an unlisted function or another statement.
#include "devserver/database.h"
#include "devserver/demo_data.h"
#include "devserver/sessions.h"
#include "devserver/sql_dialect.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace devserver;

namespace {

struct Fixture {
    QTemporaryDir dir;
    Database db;
    Fixture()
    {
        QString error;
        DatabaseLimits limits;
        limits.statementMs = 50;
        if (!initPasswords() || !db.open(dir.filePath(QStringLiteral("fuzz.db")), &error, limits)
            || !db.installSchema(&error)) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
            std::abort();
        }
        QStringList logins;
        if (!loadDemoData(db, &logins, &error)) {
            std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
            std::abort();
        }
        db.refreshCatalog();
    }
};

Fixture &fixture()
{
    static int argc = 1;
    static char name[] = "fuzz_sql_translate";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    return f;
}

// Runs `sql` as operator 2 (an ordinary operator); aborts when the
// authorizer refused any part of it.
void runChecked(Database &db, const QString &sql)
{
    const int before = db.refusals();
    db.beginRequest(2);
    {
        Statement st(db.handle(), sql);
        for (int rows = 0; rows < 50 && st.next(); ++rows) {
        }
    }
    db.endRequest();
    if (db.refusals() != before) {
        std::fprintf(stderr, "authorizer refused an accepted fragment: %s\n", qPrintable(sql));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fixture &f = fixture();
    const devsql::Catalog &cat = f.db.catalog();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const devsql::Translation t = devsql::translateCondition(text, cat);
        if (t.ok != t.error.isEmpty())
            std::abort();
        if (t.ok)
            runChecked(f.db, QStringLiteral("select * from v_aa_stafflist a where (%1)").arg(t.sql));
        break;
    }
    case 1: {
        const devsql::Translation t = devsql::translateSort(text, cat);
        if (t.ok && !t.sql.isEmpty())
            runChecked(f.db, QStringLiteral("select * from aa_staff a order by %1").arg(t.sql));
        break;
    }
    case 2: {
        const devsql::FieldList fields = devsql::parseFieldList(text);
        if (fields.ok && !fields.star)
            runChecked(f.db, QStringLiteral("select %1 from v_aa_stafflist").arg(fields.columns.join(u',')));
        break;
    }
    default: {
        QList<devsql::Assignment> items;
        QString error;
        if (devsql::parseSetList(text, cat, &items, &error)) {
            // SET expressions are read as a select over the unit table, the
            // way an update reads its row.
            QStringList exprs;
            for (const devsql::Assignment &a : items)
                exprs.append(a.expr);
            runChecked(f.db, QStringLiteral("select %1 from aa_unit").arg(exprs.join(u',')));
        }
        break;
    }
    }
    return 0;
}
