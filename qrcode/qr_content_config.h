#pragma once
// TFrm_Clt_PicFile7 "打印二维码内容配置": which contract columns, under which
// captions and in which order, the page behind a printed contract QR code
// shows, for each of the six QR styles. The rows are shared by all
// operators (no staff id, the style in "s_bycolname").
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QDialog>

class DataGrid;
class QComboBox;
class QPushButton;
class WebView;

class TFrm_Clt_PicFile7 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile7(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile7() override;

    QString GridName = QStringLiteral("合同目录主项");
    int QrStyle = 1;
    QString LayoutSource;

    MemTable FDM_Layout;     // the rows being edited
    HttpClient NHP_Edit1;
    DataGrid *cxGrid1 = nullptr;
    QPushButton *BtPreview = nullptr;    // 预览内容>>
    WebView *WebBrowser1 = nullptr;     // null without the web engine
    QComboBox *CB_Style = nullptr;
    QPushButton *BitBtn1 = nullptr;      // 保存(&S)
    QPushButton *BitBtn3 = nullptr;      // 退出(&C)

    // The page last written for the preview.
    QString previewHtml() const { return m_previewHtml; }
    static QString previewFilePath();

    void LoadQrLayout();
    void BuildQrPreview();
    void BitBtn1Click();
    bool isBusy() const { return m_busy; }

signals:
    // A load or save has ended.
    void workFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyRows(MemTable &&rows, const QString &source);
    void setBusy(bool busy);
    void fitColumns();

    QString m_previewHtml;
    bool m_shown = false;
    bool m_busy = false;
};
