#pragma once
// TFrm_Clt_PicFile6 "个人二维码": the QR code of the link under which the
// server shows one contract for a chosen staff member, with the contract's
// number, name and remark, stepping through the opener's contracts.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QImage>

class QComboBox;
class QLabel;
class QMenu;
class QTextEdit;
class QToolButton;

class TFrm_Clt_PicFile6 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile6(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile6() override;

    static constexpr int kCodeBox = 240;
    static constexpr int kModuleWidth = 4;

    int PactId = 0;
    QString TableName;
    QString KeyFieldName;
    int RowCount = 0;
    int RowNo = 0;
    QString ViewLink;

    MemTable &FDM_Master1() { return m_FDM_Master1; } // the opener's contracts
    const MemTable &FDM_View() const { return m_FDM_View; } // the contract shown

    QToolButton *BtFirst() const { return m_BtFirst; } // 首张(&F)
    QToolButton *BtPrior() const { return m_BtPrior; } // 上一张(&P)
    QToolButton *BtNext() const { return m_BtNext; } // 下一张(&N)
    QToolButton *BtLast() const { return m_BtLast; } // 尾张(&E)
    QToolButton *BtCopyImage() const { return m_BtCopyImage; } // 复制图片
    QToolButton *BtCopyLink() const { return m_BtCopyLink; } // 复制链接
    QToolButton *BtClose() const { return m_BtClose; } // 退出
    QTextEdit *RichEdit1() const { return m_RichEdit1; }
    QComboBox *CB_Staff() const { return m_CB_Staff; }
    QLabel *PanelCount() const { return m_PanelCount; } // 总张数：
    QLabel *PanelRow() const { return m_PanelRow; } // 当前张：

    // The text the code shows now (OfficialSiteText until a link is set) and
    // its picture.
    QString codeText() const { return m_codeText; }
    QImage codeImage() const { return m_codeImage; }
    bool codeVisible() const;

    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void CopyImageClick();
    void CopyLinkClick();
    void BuildViewDataLink();

    // 1 while a load runs, else 0 (tests wait for 0).
    int busyCount() const { return isBusy() ? 1 : 0; }

signals:
    // The display has been built after a contract load.
    void viewBuilt();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateRowState();
    void applyMoveButtons();
    void moved();
    void StartLoadStaff();
    void StartLoadPact();
    void setCodeText(const QString &text);
    void fillStaff(MemTable &&staff);

    MemTable m_FDM_Master1;
    MemTable m_FDM_View;
    MemTable m_FDM_Staff;
    HttpClient NHP_View;
    HttpClient NHP_Staff;

    QToolButton *m_BtFirst = nullptr;
    QToolButton *m_BtPrior = nullptr;
    QToolButton *m_BtNext = nullptr;
    QToolButton *m_BtLast = nullptr;
    QToolButton *m_BtCopyImage = nullptr;
    QToolButton *m_BtCopyLink = nullptr;
    QToolButton *m_BtClose = nullptr;
    QTextEdit *m_RichEdit1 = nullptr;
    QComboBox *m_CB_Staff = nullptr;
    QLabel *m_CodeView = nullptr; // the code's picture
    QLabel *m_PanelCount = nullptr;
    QLabel *m_PanelRow = nullptr;
    QMenu *m_PopupMenu1 = nullptr;

    QString m_codeText;
    QImage m_codeImage;
};
