#pragma once
// TFrm_AA_PactSale1 "发货单": one shipment of a contract with its goods
// lines, saved in one "AA_EditMulit/" request. Modal; the opener sets the
// members below, shows it and takes the saved row from recordSaved (an
// editor never writes into its opener's table; followups/sale_open.h does
// the opener's part for the register's shipment tab).
//
// On show up to three loads run at once: the operator's captions, the
// stored shipment (modify) and the line columns with the lines (for a new
// shipment: the contract's consignee and its product lines still to ship).
// A shipment whose "billstate" is not 0 is shown read-only.
#include "forms/lines_editor.h"
#include "forms/record_editor.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

class DataGrid;
class LookupEdit;
class LookupPanel;
class QAction;
class DateBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class WaitSpinner;
struct GridLayoutRow;
struct SaleHeader;
struct WorkerOptions;

class TFrm_AA_PactSale1 : public forms::LinesEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_PactSale1(QWidget *owner = nullptr);
    ~TFrm_AA_PactSale1() override;

    // --- set by the opener
    int IsModify = 0;               // 0 new, 1 modify RecordId (or the focused row of SourceView)
    DataGrid *SourceView = nullptr; // when set, its focused "pactsaleid" is the shipment to modify
    int PactId = 0;

    // --- read by the opener
    int Saved = 0;

    // --- working members
    int RecordId = 0;               // "pactsaleid"; 0 for a new shipment until saved
    double TotalQty = 0;
    double TotalAmt = 0;

    MemTable FDM_Master1;           // the stored shipment as last read
    MemTable FDM_Detail1;           // the lines, changes pending
    MemTable FDM_DefaultData; // a new shipment's contract defaults
    HttpClient NHP_Edit1;

    // --- loading and showing
    void StartLoad();
    void SetNewDefaults();
    // The stored shipment into the fields and the lock (modify).
    void ShowShipment();
    // A new shipment: the contract's consignee and its open product lines.
    void ShowNewShipment(const MemTable &contract, const MemTable &openGoods);
    void BuildLineColumns(const std::vector<GridLayoutRow> &rows);
    // Whether the shipment can be changed ("billstate" 0 or new).
    bool isEditable() const { return m_editable; }

    // --- lines
    void AddLine();                 // 添加(&A), 新增一行
    void InsertLine();              // 插入一行
    void DeleteLine();              // 删除(&D), 删除一行
    void DeleteAllLines();          // 删除全部行
    void ConfigureLineColumns();    // 表格列配置
    void ExportLines();             // 导出明细到文件
    void CopyShipmentText();        // 导出发货信息到粘贴板
    void OpenPactGoodsLookup(QWidget *editor);
    QString shipmentText() const;

    // --- saving
    void BitBtn1Click();            // 保存(&S)
    void StartSave();
    SaleHeader controlsHeader() const;

    // --- the form, as the tests reach it
    DateBox *DateTimePicker1() const { return m_DateTimePicker1; } // 发货日期
    QLineEdit *Edit1() const { return m_Edit1; } // 发货单号
    QLineEdit *EditOP() const { return m_EditOP; } // 发货人
    QLineEdit *Edit8() const { return m_Edit8; } // 物流单号
    QLineEdit *Edit9() const { return m_Edit9; } // 物流车号
    QLineEdit *Edit5() const { return m_Edit5; } // 联系人
    QLineEdit *Edit3() const { return m_Edit3; } // 联系电话
    QLineEdit *Edit4() const { return m_Edit4; } // 地址
    QLineEdit *Edit2() const { return m_Edit2; } // 备注
    LookupEdit *Box_Department() const { return m_Box_Department; }
    LookupEdit *Box_Salesman() const { return m_Box_Salesman; }
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 保存(&S)
    QPushButton *BitBtn2() const { return m_BitBtn2; } // 退出(&C)
    QPushButton *BtAdd() const { return m_BtAdd; } // 添加(&A)
    QPushButton *BtDelete() const { return m_BtDelete; } // 删除(&D)
    QAction *N_ColumnConfig() const { return m_N_ColumnConfig; }
    QAction *N_AddLine() const { return m_N_AddLine; }
    QAction *N_InsertLine() const { return m_N_InsertLine; }
    QAction *N_DeleteLine() const { return m_N_DeleteLine; }
    QAction *N_DeleteAll() const { return m_N_DeleteAll; }
    QAction *N_Export() const { return m_N_Export; }
    QAction *N_CopyText() const { return m_N_CopyText; }
    DataGrid *cxGDBTV_D1() const { return m_cxGDBTV_D1; } // the goods lines
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1() const { return m_Frm_AA_TwoQuery1; }

protected:
    void FormShow() override;
    void afterLinesSave(forms::LinesSaveOutcome &outcome) override;

private:
    // --- the form
    QLabel *LB_Title;
    QWidget *GridPanel1;
    DateBox *m_DateTimePicker1;
    QLineEdit *m_Edit1, *m_EditOP, *m_Edit8, *m_Edit9, *m_Edit5, *m_Edit3, *m_Edit4, *m_Edit2;
    LookupEdit *m_Box_Department, *m_Box_Salesman;
    QPushButton *m_BitBtn1, *m_BitBtn2;
    QPushButton *m_BtAdd, *m_BtDelete;
    QMenu *PopupMenu1;
    QAction *m_N_ColumnConfig, *m_N_AddLine, *m_N_InsertLine, *m_N_DeleteLine, *m_N_DeleteAll, *m_N_Export, *m_N_CopyText;
    DataGrid *m_cxGDBTV_D1;
    LookupPanel *PL_OneQuery, *PL_TwoQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;
    TFrm_AA_TwoQuery *m_Frm_AA_TwoQuery1;
    WaitSpinner *AID_Label;

    HttpClient NHP_Master1;
    HttpClient NHP_Detail1;
    HttpClient NHP_Default;
    QLabel *LB_Number;
    QPushButton *BtOther;
    WaitSpinner *AID_Cmmon;

    void buildForm();
    QWidget *buildLinePanel();
    void connectLookups();
    void startLoadWorker();
    void startLinesWorker();
    void applyLock(bool editable);
    bool newLine(bool beforeFocused);
    void focusFirstField();

    bool m_editable = true;
};
