#pragma once
// Contract approval: the action dialog TFrm_AA_PactPass1 (date, with or
// without the time, and the advice) and the "OP_PactPass/" request.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "platform/net/json_request.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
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

class TFrm_AA_PactPass1 : public QDialog {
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

    QCheckBox *CheckBox1 = nullptr;         // 日期包含时间
    QDateTimeEdit *DateTimePicker1 = nullptr;
    QLabel *Label3 = nullptr;               // 审批意见：
    QComboBox *Box_Advice = nullptr;
    WaitSpinner *AID_DefaultData = nullptr;
    QPushButton *BitBtn2 = nullptr;         // 确定(&O)
    QPushButton *BitBtn3 = nullptr;         // 取消(&C)
    MemTable FDM_DefaultData;
    HttpClient NHP_DefaultData;

    void FormShow();
    void CheckBox1Click();
    void BitBtn2Click();

    bool isLoading() const { return m_loading; }

signals:
    void adviceLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startAdviceLoad();

    bool m_shown = false;
    bool m_loading = false;
};
