#include "demo_data.h"

#include "database.h"
#include "numbering.h"
#include "sessions.h"
#include "sql_functions.h"

#include <QFile>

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
    QList<Login> list;
    {
        Statement st(db.handle(), QStringLiteral("select d.staffid, s.name, d.pwd, s.gly_flag from temp.demo_login d "
                                                 "join aa_staff s on s.staffid = d.staffid order by d.staffid"));
        while (st.next())
            list.append({int(st.int64(0)), st.text(1), st.text(2), st.int64(3) != 0});
    }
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

} // namespace devserver
