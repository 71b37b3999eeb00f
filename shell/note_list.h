#pragma once
// The notes ("记事本"): the operator's own notes and the other operators'
// notes that are not private, with the focused one's text below; add,
// modify and delete (own notes only), refresh and export. Modal; opened by
// the main window's command "记事本".
#include "forms/form_builders.h"
#include "forms/list_window.h"

class TFrm_Clt_NoteList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteList(QWidget *owner = nullptr);

    static forms::ListSpec listSpec();
    // The operator's own notes and every public one.
    static QString NoteListCondition(qint64 opId);

protected:
    void openEditor(int isModify) override;
    QString buildListCondition() override;
};
