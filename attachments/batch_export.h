#pragma once
// TFrm_Clt_OutputFile1 "导出图文": the attachments of the records selected in a
// list, written into a folder under unique names (never over an existing
// file); failed rows are retried by the next run, written ones never again.
#include "forms/form_window.h"
#include "platform/data/memtable.h"

class DataGrid;
class QLabel;
class QLineEdit;
class QProgressBar;

class TFrm_Clt_OutputFile1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_OutputFile1(QWidget *owner = nullptr);

    DataGrid *SourceBandedView = nullptr;
    MemTable *SourceTable = nullptr;
    int ReferBillType = 0;
    QString ExportFolder;

    void ChooseFolderClick();
    void SpeedButton1Click(); // 删除
    void SpeedButton2Click(); // 清空
    void BitBtn1Click();      // 导出
    void SetExportFolder(const QString &folder);

    // for tests
    MemTable &rows() { return FDM_Master1; }
    DataGrid *grid() const { return cxGDBTV_M; }
    QStringList lastWritten() const { return m_written; }

signals:
    void listLoaded();
    void exportDone();

protected:
    void FormShow() override;

private:
    void loadExportList();

    MemTable FDM_Master1;
    DataGrid *cxGDBTV_M = nullptr;
    QLineEdit *FolderEdit = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStringList m_written;
};
