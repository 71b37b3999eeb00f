#pragma once
// "系统设置": the administrator edits the settings of the signed-in account
// set in place (tab "功能设置", rows of "xt_accountset") and the number rules
// (tab "编号设置", rows of "xt_billconfig"); both tables are saved together.
// Opener: TFrm_Clt_SysCfg dlg(main); dlg.exec(); then read SettingsSaved.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDate>
#include <memory>

class DataGrid;
class QPushButton;
class QTabWidget;
class WaitSpinner;

class TFrm_Clt_SysCfg : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_SysCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_SysCfg() override;

    int SettingsSaved = 0;

    QTabWidget *PageControl1() const { return m_PageControl1; }
    DataGrid *cxGDBTV_M1() const { return m_cxGDBTV_M1; } // 功能设置
    DataGrid *cxGDBTV_M2() const { return m_cxGDBTV_M2; } // 编号设置
    QPushButton *BitBtn4() const { return m_BitBtn4; } // 保存(&S)
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 退出(&C)
    MemTable &FDM_Master1() { return m_FDM_Master1; }
    MemTable &FDM_Master2() { return m_FDM_Master2; }

    void BitBtn4Click();
    bool isLoading() const { return isBusy() && !m_saving; }
    bool isSaving() const { return m_saving; }
    // The day the examples are built for (today unless a test sets it).
    QDate ExampleDate;

    // Edits not saved yet, in either tab.
    bool hasUnsavedEdits() const;

    // 退出, Esc and the close box: unsaved edits are asked about first.
    void reject() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RowRules;
    void buildGrids();
    void StartLoad();
    void fitColumns(DataGrid *grid);

    QTabWidget *m_PageControl1 = nullptr;
    DataGrid *m_cxGDBTV_M1 = nullptr;
    DataGrid *m_cxGDBTV_M2 = nullptr;
    WaitSpinner *m_AID_Tree = nullptr;
    QPushButton *m_BitBtn4 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;

    MemTable m_FDM_Master1;
    MemTable m_FDM_Master2;
    HttpClient NHP_Master1;
    HttpClient NHP_Master2;
    HttpClient NHP_Edit1;

    std::unique_ptr<RowRules> m_rules1;
    std::unique_ptr<RowRules> m_rules2;
    bool m_saving = false;
    bool m_fitting = false;
    // Asks about unsaved edits; true when the dialog may close now.
    bool mayClose();
};
