#pragma once
// What the product editor sends, the product list's condition and its
// batch commands' texts.
#include "masterdata/save_plans.h"
#include "platform/data/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct GoodsValues {
    QString name, namecode, tablecode, goodsmodal, providerno;
    qint64 goodstypeid = 0, textureid = 0, pareaid = 0, unitid = 0, brandid = 0, colorid = 0;
    QString pdays, barcode;
    qint64 storeid = 0;
    Decimal maxstock, minstock, inprice, outprice, costprice;
    QString remark;
    bool useFlag = false;
};

// A typed number as saved: negative, unreadable or missing is 0.
Decimal GoodsNumber(const std::optional<Decimal> &typed);

// The first failed check of a save, empty when it may be sent. Captions
// are the labels' texts as shown ("产品名称：").
QString GoodsSaveMessage(bool modify, const GoodsValues &typed, const QString &nameCaption,
                         const QString &numberCaption, bool *numberField = nullptr);
// The required-field message of a label: its text without the last
// character, then "不能为空，请重新输入！".
QString RequiredFieldMessage(const QString &labelCaption);

// today "yyyy-mm-dd", now "yyyy-mm-dd hh:mm:ss".
InsertPlan GoodsInsertPlan(const GoodsValues &typed, const QString &today, const QString &now, qint64 opId);
// The changed columns, then always the audit columns.
UpdatePlan GoodsUpdatePlan(qint64 recordId, const GoodsValues &loaded, const GoodsValues &typed, const QString &now,
                           qint64 opId);

// The filters of the product list; an empty text or a 0 id is off.
struct GoodsFilter {
    std::optional<std::pair<QDate, QDate>> updateTime;
    QString tablecode, name, goodsmodal, providerno;
    qint64 textureid = 0, pareaid = 0, unitid = 0, brandid = 0, colorid = 0;
    QString pdays;
    qint64 storeid = 0;
    QString barcode, remark, fuzzy;
    int useState = 1;     // 0 全部, 1 正常, 2 停用
    QString levelcode;    // the selected category; empty for none or "全部"
};
QString GoodsListCondition(const GoodsFilter &filter, const QString &listCondition = QStringLiteral("1=1"));

// The SET text of a batch update: a key column below 1 is cleared (NULL),
// the disabled flag is written as its number.
QString GoodsPatchSetText(const QString &field, qint64 value, const QString &now, qint64 opId);
// The print condition of the selected products, in the walk's order.
QString GoodsPrintCondition(const std::vector<qint64> &ids);
