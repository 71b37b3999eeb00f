#pragma once
// The local print styles (table "printcfg" of the local print-style database)
// and their template files in the folders "Print" and "Print_bak".
#include <QList>
#include <QString>
#include <optional>

class LocalDb;

// Report kinds (column "flag2").
enum PrintReportKind { KindGoodsLabel = 0, KindPactList = 1, KindPactDetail = 2, KindPactGoods = 3 };

struct PrintStyle {
    int recId = 0;
    QString styleName;
    QString printFile;
    QString mydefineName;
    int flag1 = 0;
    int flag2 = 0;
    int qty = 1;
};

// One entry of a list's print menu.
struct PrintStyleMenuItem {
    int recId = 0;
    QString styleName;
    int flag2 = 0;
};

// A connection of its own to the local print-style database (the data
// module's pool when there is one, else the file beside the program).
bool OpenPrintCfgDb(LocalDb &db, QString *error = nullptr);

std::optional<PrintStyle> ReadPrintStyle(LocalDb &db, int recId);
// The styles a list offers: the goods list kind 0, the contract list kinds 1
// to 3; default styles first, then by number.
QList<PrintStyleMenuItem> ReadPrintStyleMenu(LocalDb &db, bool goodsList);

// AppPath/Print/<PrintFile>, or nullopt when the name is not a plain file name.
std::optional<QString> PrintStyleFile(const QString &printFile);
// The kind's names: "产品标签" ..., "Sample_barcode.fr3" ..., "aa_barcode" ...
QString PrintKindName(int flag2);
QString PrintKindSample(int flag2);
QString PrintKindFileBase(int flag2);
int PrintKindQty(int flag2);
