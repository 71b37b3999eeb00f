#pragma once
// The editor of one notice ("公告资料"): title, period of validity and text.
// Opened modally by the notice list only.
#include "shell/office_record_editor.h"

class DateTimeBox;

class TFrm_Clt_CallboardEdit1 : public OfficeRecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardEdit1(QWidget *owner = nullptr);

    DateTimeBox *StartOrder;   // "起始时间："
    DateTimeBox *EndOrder;     // "截止时间："

protected:
    void addFields(QGridLayout *grid, int &row) override;
    void fillKind() override;
    bool validate() override;
    SavePlan planSave(const QString &now) override;
};
