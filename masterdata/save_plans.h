#pragma once
#include "core/save_result.h"
// What an editor's save sends, composed on the main thread from the fields
// before the worker starts. Pure data: the rules fill it, the editors hand
// it to SrvInsert1 / SrvUpdate1, the tests compare it member by member.
#include <QString>

// "AA_Insert1/" with the reload of the new row.
struct InsertPlan {
    QString tbname;
    QString fldname;
    QString fldcontent;
    QString condition;   // duplicate test
    QString repeat;      // caption of the tested value in the refusal
    QString tbid;        // key column
    int billflag = 0;    // 1: the server numbers "tablecode"
    int billid = 0;      // number series
    int referbillid = 0;
    QString reloadView;  // where the saved row is read back from
};

// "AA_Update1/" with the reload of the row.
struct UpdatePlan {
    bool unchanged = false;  // nothing differs: nothing is sent, the result is "no"
    QString tbname;
    QString fldcontent;      // SET list
    QString checkid;         // the row itself
    QString checkfld;        // duplicate test among the other rows
    QString condition;
    QString reloadView;
    QString reloadKey;
};

namespace forms {
struct SavePlan;
}
// The plans as the record editor base sends them (its spec names the table
// and the key column).
forms::SavePlan ToSavePlan(const InsertPlan &plan);
forms::SavePlan ToSavePlan(const UpdatePlan &plan);


// Removes one trailing comma of a list built entry by entry.
inline QString DropTrailingComma(QString list)
{
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    return list;
}
