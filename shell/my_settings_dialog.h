#pragma once
// "我的设置": the signed-in operator's idle-lock minutes and default print
// way, stored in his staff row and applied to the running session at once.
// Opener: TFrm_Clt_MyCfg dlg(main); dlg.exec(); nothing is read back.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include "forms/form_window.h"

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

class TFrm_Clt_MyCfg : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_MyCfg(QWidget *owner = nullptr);

    QLineEdit *Edit1() const { return m_Edit1; } // 离开锁定时间
    QComboBox *ComboBox1() const { return m_ComboBox1; } // 打印通道
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 保存(&S)
    QPushButton *BitBtn2() const { return m_BitBtn2; } // 退出(&C)

    void Edit1Exit();
    void BitBtn1Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillPrintWays(const MemTable &rows);
    void focusMinutes();

    QLineEdit *m_Edit1 = nullptr;
    QComboBox *m_ComboBox1 = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;
};
