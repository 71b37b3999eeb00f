#pragma once
// 合同执行情况统计 (mode 0) and 合同自定义提醒统计 (mode 1): the execution
// records or custom reminders with their contracts, grouped without
// summaries.
#include "statistics/stat_window.h"

stats::StatDescriptor PactTJ8Descriptor(int mode);

class TFrm_AA_PactTJ8 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ8(QWidget *owner = nullptr);
};
