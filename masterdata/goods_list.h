#pragma once
// TFrm_AA_GoodsList ("产品目录"): the product register page by page, with
// the category tree and two pages of filters, the editor, the batch
// updates of the ticked rows, delete, export and the column configuration.
#include "masterdata/goods_rules.h"
#include "forms/list_window.h"

class CategoryPages;
class LookupEdit;
class LookupPanel;
class QCheckBox;
class QComboBox;
class DateBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TFrm_AA_OneQuery;

class TFrm_AA_GoodsList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsList(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    CategoryPages *Categories;
    QTreeWidget *TreeView1;       // the category tree
    QMenu *N_Batch;               // 批量更新

    QWidget *FilterPage1;
    QWidget *FilterPage2;
    QCheckBox *CB_UpdateTime;
    DateBox *DateFrom;
    DateBox *DateTo;
    struct TextFilter {
        QCheckBox *box = nullptr;
        QLineEdit *edit = nullptr;
    };
    struct CodeFilter {
        QCheckBox *box = nullptr;
        LookupEdit *edit = nullptr;
    };
    TextFilter F_Tablecode, F_Name, F_Model, F_ProviderNo, F_Pdays, F_Barcode, F_Remark, F_Fuzzy;
    CodeFilter F_Texture, F_Parea, F_Unit, F_Brand, F_Color, F_Store;
    QCheckBox *CB_UseFlag;
    QComboBox *Box_UseFlag;       // 全部 / 正常 / 停用
    QPushButton *BtnCheckAll;     // 全勾
    QPushButton *BtnClearAll;     // 全清
    QPushButton *BtnQuery;        // 查询
    QToolButton *SpBtPrint;       // 打印
    QLabel *LB_Hint;
    LookupPanel *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;

    // The filters as set now.
    GoodsFilter CurrentFilter() const;
    // "查询" and a tree click: a new query from page 1.
    void Query();
    // A batch-update item: the column and the picker kind (-1: the category tree).
    void BatchUpdate(const QString &field, int patchKind);
    bool isTreeLoading() const;
    // "打印": the label styles' menu, then the labels of the ticked products.
    void SpBtPrintClick();

protected:
    void FormShow() override;
    QString buildListCondition() override;
    void openEditor(int isModify) override;
    QString layoutFields(const std::vector<GridLayoutRow> &rows) const override;
    GridBuildOptions layoutBuildOptions() const override;
    QStringList keptOnHandBack() const override;
};
