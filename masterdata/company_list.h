#pragma once
// TFrm_Clt_CompanyList ("客户目录"): the customers and suppliers page by
// page, filtered by category, use state and a keyword in one of seven
// search modes; the editor, delete, the batch updates of the category and
// the three flags, export and the column configuration.
#include "masterdata/company_rules.h"
#include "forms/list_window.h"

class CategoryPages;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeWidget;

class TFrm_Clt_CompanyList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_CompanyList(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    CategoryPages *Categories;
    QTreeWidget *TreeView1;   // the category tree
    QMenu *N_Batch;           // 批量更新
    // The keyword's part of the condition ("1=1" for every company).
    QString SearchCondition = QStringLiteral("1=1");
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
    bool isTreeLoading() const;

protected:
    void FormShow() override;
    QString buildListCondition() override;
    GridBuildOptions layoutBuildOptions() const override;
    void openEditor(int isModify) override;
};
