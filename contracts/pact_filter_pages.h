#pragma once
// The three filter pages of the contract list ("条件1" dates, "条件2" numbers,
// names, amount and references, "条件3" states and texts) with their
// defaults, lookups and Enter chain. The window reads them as one
// PactFilterState on the main thread.
#include "contracts/pact_list_condition.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class LookupEdit;
class LookupPanel;
class QCheckBox;
class QComboBox;
class DateBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
namespace forms {
class EnterChain;
}

// A fixed list whose items are ticked one by one (合同状态, 审批状态).
struct CheckList {
    QToolButton *button = nullptr;
    std::array<bool, 4> ticked{};
    QStringList items;
};

class PactFilterPages : public QObject {
    Q_OBJECT
public:
    // Builds the pages as children of `host`; the lookups use the host's panels.
    PactFilterPages(QWidget *host, LookupPanel *oneQueryPanel, TFrm_AA_OneQuery *oneQuery,
                    LookupPanel *twoQueryPanel, TFrm_AA_TwoQuery *twoQuery);

    // The pages: 条件1, 条件2, 条件3.
    QWidget *GridPanel3() const { return m_GridPanel3; }
    QWidget *GridPanel1() const { return m_GridPanel1; }
    QWidget *GridPanel2() const { return m_GridPanel2; }

    // --- the fields, as the tests reach them
    DateBox *DateTimePicker1() const { return datePickers[0]; } // 签订日期 from
    QCheckBox *CheckBox2() const { return m_CheckBox2; } // 合同编号
    QLineEdit *Edit5() const { return m_Edit5; }
    QCheckBox *CheckBox3() const { return m_CheckBox3; } // 合同名称
    QLineEdit *Edit2() const { return m_Edit2; }
    QCheckBox *CheckBox15() const { return m_CheckBox15; } // 合同状态
    QCheckBox *CheckBox17() const { return m_CheckBox17; } // 归档标志
    QComboBox *Box_UseFlag() const { return m_Box_UseFlag; }
    QLabel *LB_FixedFlag_Like() const { return m_LB_FixedFlag_Like; } // 模糊查询

    // The defaults of each show: dates from the first of the month to
    // today, no date ticked, the lists on their first items, 未开始 and
    // 执行中 ticked, 未归档.
    void SetDefaults(const QDate &today);
    // Ticks or clears every enabled check box of the three pages.
    void CheckAll(bool on);
    // Puts "0" into the amount box when its text is negative or no number.
    void NormalizeAmountFilter();
    // The pages as they stand (call NormalizeAmountFilter first).
    PactFilterState State() const;
    // The dates of the ticked rows can be read; else the first bad one is
    // refused by name and focused.
    bool CheckDates();

signals:
    // Enter in 模糊查询: run the query.
    void queryRequested();
    // The Enter chain moves to the page (3 "条件2", 4 "条件3").
    void pageWanted(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_GridPanel3 = nullptr; // 条件1
    QWidget *m_GridPanel1 = nullptr; // 条件2
    QWidget *m_GridPanel2 = nullptr; // 条件3

    // 条件1
    std::array<QCheckBox *, PactDateRowCount> dateChecks{}; // CheckBox18, 19, 21, 23, 28
    std::array<DateBox *, 2 * PactDateRowCount> datePickers{}; // DateTimePicker1 … 10
    // 条件2 and 条件3
    QCheckBox *m_CheckBox2 = nullptr;
    QLineEdit *m_Edit5 = nullptr; // 合同编号
    QCheckBox *m_CheckBox3 = nullptr;
    QLineEdit *m_Edit2 = nullptr; // 合同名称
    QCheckBox *CheckBox4 = nullptr;
    QLineEdit *Edit3 = nullptr; // 合同金额
    std::array<QCheckBox *, PactIdRowCount> idChecks{};
    std::array<LookupEdit *, PactIdRowCount> idBoxes{}; // Box_Chargecurrency … Box_Execabnormal
    QCheckBox *CheckBox14 = nullptr;
    QLineEdit *Edit8 = nullptr; // 备注
    QCheckBox *CheckBox29 = nullptr;
    QComboBox *Box_Warrantyflag = nullptr;
    QCheckBox *CheckBox27 = nullptr;
    QComboBox *Box_Balancetype = nullptr;
    QCheckBox *m_CheckBox15 = nullptr;
    CheckList Box_PactState;
    QCheckBox *CheckBox22 = nullptr;
    QComboBox *Box_Pactflag = nullptr;
    QCheckBox *CheckBox30 = nullptr;
    CheckList Box_PassStatus;
    QCheckBox *m_CheckBox17 = nullptr;
    QComboBox *m_Box_UseFlag = nullptr;
    QCheckBox *CheckBox16 = nullptr;
    QLineEdit *Edit9 = nullptr; // 模糊查询
    QLabel *m_LB_FixedFlag_Like = nullptr;

    // Ticks one item of a check list.
    void SetChecked(CheckList &list, int item, bool on);
    void buildDates(QWidget *page);
    void buildNumbers(QWidget *page, LookupPanel *onePanel, TFrm_AA_OneQuery *one, LookupPanel *twoPanel,
                      TFrm_AA_TwoQuery *two);
    void buildStates(QWidget *page, LookupPanel *onePanel, TFrm_AA_OneQuery *one);
    void buildCheckList(CheckList &list, QWidget *parent, const QStringList &items);
    void updateCheckListText(CheckList &list);
    std::vector<QWidget *> m_chain;   // the Enter chain, Edit9 last
    forms::EnterChain *m_enter = nullptr;
};
