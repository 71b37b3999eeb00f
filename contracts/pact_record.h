#pragma once
// A contract as the editor and the list hold it (server table "aa_pact"),
// and the SQL texts that the save sends: the insert's column and value lists
// and the SET text of an update. Pure functions; nothing here talks to the
// server.
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// Dates travel as "yyyy-mm-dd" texts; this one (or an empty text) is "no date".
inline const QString PactNoDate = QStringLiteral("0000-00-00");

struct PactRecord {
    int pactid = 0;
    QString name;
    QString namecode;
    int pacttypeid = 0;
    int itemtypeid = 0;
    double amt = 0;
    int chargecurrencyid = 0;
    int chargetypeid = 0;
    int chargemodeid = 0;
    QString signdate;       // "yyyy-mm-dd", or PactNoDate / empty
    QString newdate;
    QString enddate;
    int departmentid = 0;
    int salesmanid = 0;
    QString opdate;
    int jcompanyid = 0;
    QString jlinkman, jphone, jadr, jfax, jtaxno, jbankno, jbank;
    int ycompanyid = 0;
    QString ylinkman, yphone, yadr, yfax, ytaxno, ybankno, ybank;
    int freightid = 0;
    int depositid = 0;
    int paymentid = 0;
    int execnodeid = 0;
    int collectionsnodeid = 0;
    double collectionsrate = 0;
    int execabnormalid = 0;
    double warrantyrate = 0;
    double warrantyamt = 0;
    bool warrantyflag = false;
    QString warrantydate;
    double stamprate = 0;
    double stampamt = 0;
    QString docpath;
    int balancetype = -1;   // drop-down position; -1 = no item shown
    int billstate = -1;
    int pactflag = -1;
    QString remark;
    std::array<QString, 18> suserdef;
    std::array<double, 6> fuserdef{};
    std::array<QString, 3> duserdef;
    bool useflag = false;
    QString tablecode;      // empty: the server numbers a new contract
};

// --- value texts (C locale whatever the user's locale is)

// 'text' with quotes doubled.
QString PactSqlText(const QString &text);
// Shortest decimal text of at most 15 significant digits, "." as the point,
// no grouping, no exponent; "0" for NaN and infinities.
QString PactSqlNumber(double value);
// 'yyyy-mm-dd' for a real date; nullopt for PactNoDate, an empty text or
// anything that is not a date.
std::optional<QString> PactSqlDate(const QString &dateText);
// A date text as it compares: a real date as "yyyy-mm-dd", every form of
// "no date" as the empty text.
QString PactDateKey(const QString &dateText);

// --- the save texts

struct PactInsertLists {
    QString fldname;     // ends in "tablecode"
    QString fldcontent;  // one value fewer than names when the number is empty
    int billflag = 0;    // 1: the server numbers the row (series 4)
    QString condition;   // duplicate test of the number: "tablecode='…'"
};

// The insert of a new contract: the columns in the record's order with the
// rules "text only when not empty, id only when not 0, date only when set,
// code only when an item is shown", the numbers, flags and the six number
// fields always, then the audit columns and the number.
PactInsertLists BuildPactInsert(const PactRecord &r, const QDateTime &now, int opId);

struct PactUpdateText {
    QString set;         // never empty: "updatetime" and "updateopid" always end it
    QString checkfld;    // "tablecode='…'" when the number changed, else "pactid<0"
    QString condition;   // "pactid=" + key
};

// The update of a loaded contract: one item per column that differs from
// the loaded row (ids of 0 as NULL, empty dates as null).
PactUpdateText BuildPactUpdate(const PactRecord &now, const PactRecord &loaded, const QDateTime &time, int opId);
