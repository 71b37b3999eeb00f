#pragma once
// 收款发票统计 / 付款发票统计 (PactTJ3Kind 0 / 1): one row per invoice with
// its contract (report flag 2).
#include "statistics/stat_window.h"

// The window's descriptor (its filters, types, modes, report and colours).
const stats::StatDescriptor &PactTJ3Descriptor();

class TFrm_AA_PactTJ3 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ3(QWidget *owner = nullptr);
};
