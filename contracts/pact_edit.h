#pragma once
// TFrm_AA_PactEdit1 "合同资料": adds one contract or modifies one, with its
// product lines and sub-contract links, and saves everything in one
// "AA_EditMulit/" request. Modal; the opener sets the members below, shows
// it and takes each saved row from recordSaved (an editor never writes into
// its opener's table).
//
// On show four loads start at once: the two category trees, the contract,
// the line tables and the operator's captions. A save runs on a worker;
// whatever fails, the user's input stays in the form.
#include "contracts/pact_record.h"
#include "forms/lines_editor.h"
#include "forms/record_editor.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <array>
#include <functional>

class CurrencyEdit;
class DataGrid;
class LookupEdit;
class LookupPanel;
class DateBox;
class PactTreePopup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class WaitSpinner;
struct GridLayoutRow;
struct WorkerOptions;

class TFrm_AA_PactEdit1 : public forms::LinesEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_PactEdit1(QWidget *owner = nullptr);
    ~TFrm_AA_PactEdit1() override;

    // --- set by the opener
    int IsModify = 0;
    int PactId = 0;                 // the contract to modify (IsModify 1)
    int DefaultPactTypeId = 0;
    QString DefaultPactTypeName;
    int DefaultItemTypeId = 0;
    QString DefaultItemTypeName;

    // --- read by the opener
    int Saved = 0;

    // --- working members
    int SaveMode = 0;
    bool ContractLoaded = false;

    MemTable FDM_Edit1;             // the contract as last read
    MemTable FDM_Detail1;           // product lines, changes pending
    MemTable FDM_Detail2;           // sub-contract links, changes pending
    HttpClient NHP_Edit1;

    // --- loading and showing
    void StartLoadContractTrees();
    void StartLoadContract();
    void StartLoadContractLines();
    void StartLoadEditorLabels();
    void ShowContract(int flag);
    void UpdateRateAmounts(int kind);
    // Rebuilds a line grid's columns from its layout, over the lines it
    // holds (pending edits stay).
    void BuildLineColumns(int kind, const std::vector<GridLayoutRow> &rows);

    // --- lines
    void AddGoodsLine();
    void DeleteGoodsLine();
    void AddReferLine();
    void DeleteReferLine();
    void OpenGoodsPicker(QWidget *editor);
    void OpenSubContractPicker(QWidget *editor);
    void ConfigureLineColumns(int kind);

    // --- saving
    void BitBtn1Click();            // 保存新增(&S)
    void BitBtn2Click();            // 保存退出(&A)
    void StartSave();
    // What the controls hold, as the save writes it.
    PactRecord controlsRecord() const;

    // "保存新增(&S)" hidden (an opener that modifies one contract).
    void setSaveNewHidden(bool hidden);

    // --- the form, as the tests reach it
    QLineEdit *Edit1() const { return m_Edit1; } // 合同名称
    QLineEdit *Edit3() const { return m_Edit3; } // 合同编号
    QTabWidget *PageControl1() const { return m_PageControl1; }
    QCheckBox *CheckBox2() const { return m_CheckBox2; }
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 保存新增(&S)
    QPushButton *BitBtn2() const { return m_BitBtn2; } // 保存退出(&A)
    LookupEdit *Box_Pacttype() const { return m_Box_Pacttype; }
    LookupEdit *Box_Chargecurrency() const { return m_Box_Chargecurrency; }
    LookupEdit *Box_Salesman() const { return m_Box_Salesman; }
    LookupEdit *Box_Jcompany() const { return m_Box_Jcompany; }
    QComboBox *Box_PactState() const { return m_Box_PactState; }
    CurrencyEdit *Edit4() const { return m_Edit4; } // 合同金额
    CurrencyEdit *Edit20() const { return m_Edit20; } // 质保比例
    CurrencyEdit *Edit21() const { return m_Edit21; } // 质保金额
    DateBox *D_Sign() const { return m_D_Sign; }
    QLineEdit *Edit10() const { return m_Edit10; } // 甲方负责人
    QLineEdit *Edit11() const { return m_Edit11; } // 甲方电话
    QLineEdit *Edit_S1() const { return Edit_S[0]; }
    QLabel *LB_UpdateLog() const { return m_LB_UpdateLog; }
    QLabel *LB_Lock() const { return m_LB_Lock; }
    QPlainTextEdit *Memo1() const { return m_Memo1; }
    DataGrid *cxGrid2() const { return m_cxGrid2; } // product lines
    DataGrid *cxGrid3() const { return m_cxGrid3; } // sub-contract links
    QPushButton *BtAddGoods() const { return m_BtAddGoods; }
    LookupPanel *PL_TwoQuery() const { return m_PL_TwoQuery; }
    TFrm_AA_OneQuery *Frm_AA_OneQuery1() const { return m_Frm_AA_OneQuery1; }
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1() const { return m_Frm_AA_TwoQuery1; }
    PactTreePopup *PactTypePopup() const { return m_PactTypePopup; }

signals:
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;
    void afterLinesSave(forms::LinesSaveOutcome &outcome) override;

private:
    // --- the form
    QLineEdit *m_Edit1, *Edit2, *m_Edit3;
    QTabWidget *m_PageControl1;
    QWidget *GridPanel1, *GridPanel2, *GridPanel3;
    QCheckBox *CheckBox1, *m_CheckBox2;
    QPushButton *m_BitBtn1, *m_BitBtn2, *BitBtn3;
    LookupEdit *m_Box_Pacttype, *m_Box_Chargecurrency, *Box_Chargetype, *Box_Department, *m_Box_Salesman, *m_Box_Jcompany;
    QComboBox *m_Box_PactState;
    CurrencyEdit *m_Edit4, *m_Edit20, *m_Edit21;
    DateBox *m_D_Sign;
    // party A: Edit10 Edit11 Edit12 Edit5 Edit6 Edit7 Edit8; party B: Edit9 Edit13 … Edit18
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *m_Edit10, *m_Edit11;
    std::array<QLineEdit *, 18> Edit_S{};
    QLabel *m_LB_UpdateLog;
    QLabel *m_LB_Lock; // why the contract is only shown
    QPlainTextEdit *m_Memo1;
    DataGrid *m_cxGrid2, *m_cxGrid3;
    QPushButton *m_BtAddGoods;
    LookupPanel *PL_OneQuery, *m_PL_TwoQuery;
    TFrm_AA_OneQuery *m_Frm_AA_OneQuery1;
    TFrm_AA_TwoQuery *m_Frm_AA_TwoQuery1;
    PactTreePopup *m_PactTypePopup;
    WaitSpinner *AID_Tree, *AID_Label;

    int TreeLoadMode = 0;
    QString PactTypeFilter;
    QString ItemTypeFilter;
    int DetailLoadMode = 0;
    bool RebuildGoodsColumns = true;
    bool RebuildReferColumns = true;
    HttpClient NHP_Detail1;
    HttpClient NHP_Detail2;

    QLabel *LB_Name, *LB_Number;
    LookupEdit *Box_Itemtype, *Box_Chargemode, *Box_Ycompany, *Box_Freight, *Box_Deposit, *Box_Payment, *Box_Execnode,
        *Box_Collectionsnode, *Box_Execabnormal;
    QComboBox *Box_Balancetype, *Box_PactFlag;
    CurrencyEdit *Edit22, *Edit23, *Edit24;
    std::array<CurrencyEdit *, 6> Edit_F{};
    DateBox *D_Start, *D_End, *D_Op, *D_Warranty;
    std::array<DateBox *, 3> Edit_D{};
    QLineEdit *Edit12, *Edit13, *Edit14, *Edit15, *Edit16, *Edit17, *Edit18, *Edit19;
    QPushButton *BtDeleteGoods, *BtAddRefer, *BtDeleteRefer;
    QLabel *LB_GoodsConfig, *LB_ReferConfig;
    PactTreePopup *ItemTypePopup;
    WaitSpinner *AID_Lines;

    void buildForm();
    QWidget *buildBasicPage();
    QWidget *buildCustomPage();
    QWidget *buildLinePage(int kind);
    void connectLookups();
    void applyLock();
    // Every field shown but not editable (a contract this operator cannot save).
    void setFormReadOnly(bool on);
    void setDefaults();
    void fillFromRow();
    void startTreeSearch(int mode, const QString &text);
    // A new line (0 product, 1 sub-contract link) with its presets, its
    // first cell open; without the add right the denial, unless `quiet`
    // (Enter past a grid's last cell). False when no line was added.
    bool appendLine(int kind, bool quiet);
    void focusName();
    QWidget *enterFrom(QWidget *from);

    bool m_saveExitOnShow = true;
};
