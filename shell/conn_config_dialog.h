#pragma once
// The connection dialog: keeps the stored server row ("srvcfg" in
// "cltconcfg.mdb"), performs the handshake and, when the server accepts,
// sets SrvUrl, SrvFlag, SrvHost, SrvPort, SrvCode and ConnectOk.
//
// Opener: TFrm_Clt_ConCfg dlg(owner); dlg.ConfigMode = n; dlg.exec();
// then read ConnectOk and the session values. ConfigMode 0 (start-up)
// connects at once with the stored row; 1 (main window) and 2 (sign-in
// dialog) show the session values and wait for the user. While
// ConCfgAtStartup is set the dialog has no owner window; closing it clears
// the flag. After an accepted handshake the opener repeats the build
// comparison (CheckServerBuild).
#include "login_frame.h"
#include "platform/net/http_client.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrm_Clt_ConCfg : public LoginFrameDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_ConCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_ConCfg() override;

    int ConfigMode = 0;
    bool ConnectAttempted = false;

    // "连接服务器(&O)": checks the fields, then starts an attempt.
    void BitBtn1Click();
    // "点击试用": asks, fills the fields with the trial server, connects.
    void SpeedButton1Click();
    // Puts the connection type, address, port and code into the fields.
    void ShowConfig(int srvFlag, const QString &srvName, int srvPort, const QString &srvCode);
    // True while an attempt runs.
    bool isConnecting() const { return isBusy(); }

    // The failure text shown after any failed attempt.
    static QString ConnectFailedText();

    QComboBox *ComboBox1() const { return m_ComboBox1; }
    QLineEdit *Edit1() const { return m_Edit1; } // address
    QLineEdit *Edit2() const { return m_Edit2; } // port
    QLineEdit *Edit3() const { return m_Edit3; } // verification code
    QPushButton *BitBtn1() const { return m_BitBtn1; }
    QPushButton *BitBtn2() const { return m_BitBtn2; }
    QPushButton *SpeedButton1() const { return m_SpeedButton1; }

protected:
    void FormShow() override;
    void FormClose() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // How long the start-up attempt waits for the dialog's first paint.
    static constexpr int kFirstPaintWaitMs = 500;

    void ConnectServer();
    void startConnectOnPaint();
    void focusAddress();

    QComboBox *m_ComboBox1 = nullptr;
    QLineEdit *m_Edit1 = nullptr;
    QLineEdit *m_Edit2 = nullptr;
    QLineEdit *m_Edit3 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QPushButton *m_SpeedButton1 = nullptr;
    HttpClient NHP_Conn;
    bool m_connectOnPaint = false; // start-up: the attempt waits for the first paint
};
