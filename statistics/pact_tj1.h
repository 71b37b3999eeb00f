#pragma once
// 合同明细统计: one row per contract (report flag 0).
#include "statistics/stat_window.h"

// The window's descriptor (its filters, types, modes, report and colours).
const stats::StatDescriptor &PactTJ1Descriptor();

class TFrm_AA_PactTJ1 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ1(QWidget *owner = nullptr);
};
