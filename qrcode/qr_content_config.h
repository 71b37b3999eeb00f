#pragma once
// TFrm_Clt_PicFile7 "打印二维码内容配置": which contract columns, under which
// captions and in which order, the page behind a printed contract QR code
// shows, for each of the six QR styles. The rows are shared by all
// operators (no staff id, the style in "s_bycolname").
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

class DataGrid;
class QComboBox;
class QPushButton;
class WebView;

class TFrm_Clt_PicFile7 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile7(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile7() override;

    QString GridName = QStringLiteral("合同目录主项");
    int QrStyle = 1;
    QString LayoutSource;

    MemTable &FDM_Layout() { return m_FDM_Layout; } // the rows being edited
    DataGrid *cxGrid1() const { return m_cxGrid1; }
    QPushButton *BtPreview() const { return m_BtPreview; } // 预览内容>>
    WebView *WebBrowser1() const { return m_WebBrowser1; } // null without the web engine
    QComboBox *CB_Style() const { return m_CB_Style; }
    QPushButton *BitBtn1() const { return m_BitBtn1; } // 保存(&S)
    QPushButton *BitBtn3() const { return m_BitBtn3; } // 退出(&C)

    // The page last written for the preview.
    QString previewHtml() const { return m_previewHtml; }
    static QString previewFilePath();

    void LoadQrLayout();
    void BuildQrPreview();
    void BitBtn1Click();

signals:
    // A load or save has ended.
    void workFinished();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyRows(MemTable &&rows, const QString &source);
    void workEnded();
    void fitColumns();

    MemTable m_FDM_Layout;
    HttpClient NHP_Edit1;
    DataGrid *m_cxGrid1 = nullptr;
    QPushButton *m_BtPreview = nullptr;
    WebView *m_WebBrowser1 = nullptr;
    QComboBox *m_CB_Style = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn3 = nullptr;

    QString m_previewHtml;
};
