/*
 * Opens the local print style database, reads styles from it and maps a kind's flag2 to its names
 * and files. The readers take a connection the caller has already opened with OpenPrintCfgDb. The
 * kind tables are indexed by flag2 from 0 to 3 and must stay in the same order.
 */
#include "printing/print_styles.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/path_safety.h"
#include "core/startup.h"
#include "platform/localdb/localdb.h"

// Uses the data module's connection pool when one is set up, otherwise opens the database file
// under AppPath directly. `error` may be null; on the direct path it is written only on failure.
bool OpenPrintCfgDb(LocalDb &db, QString *error)
{
    if (Clt_DM1 && !Clt_DM1->FDMG_ConPool().isEmpty())
        return Clt_DM1->OpenPooled(RequestSession().PoolPrintCfgName, db, error);
    if (db.open(RequestSession().AppPath + QLatin1Char('/') + PrintCfgFileName, RequestSession().LocalDbPassword))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

std::optional<PrintStyle> ReadPrintStyle(LocalDb &db, int recId)
{
    const auto rows = db.query(QStringLiteral("select RecID, stylename, PrintFile, MydefineName, flag1, flag2, qty "
                                              "from printcfg where RecID=?"),
                               {recId});
    // A failed query and an unknown RecID look the same to the caller. The indexes below follow
    // the order of the select list, so change both together.
    if (!rows || rows->rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows->rows.front();
    PrintStyle s;
    s.recId = r.value(0).toInt();
    s.styleName = r.value(1).toString();
    s.printFile = r.value(2).toString();
    s.mydefineName = r.value(3).toString();
    s.flag1 = r.value(4).toInt();
    s.flag2 = r.value(5).toInt();
    s.qty = r.value(6).toInt();
    return s;
}

QList<PrintStyleMenuItem> ReadPrintStyleMenu(LocalDb &db, bool goodsList)
{
    // The goods list offers kind 0 only, any other place kinds 1 to 3; flag2 is returned with each
    // item so the caller can tell them apart.
    const QString sql = goodsList
        ? QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and flag2=0 order by defaultstyle,curno asc")
        : QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and (flag2=1 or flag2=2 or flag2=3) "
                         "order by defaultstyle,curno asc");
    QList<PrintStyleMenuItem> out;
    const auto rows = db.query(sql);
    // A failed query gives an empty menu without reporting an error.
    if (!rows)
        return out;
    for (const QVariantList &r : rows->rows)
        out.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt()});
    return out;
}

std::optional<QString> PrintStyleFile(const QString &printFile)
{
    // No value means the name was refused as a plain file name; a returned path does not promise
    // that the file exists.
    return SafeFilePath(RequestSession().AppPath + QStringLiteral("/Print"), printFile);
}

QString PrintKindName(int flag2)
{
    static const char16_t *names[] = {u"产品标签", u"合同列表", u"合同明细", u"合同产品"};
    return flag2 >= 0 && flag2 < 4 ? QString::fromUtf16(names[flag2]) : QString();
}

QString PrintKindSample(int flag2)
{
    static const char *files[] = {"Sample_barcode.fr3", "Sample_pactlist.fr3", "Sample_pactdetail.fr3",
                                  "Sample_pactgoods.fr3"};
    // An index outside 0 to 3 gives an empty string instead of reading past the table.
    return flag2 >= 0 && flag2 < 4 ? QString::fromLatin1(files[flag2]) : QString();
}

QString PrintKindFileBase(int flag2)
{
    static const char *bases[] = {"aa_barcode", "aa_pactlist", "aa_pactdetail", "aa_pactgoods"};
    return flag2 >= 0 && flag2 < 4 ? QString::fromLatin1(bases[flag2]) : QString();
}

int PrintKindQty(int flag2)
{
    // Kind KindPactGoods gets 2, any other value 1, including values outside the known kinds.
    return flag2 == KindPactGoods ? 2 : 1;
}
