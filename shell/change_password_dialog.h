#pragma once
// The operator changes his own sign-in password or resets it to empty.
// Opener: TFrm_Clt_UserChangePWD dlg(owner); dlg.exec(); nothing is read back.
#include "platform/net/http_client.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_Clt_UserChangePWD : public QDialog {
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
    QLabel *LB_Forced = nullptr;

    // "保存(&S)"
    void BitBtn1Click();
    // "重置密码为空"
    void SpeedButton1Click();
    bool isSaving() const { return m_saving; }

    QLineEdit *ComboBox1 = nullptr;   // operator, read-only
    QLineEdit *MaskEdit1 = nullptr;   // old password
    QLineEdit *MaskEdit2 = nullptr;   // new password
    QLineEdit *MaskEdit3 = nullptr;   // new password again
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    HttpClient NHP_Edit1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SavePassword();
    bool m_saving = false;
    bool m_forced = false;
};
