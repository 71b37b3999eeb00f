#pragma once
// A fresh local print-style database for the printing tests.
#include "platform/localdb/localdb.h"
#include "tests/support/test_paths.h"

#include <QFile>

inline bool MakePrintCfgDb(const QString &path)
{
    LocalDb db;
    QFile seed(SeedFolder() + QStringLiteral("/cltprintcfg.sql"));
    return db.open(path, QString(), LocalDb::OpenMode::Create) && seed.open(QIODevice::ReadOnly)
        && db.execScript(QString::fromUtf8(seed.readAll()));
}
