#pragma once
// What the customer editor sends, the customer list's search modes and
// condition, and its batch updates.
#include "masterdata/save_plans.h"

#include <QString>
#include <QStringList>

struct CompanyValues {
    QString name, namecode, tablecode, phone, linkman;
    qint64 companytypeid = 0;
    QString wxcode, zip, adr, url, e_mail, qq, fax, taxno, bankno, bank, remark;
    bool jflag = true, yflag = true, useFlag = false;
};

inline const QString PartyFlagsMessage = QStringLiteral("甲方标志和乙方标志必选其一！");

// The first failed check of a save, empty when it may be sent; `field`
// receives 0 name, 1 number, 2 the party flags.
QString CompanySaveMessage(bool modify, const CompanyValues &typed, const QString &nameCaption,
                           const QString &numberCaption, int *field = nullptr);

InsertPlan CompanyInsertPlan(const CompanyValues &typed, const QString &today, const QString &now, qint64 opId);
UpdatePlan CompanyUpdatePlan(qint64 recordId, const CompanyValues &loaded, const CompanyValues &typed,
                             const QString &now, qint64 opId);

// The items of the search-mode list, index 0 "模糊查询" to 7 "显示全部".
const QStringList &CompanySearchModes();
inline constexpr int CompanyShowAllMode = 7;
// The search part of the condition for a keyword: " 1=1" for an empty
// keyword; the mode's fragment otherwise. Not for CompanyShowAllMode.
QString CompanySearchCondition(int mode, const QString &keyword);
// useState 0 全部, 1 正常, 2 停用; levelcode of the selected category, empty for none.
QString CompanyListCondition(const QString &listCondition, int useState, const QString &levelcode);

// The SET text of a batch update; the three flags are written as numbers,
// other columns below 1 as NULL.
QString CompanyBatchSetText(const QString &field, qint64 value, const QString &now, qint64 opId);
// Why a batch update may not touch a row (empty when it may): clearing one
// party flag of a company that lacks the other leaves it with neither.
QString CompanyBatchRefusal(const QString &field, qint64 value, bool rowJflag, bool rowYflag);
