#pragma once
// TFrm_Clt_EditBigFld1: one long text of a contract (主要内容 or 异常情况)
// on its own, saved with "AA_EditBigFld/" only when it changed. A text that
// could not be read cannot be saved over (保存 stays disabled), and the
// approval lock of the contract editor applies.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDateTime>

class JsonRequest;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "mostlycontent" (0), "abnormalcontent" (1); empty for any other flag.
QString BigFldColumn(int editFldFlag);
// "合同主要内容" or "合同异常情况" for a contract; empty otherwise.
QString BigFldCaption(int editTbFlag, int editFldFlag);
// column='text',updatetime='yyyy-mm-dd hh:mm:ss',updateopid=op
QString BigFldContent(int editFldFlag, const QString &text, const QDateTime &now, int opId);
// The members after the head, in their order.
JsonRequest BigFldBody(const JsonRequest &head, int editTbFlag, int editFldFlag, const QString &content, int tbId);
// "字符数：" + UTF-16 length.
QString BigFldCountText(const QString &text);
// Why the text of a contract in this approval state may not be saved;
// empty when it may.
QString BigFldLockText(bool approvalOn, int passState, bool approvedEditRight);

class TFrm_Clt_EditBigFld1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_EditBigFld1(QWidget *owner = nullptr);

    int EditTbFlag = 0;
    int EditFldFlag = 0;
    int TbId = 0;
    QString FldContent;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;

    QPlainTextEdit *Memo1;
    QLabel *LB_CharCnt;
    QPushButton *BitBtn1;   // 保存(&S)
    QPushButton *BitBtn3;   // 退出(&C)

    void LoadBigFld();
    void BitBtn1Click();

    // Whether the text was read (a contract without a row counts as read).
    bool loaded() const { return m_loaded; }
    int busyCount() const { return m_busy; }

    // 取消/退出 and Esc; nothing while a save runs.
    void reject() override;

signals:
    void loadFinished();
    void saveFinished(const QString &result);

protected:
    void FormShow() override;

private:
    QString loadedText() const;

    bool m_loaded = false;
    bool m_mayEdit = false;
    int m_passState = 0;
    int m_busy = 0;
};
