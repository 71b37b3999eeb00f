#pragma once
// "我的设置": the signed-in operator's idle-lock minutes and default print
// way, stored in his staff row and applied to the running session at once.
// Opener: TFrm_Clt_MyCfg dlg(main); dlg.exec(); nothing is read back.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The minutes of a typed text: a whole number of at least 0 within 32 bits,
// else 0.
int IdleMinutesFromText(const QString &text);

// The SET list of the save. printWayId > 0 names a print way, 0 clears it;
// with keepPrintWay the stored print way is left alone (no entry chosen:
// the operator's print way is no longer offered, or the list did not load).
QString MyCfgFieldContent(int minutes, int printWayId, bool keepPrintWay);

class TFrm_Clt_MyCfg : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_MyCfg(QWidget *owner = nullptr);

    QLineEdit *Edit1 = nullptr;      // 离开锁定时间
    QComboBox *ComboBox1 = nullptr;  // 打印通道
    QPushButton *BitBtn1 = nullptr;  // 保存(&S)
    QPushButton *BitBtn2 = nullptr;  // 退出(&C)

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    void Edit1Exit();
    void BitBtn1Click();
    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void fillPrintWays(const MemTable &rows);
    void focusMinutes();

    bool m_busy = false;
    bool m_shownOnce = false;
};
