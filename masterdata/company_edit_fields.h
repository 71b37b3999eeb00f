#pragma once
// The fields of the customer editor: the two header rows (name, mnemonic,
// number, telephone) and the page "基本信息" (category, contacts, address,
// bank, remark, the party and disabled flags, update note), their Enter
// chain and the mnemonic rule. The editor window hosts it.
#include "masterdata/company_rules.h"
#include "masterdata/masterdata_ui.h"

#include <QWidget>

class CategoryDropDown;
class LookupEdit;
class MemTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;

class CompanyEditFields : public QWidget {
    Q_OBJECT
public:
    explicit CompanyEditFields(QWidget *parent = nullptr);

    QWidget *GridPanel1;
    QWidget *GridPanel2;
    QTabWidget *PageControl1;
    QLabel *Label1;             // 客户名称：
    QLabel *Label3;             // 客户编号：
    QLineEdit *Edit1;           // name
    QLineEdit *Edit2;           // namecode
    QLineEdit *Edit3;           // tablecode
    QLineEdit *Edit4;           // phone
    LookupEdit *Box_Goodstype;  // category
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12, *Edit13, *Edit14, *Edit15;
    QTextEdit *Memo1;
    QCheckBox *CB_JF;
    QCheckBox *CB_YF;
    QCheckBox *CheckBox1;
    QLabel *LB_UpdateLog;
    CategoryDropDown *CategoryPicker;

    CompanyValues values() const;
    void showRecord(const MemTable &row);
    void clearForNew(const QString &typedName, qint64 defaultTypeId, const QString &defaultTypeName);
    QList<QWidget *> enterChain() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    md::EditHead m_head;
};
