/*
 * Fills a new database with sample content taken from files compiled into the program as Qt
 * resources. loadDemoData() and loadDemoCatalog() each run an SQL script in a transaction of their
 * own, while loadDemoPrintTemplates() writes XML files to a directory, adds a table row for each
 * and opens no transaction itself. The first script leaves sign-in data in a temporary table,
 * which is read back, stored through storePassword() and dropped before the commit. All three
 * report failure by returning false with a text in `error`.
 */
#include "demo_data.h"

#include "database.h"
#include "numbering.h"
#include "sessions.h"
#include "sql_functions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// Q_INIT_RESOURCE declares a function of its own and so cannot be used inside a namespace; this
// wrapper has to stay above the opening of devserver.
static void initDemoPrintTemplates()
{
    Q_INIT_RESOURCE(print_templates);
}

namespace devserver {

bool loadDemoData(Database &db, QStringList *logins, QString *error)
{
    QFile f(QStringLiteral(":/devserver/demo/demo.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到演示数据");
        return false;
    }
    if (!db.begin(error))
        return false;
    if (!db.execScript(QString::fromUtf8(f.readAll()), error)) {
        db.rollback();
        return false;
    }
    struct Login {
        int staffId;
        QString name;
        QString password;
        bool admin;
    };
    // The rows are copied out first, and the inner block ends the Statement's life before
    // passwords are written and the table it reads is dropped.
    QList<Login> list;
    {
        Statement st(db.handle(), QStringLiteral("select d.staffid, s.name, d.pwd, s.gly_flag from temp.demo_login d "
                                                 "join aa_staff s on s.staffid = d.staffid order by d.staffid"));
        while (st.next())
            list.append({int(st.int64(0)), st.text(1), st.text(2), st.int64(3) != 0});
    }
    // One failed password rolls back the whole script as well. `logins` may by then hold lines for
    // earlier operators, so it counts only when the result is true.
    for (const Login &l : list) {
        if (!storePassword(db, l.staffId, l.password, error)) {
            db.rollback();
            return false;
        }
        logins->append(QStringLiteral("%1 / %2%3").arg(l.name, l.password,
                                                      l.admin ? QStringLiteral("（管理员）") : QString()));
    }
    db.run(QStringLiteral("drop table temp.demo_login"));
    refreshNumberExamples(db, devsql::now().date());
    if (!db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

bool loadDemoCatalog(Database &db, QString *error)
{
    QFile f(QStringLiteral(":/devserver/demo/demo_masterdata.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到演示数据");
        return false;
    }
    if (!db.begin(error))
        return false;
    // The commit is tried only when the script succeeded, and a failure of either one ends in the
    // same rollback.
    if (!db.execScript(QString::fromUtf8(f.readAll()), error) || !db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

bool loadDemoPrintTemplates(Database &db, const QString &templateDir, QString *error)
{
    // Two older demonstration styles, real templates: a contract with its
    // product lines (kind 3) and a receipt in two parts per contract (kind 1).
    struct Template {
        const char16_t *style;
        const char16_t *defaultName;   // the name of the report kind, as the style editor shows it
        const char16_t *title;      // MydefineName: what the printed title shows after the company
        const char *file;
        int kind;
        int qty;
        bool isDefault;
        const char16_t *remark;
    };
    static const Template templates[] = {
        {u"合同打印样式", u"合同产品", u"合同", "contract_standard.xml", 3, 2, true, u"合同正文与产品明细"},
        {u"收款单打印样式", u"合同列表", u"收款单", "receipt_standard.xml", 1, 1, true, u"一式两联"},
    };
    // Has to run before the first ":/print_templates/" path is opened below.
    initDemoPrintTemplates();
    if (!QDir().mkpath(templateDir)) {
        *error = QStringLiteral("cannot create %1").arg(templateDir);
        return false;
    }
    for (const Template &t : templates) {
        const QString file = QString::fromLatin1(t.file);
        QFile in(QStringLiteral(":/print_templates/") + file);
        // QSaveFile replaces the target only on commit(), so an early return leaves a file of that
        // name as it was.
        QSaveFile f(QDir(templateDir).filePath(file));
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(file, in.errorString());
            return false;
        }
        const QByteArray body = in.readAll();
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size() || !f.commit()) {
            *error = f.errorString();
            return false;
        }
        // The file is in place before its row is inserted, so no row names a file that failed to
        // write. `kind` goes to flag2, while curno and flag1 are fixed at 1 and 0.
        if (!db.run(QStringLiteral("insert into pr_printcfg (stylename, DefaultName, MydefineName, PrintFile, curno, "
                                   "flag1, flag2, qty, defaultstyle, remark, postop, postaccountid, postdatetime) "
                                   "values (?, ?, ?, ?, 1, 0, ?, ?, ?, ?, 'admin', 1, ?)"),
                    {QString::fromUtf16(t.style), QString::fromUtf16(t.defaultName), QString::fromUtf16(t.title), file,
                     t.kind, t.qty,
                     t.isDefault ? 1 : 0, QString::fromUtf16(t.remark),
                     devsql::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                    error))
            return false;
    }
    return true;
}

} // namespace devserver
