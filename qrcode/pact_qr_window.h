#pragma once
// TFrm_Clt_PicFile6 "个人二维码": the QR code of the link under which the
// server shows one contract for a chosen staff member, with the contract's
// number, name and remark, stepping through the opener's contracts.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;
class QMenu;
class QTextEdit;
class QToolButton;

class TFrm_Clt_PicFile6 : public QDialog {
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

    MemTable FDM_Master1;   // the opener's contracts
    MemTable FDM_View;      // the contract shown
    MemTable FDM_Staff;
    HttpClient NHP_View;
    HttpClient NHP_Staff;

    QToolButton *BtFirst = nullptr;      // 首张(&F)
    QToolButton *BtPrior = nullptr;      // 上一张(&P)
    QToolButton *BtNext = nullptr;       // 下一张(&N)
    QToolButton *BtLast = nullptr;       // 尾张(&E)
    QToolButton *BtCopyImage = nullptr;  // 复制图片
    QToolButton *BtCopyLink = nullptr;   // 复制链接
    QToolButton *BtClose = nullptr;      // 退出
    QTextEdit *RichEdit1 = nullptr;
    QComboBox *CB_Staff = nullptr;
    QLabel *CodeView = nullptr;          // the code's picture
    QLabel *PanelCount = nullptr;        // 总张数：
    QLabel *PanelRow = nullptr;          // 当前张：
    QMenu *PopupMenu1 = nullptr;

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

    // Loads running (tests wait for 0).
    int busyCount() const { return m_busy; }

signals:
    // The display has been built after a contract load.
    void viewBuilt();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void updateRowState();
    void applyMoveButtons();
    void moved();
    void StartLoadStaff();
    void StartLoadPact();
    void setCodeText(const QString &text);
    void fillStaff(MemTable &&staff);

    QString m_codeText;
    QImage m_codeImage;
    int m_busy = 0;
    bool m_shown = false;
};
