#pragma once
// TFrm_PR_PrintCfgEdit1 ("打印资料"): a new print style from its kind's sample
// or an imported file, or the name, title, description and default flag of
// an existing one. Saves into the local table and hands the RecID back.
#include "forms/form_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TFrm_PR_PrintCfgEdit1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgEdit1(QWidget *owner = nullptr);

    // Set before exec().
    int IsModify = 0;            // 0 new, 1 modify RecID
    int RecID = 0;               // the style to modify
    int Flag1 = 0, Flag2 = 1;    // PrintStyleKind
    QString SourceFile;          // new: the file to copy; empty: the kind's sample
    QString PresetName;          // new from an import: the file's base name

    // The saved style's RecID (after Accepted).
    int savedRecId() const { return m_saved; }
    // Runs the save; false keeps the editor open (the message was shown).
    bool BtnSaveClick();

    QLineEdit *Edit_Name() const { return m_Edit_Name; }
    QLineEdit *Edit_Title() const { return m_Edit_Title; }
    QLineEdit *Edit_File() const { return m_Edit_File; }

protected:
    void FormShow() override;

private:
    // Once, on the first show or the first save, whichever comes first.
    void fill();

    QComboBox *m_Box_Kind;
    QLineEdit *m_Edit_Name;
    QLineEdit *m_Edit_Title;
    QLineEdit *m_Edit_Remark;
    QLineEdit *m_Edit_File;
    QCheckBox *m_CB_Default;
    bool m_filled = false;
    int m_saved = 0;
};
