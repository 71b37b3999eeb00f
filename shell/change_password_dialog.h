#pragma once
// The operator changes his own sign-in password or resets it to empty.
// Opener: TFrm_Clt_UserChangePWD dlg(owner); dlg.exec(); nothing is read back.
#include "forms/form_window.h"
#include "platform/net/http_client.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_Clt_UserChangePWD : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_UserChangePWD(QWidget *owner = nullptr);

    int PasswordEditFlag = 2;
    // After an administrator's reset: the one-time password is the old one,
    // a new non-empty one is required and there is no reset to empty.
    void setForcedChange(const QString &oneTimePassword);
    bool isForcedChange() const { return m_forced; }
    // The new password after a successful change.
    QString ChangedPassword;
    QLabel *LB_Forced() const { return m_LB_Forced; }

    // "保存(&S)"
    void BitBtn1Click();
    // "重置密码为空"
    void SpeedButton1Click();
    bool isSaving() const { return isBusy(); }

    QLineEdit *ComboBox1() const { return m_ComboBox1; } // operator, read-only
    QLineEdit *MaskEdit1() const { return m_MaskEdit1; } // old password
    QLineEdit *MaskEdit2() const { return m_MaskEdit2; } // new password
    QLineEdit *MaskEdit3() const { return m_MaskEdit3; } // new password again
    QPushButton *SpeedButton1() const { return m_SpeedButton1; }
    QPushButton *BitBtn1() const { return m_BitBtn1; }
    QPushButton *BitBtn2() const { return m_BitBtn2; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SavePassword();

    QLabel *m_LB_Forced = nullptr;
    QLineEdit *m_ComboBox1 = nullptr;
    QLineEdit *m_MaskEdit1 = nullptr;
    QLineEdit *m_MaskEdit2 = nullptr;
    QLineEdit *m_MaskEdit3 = nullptr;
    QPushButton *m_SpeedButton1 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    HttpClient NHP_Edit1;
    bool m_forced = false;
};
