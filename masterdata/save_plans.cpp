/*
 * Translates the insert and update plans of the rules into the single SavePlan type of the record
 * editor, member by member.
 */
#include "masterdata/save_plans.h"

#include "forms/record_editor.h"

forms::SavePlan ToSavePlan(const InsertPlan &p)
{
    forms::SavePlan s;
    s.fldname = p.fldname;
    s.fldcontent = p.fldcontent;
    s.condition = p.condition;
    s.repeat = p.repeat;
    s.billflag = p.billflag;
    s.billid = p.billid;
    s.referbillid = p.referbillid;
    s.reloadView = p.reloadView;
    return s;
}

forms::SavePlan ToSavePlan(const UpdatePlan &p)
{
    forms::SavePlan s;
    // Only this overload sets the flag, which marks the plan as an update.
    s.update = true;
    s.unchanged = p.unchanged;
    // The SET list has a member of its own, apart from the insert's fldcontent.
    s.setList = p.fldcontent;
    s.checkid = p.checkid;
    s.checkfld = p.checkfld;
    s.rowCondition = p.condition;
    s.reloadView = p.reloadView;
    return s;
}
