/*
 * Shows one contract's texts beside a QR code of its view link, and steps through the contract
 * list the opener has filled. Showing the window starts a chain: the staff load fills the combo
 * box, its end starts the contract load, and the end of that builds the texts, the link and the
 * code. Stepping to another row or choosing another staff member re-enters the chain at the
 * contract load. The workers get copies of what they need and change the form only through sync.
 * The list's current row, when there is one, decides which contract is loaded.
 */
#include "qrcode/pact_qr_window.h"

#include "core/config_ini.h"
#include "core/data_colours.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/qr/qr_code.h"
#include "qrcode/qr_rules.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLoadingText = QStringLiteral("正在加载数据，请稍候......");
const QString kMoreHint = QStringLiteral("单击右键更多操作......");
const QString kCopied = QStringLiteral("复制成功！");

// The button takes no focus when clicked, so the keyboard stays with the control that had it.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

} // namespace

TFrm_Clt_PicFile6::TFrm_Clt_PicFile6(QWidget *owner) : forms::FormWindow(owner)
{
    // a fixed design size, placed on the screen's centre at the first show
    sizeToMainOnShow = false;
    leastSize = {};
    setObjectName(QStringLiteral("Frm_Clt_PicFile6"));
    setWindowTitle(QStringLiteral("个人二维码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(682, 433);
    // Each load works on a copy of its client taken when it starts, so the timeouts must be set
    // before the first load.
    NHP_View.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_View.setResponseTimeout(HttpClient::DefaultResponseTimeout);
    NHP_Staff.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_Staff.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    m_BtFirst = toolButton(bar, "BtFirst", QStringLiteral("首张(&F)"));
    m_BtPrior = toolButton(bar, "BtPrior", QStringLiteral("上一张(&P)"));
    m_BtNext = toolButton(bar, "BtNext", QStringLiteral("下一张(&N)"));
    m_BtLast = toolButton(bar, "BtLast", QStringLiteral("尾张(&E)"));
    bar->addSeparator();
    m_BtCopyImage = toolButton(bar, "BtCopyImage", QStringLiteral("复制图片"));
    m_BtCopyLink = toolButton(bar, "BtCopyLink", QStringLiteral("复制链接"));
    bar->addSeparator();
    m_BtClose = toolButton(bar, "BtClose", QStringLiteral("    退出    "));

    m_RichEdit1 = new QTextEdit(this);
    m_RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    m_RichEdit1->setReadOnly(true);
    m_RichEdit1->setFrameShape(QFrame::NoFrame);
    m_RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f = m_RichEdit1->font();
    f.setPixelSize(13);
    f.setBold(true);
    m_RichEdit1->setFont(f);
    QPalette pal = m_RichEdit1->palette();
    pal.setColor(QPalette::Text, QColor(DataColour::Emphasis));
    m_RichEdit1->setPalette(pal);

    auto *middle = new QWidget(this);
    auto *mv = new QVBoxLayout(middle);
    mv->setContentsMargins(8, 8, 8, 8);
    auto *staffLabel = new QLabel(QStringLiteral("请选择电脑端可登录员工："), middle);
    m_CB_Staff = new QComboBox(middle);
    m_CB_Staff->setObjectName(QStringLiteral("CB_Staff"));
    m_CB_Staff->setEditable(false);
    auto *panel = new QWidget(middle);
    panel->setObjectName(QStringLiteral("CodePanel"));
    // The panel has a fixed size and the code label is not in a layout, so hiding the label leaves
    // its space free and nothing moves.
    panel->setFixedSize(kCodeBox, kCodeBox);
    m_CodeView = new QLabel(panel);
    m_CodeView->setObjectName(QStringLiteral("CodeView"));
    m_CodeView->setGeometry(0, 0, kCodeBox, kCodeBox);
    m_CodeView->setAlignment(Qt::AlignCenter);
    m_CodeView->setToolTip(kMoreHint);
    mv->addWidget(staffLabel);
    mv->addWidget(m_CB_Staff);
    mv->addWidget(panel, 0, Qt::AlignHCenter);
    mv->addStretch(1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(m_RichEdit1, 1);
    body->addWidget(middle, 0);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_PanelCount = new QLabel(status);
    m_PanelRow = new QLabel(status);
    m_PanelCount->setFixedWidth(105);
    m_PanelRow->setFixedWidth(105);
    status->addWidget(m_PanelCount);
    status->addWidget(m_PanelRow);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(bar);
    root->addLayout(body, 1);
    root->addWidget(status);

    m_PopupMenu1 = new QMenu(this);
    m_PopupMenu1->addAction(QStringLiteral("复制图片"), this, &TFrm_Clt_PicFile6::CopyImageClick);
    m_PopupMenu1->addAction(QStringLiteral("复制链接"), this, &TFrm_Clt_PicFile6::CopyLinkClick);
    setToolTip(kMoreHint);
    // The signal gives the position in the coordinates of the widget clicked, so each connection
    // maps from its own widget; mapping from the form would misplace the menu opened over the
    // code.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_CodeView)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { m_PopupMenu1->popup(w->mapToGlobal(p)); });
    }

    connect(m_BtFirst, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::FirstClick);
    connect(m_BtPrior, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::PriorClick);
    connect(m_BtNext, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::NextClick);
    connect(m_BtLast, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::LastClick);
    connect(m_BtCopyImage, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::CopyImageClick);
    connect(m_BtCopyLink, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::CopyLinkClick);
    connect(m_BtClose, &QToolButton::clicked, this, &TFrm_Clt_PicFile6::closeForm);
    // The signal activated comes only from the user's choice, not from setCurrentIndex, so filling
    // the box starts no load of its own. Picking the same entry again does reload.
    connect(m_CB_Staff, &QComboBox::activated, this, [this](int) { StartLoadPact(); });

    // Until a link is set the code shows the web site.
    setCodeText(ReadConfigText(QStringLiteral("Other"), QStringLiteral("OfficialSiteText")));
}

TFrm_Clt_PicFile6::~TFrm_Clt_PicFile6() = default;

// Goes by whether the label itself was hidden, so the answer can be true while the window is not
// on the screen.
bool TFrm_Clt_PicFile6::codeVisible() const
{
    return !m_CodeView->isHidden();
}

// Keeps text, image and label in step; change the code only through here. The image is held beside
// the label's pixmap because CopyImageClick puts it on the clipboard.
void TFrm_Clt_PicFile6::setCodeText(const QString &text)
{
    m_codeText = text;
    m_codeImage = QrImage(EncodeQr(text), kModuleWidth, QSize(kCodeBox, kCodeBox));
    m_CodeView->setPixmap(QPixmap::fromImage(m_codeImage));
}

// The opener must have set PactId, and filled FDM_Master1 if there is a list to step through,
// before the window is shown. Table and key names are set first because locate and the later
// contract load use them.
void TFrm_Clt_PicFile6::FormShow()
{
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    TableName = QStringLiteral("aa_pact");
    KeyFieldName = QStringLiteral("pactid");
    // An id that is not in the list falls back to the first row, and StartLoadPact then takes its
    // PactId from that row. Without a list PactId stays as the opener set it.
    if (m_FDM_Master1.isOpen() && !m_FDM_Master1.isEmpty()) {
        if (!m_FDM_Master1.locate(KeyFieldName, PactId))
            m_FDM_Master1.first();
    }
    updateRowState();
    applyMoveButtons();
    // Only the staff load is started here; the contract load must wait for it, since the link
    // needs the chosen staff member.
    StartLoadStaff();
}

// Recounts from the list. recNo counts from 0 and RowNo from 1, so the third of five rows gives
// RowCount 5 and RowNo 3; a closed or empty list gives 0 and 0.
void TFrm_Clt_PicFile6::updateRowState()
{
    const bool open = m_FDM_Master1.isOpen();
    RowCount = open ? m_FDM_Master1.recordCount() : 0;
    RowNo = open && RowCount > 0 ? m_FDM_Master1.recNo() + 1 : 0;
    m_PanelCount->setText(LangText(QStringLiteral("总张数：")) + QString::number(RowCount));
    m_PanelRow->setText(LangText(QStringLiteral("当前张：")) + QString::number(RowNo));
}

// Works from RowCount and RowNo, so updateRowState has to run before it.
void TFrm_Clt_PicFile6::applyMoveButtons()
{
    const QrMoveButtons b = QrMoveButtonStates(RowCount, RowNo);
    m_BtFirst->setEnabled(b.first);
    m_BtPrior->setEnabled(b.prior);
    m_BtNext->setEnabled(b.next);
    m_BtLast->setEnabled(b.last);
}

// The common end of the four move commands, called after the list's cursor has moved. The staff
// list and the choice in it stay as they are.
void TFrm_Clt_PicFile6::moved()
{
    updateRowState();
    applyMoveButtons();
    StartLoadPact();
}

// RowCount is also 0 for a closed list, so this check keeps the cursor calls away from a table
// that is not open. The other three moves rely on it too.
void TFrm_Clt_PicFile6::FirstClick()
{
    if (RowCount == 0)
        return;
    m_FDM_Master1.first();
    moved();
}

void TFrm_Clt_PicFile6::PriorClick()
{
    if (RowCount == 0)
        return;
    m_FDM_Master1.prior();
    moved();
}

void TFrm_Clt_PicFile6::NextClick()
{
    if (RowCount == 0)
        return;
    m_FDM_Master1.next();
    moved();
}

void TFrm_Clt_PicFile6::LastClick()
{
    if (RowCount == 0)
        return;
    m_FDM_Master1.last();
    moved();
}

// Gets only the keys the focused control leaves unhandled. A plain arrow is used up even when its
// button is disabled; one with a modifier goes to the base class, and Qt counts the numeric keypad
// as a modifier.
void TFrm_Clt_PicFile6::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left && event->modifiers() == Qt::NoModifier) {
        if (m_BtPrior->isEnabled())
            PriorClick();
        return;
    }
    if (event->key() == Qt::Key_Right && event->modifiers() == Qt::NoModifier) {
        if (m_BtNext->isEnabled())
            NextClick();
        return;
    }
    forms::FormWindow::keyPressEvent(event);
}

// Copies the picture setCodeText made last, which before the first link is the web site's code.
void TFrm_Clt_PicFile6::CopyImageClick()
{
    QGuiApplication::clipboard()->setImage(m_codeImage);
    ShowMsg(LangText(kCopied));
}

// Before a link exists there is nothing to copy, and no message claims otherwise; the web site's
// text is not offered as a link.
void TFrm_Clt_PicFile6::CopyLinkClick()
{
    if (ViewLink.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(ViewLink);
    ShowMsg(LangText(kCopied));
}

void TFrm_Clt_PicFile6::StartLoadStaff()
{
    HttpClient client = NHP_Staff;
    // The form can be deleted while the worker runs; the guarded pointer lets the end-of-work
    // callback notice that.
    QPointer<TFrm_Clt_PicFile6> self(this);
    m_RichEdit1->clear();
    WorkerOptions options;
    options.waitText = kLoadingText;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        // The contract load follows the staff load, whatever it brought.
        if (self && !busy)
            self->StartLoadPact();
    };
    // Has to come before RunWorker, because std::move gives the options away there.
    countBusy(options);
    RunWorker(this, std::move(options), [self, client](WorkerContext &ctx) mutable {
        MemTable staff;
        // Asks only for staff matching both flags, sorted by name. The call's result is not looked
        // at, since fillStaff copes with a table that is not open.
        SrvGetPackData(staff, client, 0, QStringLiteral("aa_staff"), QStringLiteral("name,staffid"),
                       QStringLiteral(" name asc"), 1, QStringLiteral("loginflag_p=1 and useflag=0"));
        // The lambda takes the local table by reference, so this relies on sync not returning
        // before the lambda has run.
        ctx.sync([&] { self->fillStaff(std::move(staff)); });
    });
}

// Rebuilds the box with a blank entry of id 0 first, then one entry per staff row with its id as
// item data, and preselects the current operator.
void TFrm_Clt_PicFile6::fillStaff(MemTable &&staff)
{
    // Clearing and adding shift the current index several times; listeners of the box hear none of
    // it.
    const QSignalBlocker block(m_CB_Staff);
    m_CB_Staff->clear();
    m_CB_Staff->addItem(QString(), 0);
    const int nameCol = staff.findColumn(u"name");
    const int idCol = staff.findColumn(u"staffid");
    if (staff.isOpen() && nameCol >= 0 && idCol >= 0) {
        for (int r = 0; r < staff.recordCount(); ++r)
            m_CB_Staff->addItem(staff.text(r, nameCol), int(staff.intValue(r, idCol)));
    }
    // An unanswered request leaves only the empty entry, and nothing chosen.
    m_CB_Staff->setCurrentIndex(Session().OpId != 0 ? m_CB_Staff->findData(Session().OpId) : -1);
}

// Loads the contract of the list's current row, or of PactId as it stands when there is no list or
// no key column in it.
void TFrm_Clt_PicFile6::StartLoadPact()
{
    if (m_FDM_Master1.isOpen() && !m_FDM_Master1.isEmpty() && m_FDM_Master1.hasField(KeyFieldName))
        PactId = m_FDM_Master1.field(KeyFieldName).asInteger();
    // The worker gets its own copies, so it reads no form member while the user goes on working.
    const int pactId = PactId;
    const QString table = TableName;
    const QString key = KeyFieldName;
    HttpClient client = NHP_View;
    QPointer<TFrm_Clt_PicFile6> self(this);
    // The former contract's texts go at once, so they are not taken for the new one's while the
    // load runs.
    m_RichEdit1->clear();
    WorkerOptions options;
    options.waitText = kLoadingText;
    options.focusWindowAfter = false;
    // Runs at the end of a failed load as well, so viewBuilt follows each load for as long as the
    // form lives.
    options.onBusy = [self](bool busy) {
        if (self && !busy) {
            self->BuildViewDataLink();
            emit self->viewBuilt();
        }
    };
    countBusy(options);
    RunWorker(this, std::move(options), [self, client, pactId, table, key](WorkerContext &ctx) mutable {
        MemTable view;
        // Errors are dropped: the box stays without the contract's values.
        SrvGetPackData(view, client, 0, table, key + QStringLiteral(",tablecode,name,remark,qrtoken"),
                       QStringLiteral("tablecode asc"), 1, key + u'=' + SqlNumber(qint64(pactId)));
        // The table is replaced even when the request brought nothing, so values of the contract
        // shown before cannot remain.
        ctx.sync([&] { self->m_FDM_View = std::move(view); });
    });
}

// Builds the texts and then the link from what is already loaded, starting no request. The texts
// appear in any case; the link needs a chosen staff entry.
void TFrm_Clt_PicFile6::BuildViewDataLink()
{
    m_RichEdit1->clear();
    // Reads the first row only; no data or an unknown column gives an empty text.
    auto value = [this](const char *name) {
        const int col = m_FDM_View.isOpen() && !m_FDM_View.isEmpty() ? m_FDM_View.findColumn(QString::fromLatin1(name)) : -1;
        return col >= 0 ? m_FDM_View.text(0, col) : QString();
    };
    // The lines come in threes: caption, value, blank. The colour choice below depends on this, as
    // indexes 0, 3 and 6 are captions; a line added out of step would swap the colours.
    const QStringList lines = {LangText(QStringLiteral("编号：")), value("tablecode"), QString(),
                               LangText(QStringLiteral("名称：")), value("name"), QString(),
                               LangText(QStringLiteral("备注：")), value("remark")};
    QTextCursor cursor(m_RichEdit1->document());
    QTextCharFormat caption;
    caption.setForeground(palette().color(QPalette::WindowText));
    QTextCharFormat valueFormat;
    valueFormat.setForeground(QColor(DataColour::Emphasis));
    for (int i = 0; i < lines.size(); ++i) {
        // A new paragraph before every line but the first, so the box does not start with an empty
        // one.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines[i], i % 3 == 0 ? caption : valueFormat);
    }
    // Shows the box from the top, even after a long remark.
    m_RichEdit1->moveCursor(QTextCursor::Start);

    const int index = m_CB_Staff->currentIndex();
    if (index < 0)
        return;   // nothing chosen: the code keeps its text and visibility
    QrLinkParts parts;
    parts.srvUrl = Session().SrvUrl;
    parts.host = Session().SrvHost;
    parts.accountId = Session().AccountId;
    // The blank entry passes the check above and gives staff id 0.
    parts.staffId = m_CB_Staff->itemData(index).toInt();
    parts.pactId = PactId;
    parts.token = value("qrtoken");
    // Stored before it is tested, so an empty link also turns CopyLinkClick off.
    ViewLink = QrViewLink(parts);
    if (ViewLink.isEmpty()) {
        m_CodeView->hide();
        return;
    }
    // Undoes the hiding by an earlier contract that gave no link.
    m_CodeView->show();
    setCodeText(ViewLink);
}
