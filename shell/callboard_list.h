#pragma once
// The notice board ("内部公告"): every notice with the focused one's text
// below; add, modify and delete (the author's own notices only), refresh
// and export. Modal; opened by the main window's command "内部公告".
#include "forms/form_builders.h"
#include "forms/list_window.h"

class TFrm_Clt_CallboardList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardList(QWidget *owner = nullptr);

    // The notices' spec of the shared list.
    static forms::ListSpec listSpec();

protected:
    void openEditor(int isModify) override;
};
