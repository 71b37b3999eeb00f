#pragma once
// TFrm_Clt_InputFile1 "导入合同图文": local files become pending rows; saving
// sends each with "AA_InputFile/", and the server attaches it to the contract
// whose number or name matches the file's name (whole, or the part before a
// separator). An empty match value fails the row here, with its reason.
#include "forms/form_window.h"
#include "platform/data/memtable.h"

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class TFrm_Clt_InputFile1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_InputFile1(QWidget *owner = nullptr);

    int ReferBillType = 0;

    void AddFiles(const QStringList &paths);
    void SpBtAddClick();
    void SpeedButton2Click(); // 删除
    void SpeedButton4Click(); // 清空
    void BitBtn4Click();      // 保存
    void SetMatchMode(int index, const QString &separator);

    // for tests
    MemTable &rows() { return FDM_Master1; }
    DataGrid *grid() const { return cxGDBTV_M; }
    QStringList lastFailures() const { return m_failures; }

signals:
    void loaded();
    void importDone();

protected:
    void FormShow() override;

private:
    MemTable FDM_Master1;
    DataGrid *cxGDBTV_M = nullptr;
    QComboBox *BoxPrintStyle1 = nullptr;
    QComboBox *BoxPrintStyle2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStringList m_failures;
};
