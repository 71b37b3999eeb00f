#pragma once
// Layout rows for the layout tests: a local default database in a temporary
// program folder, the server's table of an operator's rows; a pixel counter.
#include "core/globals.h"
#include "core/startup.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "tests/support/test_paths.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVariant>

// gridname, field, caption, colno, shown
struct LayoutLine {
    QString grid;
    QString field;
    QString caption;
    int colno;
    bool shown;
    QString format = QString();
};

inline QString seedScript(const QString &name)
{
    QFile f(SeedFolder() + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// cltgridcfg.mdb in AppPath with the schema of the installation, and these rows added
// (system caption = "系统" + caption).
inline bool writeLocalLayouts(const std::vector<LayoutLine> &lines)
{
    LocalDb db;
    if (!db.open(Session().AppPath + QLatin1Char('/') + GridCfgFileName, Session().LocalDbPassword, LocalDb::OpenMode::Create))
        return false;
    const auto has = db.query(QStringLiteral("select count(*) from sqlite_master where name='s_gridcfg'"));
    if (!has || has->rows.isEmpty())
        return false;
    const QString schema = seedScript(QStringLiteral("cltgridcfg.sql"));
    if (has->rows.first().first().toInt() == 0 && (schema.isEmpty() || !db.execScript(schema)))
        return false;
    for (const LayoutLine &l : lines) {
        if (!db.exec(QStringLiteral("insert into s_gridcfg (gridname, s_truecolname, d_colcaption, m_colcaption, m_colno, m_showflag, "
                                    "d_coldisplayformat) values (?, ?, ?, ?, ?, ?, ?)"),
                     {l.grid, l.field, QStringLiteral("系统") + l.caption, l.caption, l.colno, l.shown, l.format}))
            return false;
    }
    return true;
}

// The operator's rows as the server sends them.
inline void serverLayoutTable(MemTable &t, const std::vector<LayoutLine> &lines, int staffid)
{
    t.setColumns({{QStringLiteral("stafflvcfgid"), FieldType::Int32},
                  {QStringLiteral("staffid"), FieldType::Int32},
                  {QStringLiteral("gridname"), FieldType::WideString, 100},
                  {QStringLiteral("s_truecolname"), FieldType::WideString, 100},
                  {QStringLiteral("d_colcaption"), FieldType::WideString, 100},
                  {QStringLiteral("m_colcaption"), FieldType::WideString, 100},
                  {QStringLiteral("m_colno"), FieldType::Int32},
                  {QStringLiteral("m_showflag"), FieldType::Int32},
                  {QStringLiteral("d_coldisplayformat"), FieldType::WideString, 50}});
    int id = 100;
    for (const LayoutLine &l : lines) {
        t.append();
        const int r = t.recordCount() - 1;
        const QVariantList v{++id, staffid, l.grid, l.field, QStringLiteral("系统") + l.caption, l.caption, l.colno, l.shown ? 1 : 0, l.format};
        for (int c = 0; c < v.size(); ++c)
            t.setValue(r, c, v[c]);
        t.post();
    }
    t.mergeChangeLog();
}

// Pixels of exactly this colour (painting checks).
inline int countColour(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}
