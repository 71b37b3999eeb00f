#pragma once
// The sign-in dialog: picks an account set and an operator from the
// server's lists, signs in with "XT_LoginUser/" and fills the session
// values (AccountId, OpId, rights, department, print way, idle minutes).
//
// Opener: TFrm_Clt_LoginUser dlg(owner); dlg.LoginMode = n; dlg.exec();
// then read LoginOk (1 exactly when this dialog signed somebody in).
// LoginMode 1 start-up, 2 change operator, 3 idle lock, 4 change account set.
// In modes 3 and 4 a confirmed cancel sets ExitRequested: the opener then
// runs TFrm_Main::ExitSystem. While LoginAtStartup is set the dialog has no
// owner window; closing it clears the flag.
#include "login_frame.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QLineEdit>

class QCheckBox;
class QFrame;
class QPushButton;
class QTableWidget;
class WaitSpinner;
struct LoginAnswer;

// Read-only drop-down edit whose tag holds the chosen id (0 = none).
class LoginPickerEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LoginPickerEdit(QWidget *parent = nullptr);
    int tag() const { return m_tag; }
    void setPick(int id, const QString &name);
    void clearPick() { setPick(0, QString()); }
Q_SIGNALS:
    void dropDownRequested();
protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A click anywhere on the read-only field opens the list too.
    void mouseReleaseEvent(QMouseEvent *event) override;
private:
    int m_tag = 0;
};

class TFrm_Clt_LoginUser : public LoginFrameDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_LoginUser(QWidget *owner = nullptr);
    ~TFrm_Clt_LoginUser() override;

    int LoginMode = 1;
    int RememberedAccountId = 0;
    QString RememberedAccountName;
    int RememberedOpId = 0;
    QString RememberedOpName;
    QString RememberedPassword;
    int PickerKind = 0;
    QString PickerCondition;
    QString PickerSearch;
    bool PickerBuilding = false;
    QString PickerResult;
    // Cancel confirmed in LoginMode 3 or 4: the program is to end.
    bool ExitRequested = false;

    // "登陆(&O)" and Enter in the password.
    void BitBtn1Click();
    // "取消(&C)".
    void BitBtn2Click();
    // "修改服务器配置" (LoginMode 1).
    void SpeedButton1Click();
    // Opens the shared list for account sets (0) or operators (1).
    void OpenPicker(int kind);
    void SetupPicker();
    void LoadPicker();
    void PickCurrent();
    void ClosePicker();
    bool isPickerOpen() const;
    bool isPickerLoading() const { return m_pickerLoading > 0; }
    bool isSigningIn() const { return m_signingIn; }

    LoginPickerEdit *Box_LoginAct() const { return m_Box_LoginAct; }
    LoginPickerEdit *Box_LoginUser() const { return m_Box_LoginUser; }
    QLineEdit *MaskEdit1() const { return m_MaskEdit1; }
    QCheckBox *CheckBox1() const { return m_CheckBox1; }
    QPushButton *BitBtn1() const { return m_BitBtn1; }
    QPushButton *BitBtn2() const { return m_BitBtn2; }
    QPushButton *SpeedButton1() const { return m_SpeedButton1; }
    ClickLabel *LB_Ver() const { return m_LB_Ver; }
    // The drop-down list
    QFrame *PL_Login() const { return m_PL_Login; }
    QLineEdit *Edit1() const { return m_Edit1; }
    QPushButton *SpBtClear() const { return m_SpBtClear; }
    QTableWidget *cxGrid1() const { return m_cxGrid1; }

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPicker();
    void SrvLoginUser();
    void commitSignIn(const LoginAnswer &answer, const QString &password);
    void fillPickerGrid();
    void setPickerBusy(bool busy);
    void searchChanged();
    void clearPicked();
    // At start-up with no account set remembered: the only one is picked.
    void preselectOnlyAccount();
    void focusPicker();
    LoginPickerEdit *currentPicker() const;

    LoginPickerEdit *m_Box_LoginAct = nullptr;
    LoginPickerEdit *m_Box_LoginUser = nullptr;
    QLineEdit *m_MaskEdit1 = nullptr;
    QCheckBox *m_CheckBox1 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QPushButton *m_SpeedButton1 = nullptr;
    ClickLabel *m_LB_Ver = nullptr;
    QFrame *m_PL_Login = nullptr;
    QLineEdit *m_Edit1 = nullptr;
    QPushButton *m_SpBtClear = nullptr;
    QPushButton *m_SpBtRefresh = nullptr;
    QPushButton *m_SpBtClose = nullptr;
    QTableWidget *m_cxGrid1 = nullptr;
    WaitSpinner *m_AID_PopData = nullptr;
    HttpClient NHP_User;
    HttpClient NHP_Pop;
    MemTable FDM_Pop;

    bool m_signingIn = false;
    int m_pickerLoading = 0;
    quint64 m_pickerSeq = 0;
};
