#pragma once
// 收款单统计 / 付款单统计 (PactTJ2Kind 0 / 1): one row per receipt or
// payment with its contract (report flag 1).
#include "statistics/stat_window.h"

// The window's descriptor (its filters, types, modes, report and colours).
const stats::StatDescriptor &PactTJ2Descriptor();

class TFrm_AA_PactTJ2 : public stats::StatWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactTJ2(QWidget *owner = nullptr);
};
