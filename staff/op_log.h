#pragma once
// TFrm_Clt_OpLog "操作日志": the log rows of one record, oldest first,
// read-only, with export. Opened through ShowOpLog.
#include "forms/form_window.h"
#include "platform/data/memtable.h"

class DataGrid;

// The five columns the operation log and the system log show.
struct GridDefinition;
GridDefinition LogGridDefinition();

class TFrm_Clt_OpLog : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_OpLog(QWidget *owner = nullptr);

    int BillId = 0;
    int LogFlag = 0;

    void LoadData();
    DataGrid *grid() const { return cxGDBTV_M; }
    const MemTable &rows() const { return FDM_Master1; }

signals:
    void loaded();

protected:
    void FormShow() override;

private:
    MemTable FDM_Master1;
    DataGrid *cxGDBTV_M = nullptr;
};

// Makes ShowOpLog open this window.
void InstallOpLogWindow();
