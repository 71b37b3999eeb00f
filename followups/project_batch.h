#pragma once
// TFrm_AA_PactProject2: turns one total into a series of plan entries of a
// contract (批量生成收款计划 / 批量生成付款计划): total, start date, period
// kind (天 月 季 年), number of periods and interval give one entry per
// period, previewed as text and saved as independent inserts that share the
// first entry's number.
//
// A batch that fails part-way keeps what it saved: the entries already
// saved are not sent again, and 保存 then sends only the failed ones (the
// inputs are locked meanwhile so that the retry belongs to the same batch).
// A contract that could not be read blocks 预览 and 保存.
#include "followups/followup_rules.h"
#include "forms/lines_editor.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <memory>
#include <vector>

class CurrencyEdit;
class LookupEdit;
class LookupPanel;
class QComboBox;
class DateBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

namespace followups {

// What every entry of one batch shares.
struct BatchRequest {
    int pactId = 0;
    int billType = 0;
    int opId = 0;
    int agentId = 0;
    int currencyId = 0;
    int chargeTypeId = 0;
    QString note;
    QString now;            // "yyyy-mm-dd hh:mm:ss"
    GeneratedPlan plan;
};

// Where a batch stands: the shared number and which periods are saved.
struct BatchState {
    QString batchNumber;
    std::vector<bool> saved;
    bool started() const { return !saved.empty(); }
    int savedCount() const;
};

// The insert lists of period i; the billflag comes back (1: numbered by the
// server because the batch has no number yet).
InsertLists batchInsertLists(const BatchRequest &request, int i, const QString &batchNumber, int *billflag);

// Sends every period not saved yet, in order; returns the failure lines
// ("msg" + "\r\n" each), empty when all are saved.
QString SaveBatchPeriods(const BatchRequest &request, BatchState &state, HttpClient &client);

} // namespace followups

class TFrm_AA_PactProject2 : public forms::LinesEditor {
    Q_OBJECT
public:
    TFrm_AA_PactProject2(int billType, QWidget *owner = nullptr);

    int PactId = 0;
    int BillType = 0;
    int Saved = 0;

    // rebuilt by every preview and save
    Decimal PlanTotal;
    int PeriodCount = 3;
    Decimal PeriodAmount;
    int PeriodKind = 1;
    int PeriodInterval = 1;
    QStringList PlanDates;
    std::vector<Decimal> PlanAmounts;

    QLineEdit *Edit1, *Edit7, *Edit6;
    CurrencyEdit *Edit2;
    DateBox *DateTimePicker1;
    QComboBox *Box_ChargeCycle;
    CurrencyEdit *Edit5, *Edit4;
    LookupEdit *Box_Chargecurrency, *Box_Chargetype;
    QLineEdit *Edit3;
    QPushButton *BtPreview, *BtSave;
    LookupPanel *PL_OneQuery, *PL_TwoQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1;

    void CorrectInputs();
    void GeneratePlan();
    void PreviewClick();
    void SaveClick();
    // Whether the contract row was read (预览 and 保存 need it).
    bool contractLoaded() const { return m_contractLoaded; }
    const followups::BatchState &batchState() const { return m_batch; }

Q_SIGNALS:
    void loadFinished();

protected:
    void FormShow() override;
    void afterLinesSave(forms::LinesSaveOutcome &outcome) override;

private:
    MemTable FDM_Pact; // the contract row
    HttpClient NHP_Pact;
    MemTable FDM_Saved; // the first entry as reloaded
    HttpClient NHP_Save;
    LookupEdit *Box_Agent;
    QLabel *LB_Currency, *LB_Chargetype;
    QPushButton *BtExit;

    void LoadPlanContract();
    void ShowPlanContract();
    void updateTotals();
    void lockInputs(bool locked);
    followups::PlanInputs fieldInputs() const;

    followups::BatchState m_batch;
    followups::BatchRequest m_batchRequest;
    // where the running save stands (copied back when it ends)
    std::shared_ptr<followups::BatchState> m_saving;
    bool m_contractLoaded = false;
};
