#pragma once
// The 18 system dictionaries and what the dictionary item editor sends.
#include "masterdata/save_plans.h"

#include <QString>
#include <vector>

struct DictionaryEntry {
    QString nodeCaption;  // "计量单位"
    QString table;        // "aa_unit"
    QString keyField;     // "unitid"
    QString caption;      // "单位": editor title, name label, required message
};
// The fixed tree of the dictionary list, in its order.
const std::vector<DictionaryEntry> &DictionaryTree();
const DictionaryEntry *FindDictionary(const QString &table);

// The four values of one dictionary row.
struct DictionaryValues {
    QString name;
    QString namecode;
    bool defaultFlag = false;
    bool useFlag = false;
    bool operator==(const DictionaryValues &) const = default;
};

// "单位不能为空，请重新输入！"; empty when the name is not empty (blanks count).
QString DictionaryNameMessage(const QString &caption, const QString &name);

InsertPlan DictionaryInsertPlan(const QString &table, const QString &keyField, const QString &caption,
                                const DictionaryValues &typed);
// Only the changed columns; unchanged when all four are equal.
UpdatePlan DictionaryUpdatePlan(const QString &table, const QString &keyField, qint64 recordId,
                                const DictionaryValues &loaded, const DictionaryValues &typed);
