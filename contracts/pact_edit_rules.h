#pragma once
// Rules of the contract editor that do not need its window: the lock that
// contract approval puts on the form, the amounts computed from rates, the
// search condition of the category trees, where Enter goes from the last
// field of a tab, and the update line.
#include <QString>
#include <optional>

// What the approval lock leaves of the form.
struct PactLockState {
    bool stateEditable = true;      // Box_PactState
    bool saveExitEnabled = true;    // BitBtn2 "保存退出(&A)"
    bool readOnly = false;          // a contract this operator cannot save: shown, not edited
    QString reason;                 // why, shown on the form when read-only
};

// approvalOn: CfgPactPassFlag is not 0. saveExitOnShow: BitBtn2 as the
// rights set it on show. approvedEditRight: right "0107104".
PactLockState PactApprovalLock(bool approvalOn, bool isNew, int passState, bool saveExitOnShow,
                               bool approvedEditRight);

// A box value below 0 or unreadable counts as 0.
double PactClampAmount(std::optional<double> value);

// The warranty amount (rate = warranty ratio) or the stamp duty (rate =
// stamp-duty rate): amount × rate / 100, unrounded; nullopt when the rate is
// 0, so the amount box keeps what the user typed.
std::optional<double> PactRateAmount(std::optional<double> amount, std::optional<double> rate);

// The condition of a category or item tree search: " 1=1" for an empty
// text, else the number, name and mnemonic containing the text (taken
// literally, at most 50 characters).
QString PactTreeFilter(const QString &text);

// Where Enter goes from the last field of a tab.
enum class PactEnterTarget { SaveNew, SaveExit, Cancel };
PactEnterTarget PactLastFieldTarget(bool saveNewUsable, bool saveExitUsable);

// "by_updateop" + "最后更新于" + the time ("yyyy-mm-dd hh:mm:ss").
QString PactUpdateLogText(const QString &updateOp, const QString &updateTime);
