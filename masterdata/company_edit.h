#pragma once
// TFrm_Clt_CompanyEdit1 ("客户资料"): one customer or supplier of
// "aa_company", read from "v_aa_companylist". At least one party flag is
// required; new companies with an empty number are numbered by the server.
#include "masterdata/master_editor.h"

class CompanyEditFields;

class TFrm_Clt_CompanyEdit1 : public MasterEditor {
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
    void showRecord() override;
    void clearForNew() override;
    QString validate(QWidget **focus) override;
    InsertPlan planInsert() override;
    UpdatePlan planUpdate() override;
    QWidget *nameField() const override;
    void startSideLoads() override;

private:
    int m_sideLoads = 0;
};
