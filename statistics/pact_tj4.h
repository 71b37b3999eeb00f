#pragma once
// 收款计划统计 / 付款计划统计 (PactTJ4Kind 0 / 1): one row per collection
// or payment plan with its contract (report flag 7).
#include "statistics/stat_window.h"

// The window's descriptor (its filters, types, modes, report and colours).
const stats::StatDescriptor &PactTJ4Descriptor();

class TFrm_AA_PactTJ4 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ4(QWidget *owner = nullptr);
};
