#pragma once
// TFrm_Clt_CompanyEdit1 ("客户资料"): one customer or supplier of
// "aa_company", read from "v_aa_companylist". At least one party flag is
// required; new companies with an empty number are numbered by the server.
#include "forms/record_editor.h"

class CompanyEditFields;

class TFrm_Clt_CompanyEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_CompanyEdit1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 844;
    static constexpr int kClientHeight = 521;

    qint64 DefaultCompanyTypeId = 0;
    QString DefaultCompanyTypeName;
    CompanyEditFields *Fields;

    bool sideLoadsRunning() const { return m_sideLoads > 0; }

protected:
    void FormShow() override;
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;

private:
    int m_sideLoads = 0;
};
