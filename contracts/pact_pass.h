#pragma once
// Contract approval: the action dialog TFrm_AA_PactPass1 (date, with or
// without the time, and the advice) and the "OP_PactPass/" request.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"

#include <QString>

class QCheckBox;
class QComboBox;
class DateBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class WaitSpinner;

// The action numbers, sent as "flag".
enum PactPassActions { PassSubmit = 0, PassWithdraw = 1, PassApprove = 2, PassReject = 3 };
// The caption of an action ("提交审批" …).
QString PactPassCaption(int action);

// The body of one "OP_PactPass/" request after the head.
JsonRequest PactPassBody(const JsonRequest &head, int action, int pactId, const QString &date, const QString &advice);
// Posts one action for one contract; the server's "msg" (empty: done), or
// "操作失败！" when the request failed or its answer could not be read.
QString SrvPactPass(HttpClient &client, int action, int pactId, const QString &date, const QString &advice);

class TFrm_AA_PactPass1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_PactPass1(QWidget *owner = nullptr);
    ~TFrm_AA_PactPass1() override;

    static constexpr int kClientWidth = 444;
    static constexpr int kClientHeight = 155;
    static constexpr int kAdviceLength = 255;

    int PassAction = 0;
    QString PassDate;
    QString PassAdvice;
    int Confirmed = 0;

    QCheckBox *CheckBox1() const { return m_CheckBox1; } // 日期包含时间
    DateBox *DateTimePicker1() const { return m_DateTimePicker1; }
    QTimeEdit *TimePicker1() const { return m_TimePicker1; } // shown with CheckBox1
    QComboBox *Box_Advice() const { return m_Box_Advice; }
    QPushButton *BitBtn2() const { return m_BitBtn2; } // 确定(&O)
    QPushButton *BitBtn3() const { return m_BitBtn3; } // 取消(&C)

    void CheckBox1Click();
    void BitBtn2Click();

    bool isLoading() const { return isBusy(); }

signals:
    void adviceLoaded();

protected:
    void FormShow() override;

private:
    void startAdviceLoad();

    QCheckBox *m_CheckBox1 = nullptr;
    DateBox *m_DateTimePicker1 = nullptr;
    QTimeEdit *m_TimePicker1 = nullptr;
    QLabel *m_Label3 = nullptr; // 审批意见：
    QComboBox *m_Box_Advice = nullptr;
    WaitSpinner *m_AID_DefaultData = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QPushButton *m_BitBtn3 = nullptr;
    MemTable FDM_DefaultData;
    HttpClient NHP_DefaultData;
};
