#pragma once
// The fields of the product editor: the header grid (name, mnemonic, number,
// model) and the page "基本信息" (category, six code tables, numbers,
// remark, disabled flag, update note), their Enter chain and the mnemonic
// rule. The editor window hosts it; it knows nothing of loading or saving.
#include "masterdata/goods_rules.h"
#include "masterdata/masterdata_ui.h"

#include <QWidget>

class CategoryDropDown;
class CurrencyEdit;
class LookupEdit;
class LookupPanel;
class MemTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class TFrm_AA_OneQuery;

class GoodsEditFields : public QWidget {
    Q_OBJECT
public:
    explicit GoodsEditFields(QWidget *parent = nullptr);

    QWidget *GridPanel1;          // header grid
    QWidget *GridPanel2;          // the page's grid
    QTabWidget *PageControl1;
    QLabel *Label1;               // 产品名称：
    QLabel *Label3;               // 产品编号：
    QLineEdit *Edit1;             // name
    QLineEdit *Edit2;             // namecode
    QLineEdit *Edit3;             // tablecode
    QLineEdit *Edit4;             // goodsmodal
    QLineEdit *Edit5;             // providerno
    LookupEdit *Box_Goodstype;
    LookupEdit *Box_Texture;
    LookupEdit *Box_Parea;
    LookupEdit *Box_Unit;
    LookupEdit *Box_Brand;
    LookupEdit *Box_Color;
    QLineEdit *Edit6;             // pdays
    QLineEdit *Edit7;             // barcode
    LookupEdit *Box_Store;
    CurrencyEdit *Num_MaxStock;
    CurrencyEdit *Num_MinStock;
    CurrencyEdit *Num_InPrice;
    CurrencyEdit *Num_OutPrice;
    CurrencyEdit *Num_CostPrice;
    QTextEdit *Memo1;             // remark
    QCheckBox *CheckBox1;         // 停用标志
    QLabel *LB_UpdateLog;
    CategoryDropDown *CategoryPicker;
    LookupPanel *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;

    // What the fields hold now (numbers as saved: negative or unreadable is 0).
    GoodsValues values() const;
    // A loaded row of "v_aa_goodslist".
    void showRecord(const MemTable &row);
    // A new product: the typed name, the default category, everything else empty.
    void clearForNew(const QString &typedName, qint64 defaultTypeId, const QString &defaultTypeName);
    // Sets the five numeric edits whose text is negative or unreadable to 0.
    void normaliseNumbers();
    // The fields in the Enter order, the remark last.
    QList<QWidget *> enterChain() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    md::EditHead m_head;
};
