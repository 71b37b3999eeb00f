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

    // --- the form: what the opener and the tests reach
    QLineEdit *Edit1, *Edit2, *Edit3;
    QTabWidget *PageControl1;
    QWidget *GridPanel1, *GridPanel2, *GridPanel3;
    QCheckBox *CheckBox1, *CheckBox2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    LookupEdit *Box_Pacttype, *Box_Chargecurrency, *Box_Chargetype, *Box_Department, *Box_Salesman, *Box_Jcompany;
    QComboBox *Box_PactState;
    CurrencyEdit *Edit4, *Edit20, *Edit21;
    DateBox *D_Sign;
    // party A: Edit10 Edit11 Edit12 Edit5 Edit6 Edit7 Edit8; party B: Edit9 Edit13 … Edit18
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11;
    std::array<QLineEdit *, 18> Edit_S{};
    QLabel *LB_UpdateLog;
    QLabel *LB_Lock;                // why the contract is only shown
    QPlainTextEdit *Memo1;
    DataGrid *cxGrid2, *cxGrid3;
    QPushButton *BtAddGoods;
    LookupPanel *PL_OneQuery, *PL_TwoQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1;
    PactTreePopup *PactTypePopup;
    WaitSpinner *AID_Tree, *AID_Label;

signals:
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;
    void afterLinesSave(forms::LinesSaveOutcome &outcome) override;

private:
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
    void focusName();
    QWidget *enterFrom(QWidget *from);

    bool m_saveExitOnShow = true;
};
