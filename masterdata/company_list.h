#pragma once
// TFrm_Clt_CompanyList ("客户目录"): the customers and suppliers page by
// page, filtered by category, use state and a keyword in one of seven
// search modes; the editor, delete, the batch updates of the category and
// the three flags, export and the column configuration.
#include "masterdata/company_rules.h"
#include "masterdata/master_doc_list.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class TFrm_Clt_CompanyList : public MasterDocList {
    Q_OBJECT
public:
    explicit TFrm_Clt_CompanyList(QWidget *owner = nullptr);
    static MasterDocSpec listSpec();

    QString ListCondition = QStringLiteral("1=1");
    QComboBox *ComboBox1;     // search mode
    QLineEdit *Edit1;         // keyword
    QToolButton *SpeedButton3; // 查询
    QRadioButton *RB_All;
    QRadioButton *RB_Normal;
    QRadioButton *RB_Stopped;

    void ReloadFromFirstPage();
    void SpeedButton3Click();
    // A batch-update item: "companytypeid" through the category tree, the
    // flags through the picker kinds -15, -16 and -17.
    void BatchUpdate(const QString &field, int patchKind);

protected:
    QString buildCondition() override;
    void openEditor(int isModify) override;
};
