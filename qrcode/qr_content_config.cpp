/*
 * Edits the rows that decide what a printed QR code's page shows, one set per style, with a
 * preview written to a local HTML file. Opening the window or picking a style loads that style's
 * rows in a worker, from the server or else from the local defaults. Saving posts a copy of the
 * rows and, if accepted, loads them again. Every load and save ends in workEnded, which rebuilds
 * the preview from the rows then in the grid. The grid edits m_FDM_Layout directly, so a cell
 * still being typed in must be committed before the rows are read.
 */
#include "qrcode/qr_content_config.h"
#include "core/right_codes.h"
#include "core/save_result.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "listtools/grid_column_config.h"
#include "platform/grid/data_grid.h"
#include "platform/webview/web_view.h"
#include "qrcode/qr_rules.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kQrLoadingText = QStringLiteral("正在加载数据，请稍候......");
const QString kSavingText = QStringLiteral("正在保存数据，请稍候......");

} // namespace

// Both the writer of the preview and the web view's navigation check take the path from here; if
// they differed, the view would refuse the page.
QString TFrm_Clt_PicFile7::previewFilePath()
{
    return Session().AppPath + QStringLiteral("/MyWeb/qrcode.html");
}

TFrm_Clt_PicFile7::TFrm_Clt_PicFile7(QWidget *owner) : forms::FormWindow(owner)
{
    // placed like the column set-up at the first show; the plain dialog's title bar
    sizeToMainOnShow = false;
    leastSize = {};
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setObjectName(QStringLiteral("Frm_Clt_PicFile7"));
    setWindowTitle(QStringLiteral("打印二维码内容配置"));
    NHP_Edit1.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_Edit1.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    // The grid keeps a pointer to m_FDM_Layout, so new rows are moved into that same object and
    // the table must be detached before it dies.
    m_cxGrid1 = NewLayoutConfigGrid(
        this, &m_FDM_Layout, {QStringLiteral("d_colcaption"), QStringLiteral("b_colcaption"), QStringLiteral("e_colcaption")});

    m_BtPreview = new QPushButton(QStringLiteral("预览内容>>"), this);
    m_BtPreview->setObjectName(QStringLiteral("BtPreview"));
    m_BtPreview->setToolTip(QStringLiteral("左边二维码字段配置好后，点击预览二维码内容样式"));
    // In a Qt dialog an auto-default button can be pressed by Enter; this is off for all three
    // buttons, so Enter while editing starts nothing.
    m_BtPreview->setAutoDefault(false);

    // The preview may run no script and shows our own file and nothing else:
    // links in it go nowhere.
    WebViewOptions options;
    options.objectName = QStringLiteral("WebBrowser1");
    options.javascript = false;
    QString engineError;
    m_WebBrowser1 = CreateWebView(this, options, &engineError);
    QWidget *preview = nullptr;
    // Without a web engine the window still works: a label with the engine's error takes the
    // view's place, and other code must test m_WebBrowser1 for null.
    if (m_WebBrowser1) {
        // Both paths are cleaned before comparing, so doubled slashes or ".." parts do not make
        // the same file look different.
        m_WebBrowser1->acceptNavigation = [](const QUrl &url, bool isMainFrame) {
            return isMainFrame && url.isLocalFile()
                && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(TFrm_Clt_PicFile7::previewFilePath());
        };
        preview = m_WebBrowser1->widget();
    } else {
        auto *missing = new QLabel(QStringLiteral("无法显示预览：%1").arg(engineError), this);
        missing->setWordWrap(true);
        missing->setAlignment(Qt::AlignCenter);
        preview = missing;
    }

    m_CB_Style = new QComboBox(this);
    m_CB_Style->setObjectName(QStringLiteral("CB_Style"));
    m_CB_Style->setMaxVisibleItems(12);
    // The style number travels as item data, because it counts from 1 and the index from 0: index
    // 2 is style 3.
    for (int i = 1; i <= QrStyleCount; ++i)
        m_CB_Style->addItem(QStringLiteral("样式%1").arg(i), i);
    m_BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn1->setAutoDefault(false);
    m_BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    m_BitBtn3->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_cxGrid1, 3);
    top->addWidget(m_BtPreview, 0, Qt::AlignVCenter);
    top->addWidget(preview, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("二维码样式："), this));
    bottom->addWidget(m_CB_Style);
    bottom->addStretch(1);
    bottom->addWidget(m_BitBtn1);
    bottom->addWidget(m_BitBtn3);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(top, 1);
    root->addLayout(bottom);

    connect(m_BtPreview, &QPushButton::clicked, this, &TFrm_Clt_PicFile7::BuildQrPreview);
    connect(m_BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_PicFile7::BitBtn1Click);
    connect(m_BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_PicFile7::closeForm);
    // Sent only for the user's own choice, so setting the index in FormShow causes no second load.
    // The load replaces the grid's rows, edited or not.
    connect(m_CB_Style, &QComboBox::activated, this, [this](int index) {
        QrStyle = m_CB_Style->itemData(index).toInt();
        LoadQrLayout();
    });
    resize(835, 500);
}

// m_FDM_Layout is a member and is destroyed before the base class deletes the child widgets.
// Without this the grid would outlive its table and hold a dangling pointer.
TFrm_Clt_PicFile7::~TFrm_Clt_PicFile7()
{
    m_cxGrid1->setTable(nullptr);
}

void TFrm_Clt_PicFile7::FormShow()
{
    PlaceLayoutConfigDialog(this);
    m_CB_Style->setCurrentIndex(0);
    // Set by hand, since setCurrentIndex does not trigger the style handler, and before the load,
    // which reads it.
    QrStyle = 1;
    LoadQrLayout();
}

void TFrm_Clt_PicFile7::resizeEvent(QResizeEvent *event)
{
    forms::FormWindow::resizeEvent(event);
    fitColumns();
}

void TFrm_Clt_PicFile7::fitColumns()
{
    FitGridColumns(m_cxGrid1, LayoutConfigWidths());
}

// Runs after failures too, so the preview and workFinished come in every case; after a refused
// save the preview shows the edited rows.
void TFrm_Clt_PicFile7::workEnded()
{
    BuildQrPreview();
    FocusFirstGridRow(m_cxGrid1);
    emit workFinished();
}

// Called through sync from the workers. The columns are fitted again for the new rows, and the
// title tells whether they are the shared or the default ones.
void TFrm_Clt_PicFile7::applyRows(MemTable &&rows, const QString &source)
{
    m_FDM_Layout = std::move(rows);
    LayoutSource = source;
    fitColumns();
    setWindowTitle(LangText(QStringLiteral("打印二维码内容配置(当前：")) + LangText(LayoutSource)
                   + QStringLiteral(")--注：打印二维码后，扫描二维码显示的内容"));
}

namespace {

// One style's shared rows, else the contract list's local defaults (shown rows first).
MemTable loadStyleRows(HttpClient &client, const QString &gridName, int style, QString *source)
{
    // Runs inside the worker and touches no form member; everything it needs comes in as
    // arguments.
    MemTable server;
    std::vector<GridLayoutRow> rows;
    // A failed request and an empty answer are treated alike: both lead to the local defaults, and
    // source is set on either path.
    if (SrvGetPackData(server, client, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"),
                       QStringLiteral("m_showflag desc,m_colno asc"), 1, QrLayoutCondition(gridName, style))
        && !server.isEmpty()) {
        rows = readGridLayoutRows(server);
        *source = GridCfgCustomText;
    } else {
        rows = LoadLocalGridCfg(gridName, false);
        // Stable, so rows with equal flags keep their local order: A0, B1, C0, D1 become B1, D1,
        // A0, C0. This matches the server's sorting, shown rows first.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const GridLayoutRow &a, const GridLayoutRow &b) { return a.m_showflag > b.m_showflag; });
        *source = GridCfgDefaultText;
    }
    return GridLayoutTable(rows);
}

} // namespace

// Grid name and style are fixed when the load starts, so the worker does not depend on later
// changes to these public members.
void TFrm_Clt_PicFile7::LoadQrLayout()
{
    const QString gridName = GridName;
    const int style = QrStyle;
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_PicFile7> self(this);
    WorkerOptions options;
    options.waitText = kQrLoadingText;
    options.onBusy = [self](bool busy) {
        if (self && !busy)
            self->workEnded();
    };
    countBusy(options);
    RunWorker(this, std::move(options), [self, gridName, style, client](WorkerContext &ctx) mutable {
        QString source;
        MemTable rows = loadStyleRows(client, gridName, style, &source);
        ctx.sync([&] { self->applyRows(std::move(rows), source); });
    });
}

// Previews the rows as they stand in the grid, saved or not, and can be called at any time; with
// no table open it builds the page from an empty list.
void TFrm_Clt_PicFile7::BuildQrPreview()
{
    m_cxGrid1->commitEdit();
    const std::vector<GridLayoutRow> rows =
        m_FDM_Layout.isOpen() ? readGridLayoutRows(m_FDM_Layout) : std::vector<GridLayoutRow>();
    // Kept before the file is written, so previewHtml gives the new page even when writing fails.
    m_previewHtml = QrPreviewPage(QrPageTemplate(), rows, Session().OwnershipNotice);
    const QString path = previewFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning("QR preview: cannot create the folder of %s", qPrintable(path));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the old page only on commit, so a failed
    // write leaves the former page whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_previewHtml.toUtf8()) < 0 || !file.commit()) {
        qWarning("QR preview: cannot write %s", qPrintable(path));
        return;
    }
    // The file is written even when there is no view to show it.
    if (!m_WebBrowser1)
        return;
    // The same address would not reload the changed file.
    if (m_WebBrowser1->url() == QUrl::fromLocalFile(path))
        m_WebBrowser1->reload();
    else
        m_WebBrowser1->load(QUrl::fromLocalFile(path));
}

void TFrm_Clt_PicFile7::BitBtn1Click()
{
    if (!HasRight(Rights::PrintStyleAdd)) {
        ShowMsg(RightDenialText(QStringLiteral("员工目录->员工资料->打印配置"), QStringLiteral("新增")));
        return;
    }
    m_cxGrid1->commitEdit();
    const QString gridName = GridName;
    const int style = QrStyle;
    // The worker posts this copy, so edits made during the save neither disturb it nor are sent.
    const MemTable rows = m_FDM_Layout;
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_PicFile7> self(this);
    WorkerOptions options;
    options.waitText = kSavingText;
    options.onBusy = [self](bool busy) {
        if (self && !busy)
            self->workEnded();
    };
    countBusy(options);
    RunWorker(this, std::move(options), [self, gridName, style, rows, client](WorkerContext &ctx) mutable {
        const ServerReply reply = PostToServer(client, QStringLiteral("XT_ColCfg/"), QrConfigRequest(gridName, rows, style));
        // Stays false for an invalid reply as well as for one without "msg"; both end as the
        // general failure text, while a refusal shows the server's own words.
        bool found = false;
        const QString msg = reply.isValid() ? reply.text(QStringLiteral("msg"), &found) : QString();
        const QString result = found ? LangText(msg) : LangText(QStringLiteral("保存失败！"));
        // Success is judged from the message text after LangText, so IsSaveSuccess must recognise
        // the translated wording.
        if (!IsSaveSuccess(result)) {
            ctx.setMessage(result);   // the rows stay as edited
            return;
        }
        ctx.setMessage(LangText(QStringLiteral("保存成功！")));
        ctx.setWaitText(kQrLoadingText);
        QString source;
        // Reads the style back instead of keeping the edited rows, so grid and title show what the
        // server now holds.
        MemTable fresh = loadStyleRows(client, gridName, style, &source);
        ctx.sync([&] { self->applyRows(std::move(fresh), source); });
    });
}
