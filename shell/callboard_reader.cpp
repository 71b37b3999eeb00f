/*
 * Shows one notice for reading and adds one to its view count. FormShow starts two separate jobs:
 * LoadNotice fetches the record and fills the labels, CountReading updates the counter. Each sets
 * its flag, m_loading or m_counting, before the worker starts; onBusy(false) clears it and then
 * emits loadFinished or countFinished. CallboardId has to be set before the window is shown, since
 * both jobs build their condition from it.
 */
#include "shell/callboard_reader.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/widgets/wait_spinner.h"
#include "forms/form_style.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

TFrm_Clt_CallboardQuery1::TFrm_Clt_CallboardQuery1(QWidget *owner) : forms::FormWindow(owner)
{
    setWindowTitle(QStringLiteral("公告信息"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("NoticeHead"));
    top->setAttribute(Qt::WA_StyledBackground, true);
    forms::styleHeadPanel(top);
    auto *head = new QVBoxLayout(top);
    head->setContentsMargins(24, 18, 24, 10);
    head->setSpacing(10);
    m_LB_Title = new QLabel(top);
    m_LB_Title->setAlignment(Qt::AlignCenter);
    m_LB_Title->setWordWrap(true);
    // A title that contains markup is shown as typed.
    m_LB_Title->setTextFormat(Qt::PlainText);
    m_LB_Title->setFont(forms::headingFont(m_LB_Title->font()));
    head->addWidget(m_LB_Title);
    m_AID_Tree = new WaitSpinner(top);
    m_AID_Tree->setFixedSize(22, 22);
    m_AID_Tree->setColor(QColor(forms::colour::Spinner));
    m_AID_Tree->hide();
    head->addWidget(m_AID_Tree, 0, Qt::AlignHCenter);
    m_LB_Viewcnt = new QLabel(top);
    m_LB_Viewcnt->setAlignment(Qt::AlignCenter);
    m_LB_Viewcnt->setTextFormat(Qt::PlainText);
    forms::setTextRole(m_LB_Viewcnt, forms::TextRole::Hint);
    head->addWidget(m_LB_Viewcnt);
    root->addWidget(top);

    m_cxRichEdit1 = new LinkTextView(this);
    m_cxRichEdit1->setFrameShape(QFrame::NoFrame);
    m_cxRichEdit1->document()->setDocumentMargin(18);
    root->addWidget(m_cxRichEdit1, 1);

    // least size and the main window's size come from the base on the first show
    resize(forms::MinFormWidth, forms::MinFormHeight + 60);
    setMinimumSize(leastSize);
}

void TFrm_Clt_CallboardQuery1::FormClose()
{
    FDM_Master1.close();
}

void TFrm_Clt_CallboardQuery1::FormShow()
{
    // The two jobs use different clients, NHP_Master1 and NHP_Edit1, so neither shares a
    // connection object with the other.
    LoadNotice();
    CountReading();
}

QString TFrm_Clt_CallboardQuery1::InfoLine(MemTable &notice)
{
    // Without an open table and a current record there is nothing to describe, so the line stays
    // empty.
    if (!notice.isOpen() || notice.recNo() < 0)
        return QString();
    const QString gap(6, QLatin1Char(' '));
    QString when = forms::columnText(notice, QStringLiteral("opdate"));
    // The first 16 characters drop the seconds: "2024-05-06 07:08:09" is shown as "2024-05-06
    // 07:08". Text that is no date appears unchanged.
    if (const auto t = forms::canonicalDateTime(when))
        when = t->left(16);
    // Its size is counted in UTF-16 units, so a character outside the basic plane, such as many
    // emoji, counts as two.
    const QString content = forms::columnText(notice, QStringLiteral("content"));
    return LangText(QStringLiteral("发布人：")) + forms::columnText(notice, QStringLiteral("by_op")) + gap
        + LangText(QStringLiteral("发布时间：")) + when + gap + LangText(QStringLiteral("阅读："))
        + QString::number(notice.field(u"viewcnt").asInt64()) + gap + LangText(QStringLiteral("字符数："))
        + QString::number(content.size());
}

void TFrm_Clt_CallboardQuery1::LoadNotice()
{
    m_loading = true;
    // The worker gets its own copy of the client and does not reach into the window for it.
    HttpClient client = NHP_Master1;
    const QString condition = QStringLiteral("callboardid=") + SqlNumber(qint64(CallboardId));
    // Turns null when the window is destroyed, which lets onBusy notice that there is nobody left
    // to tell.
    QPointer<TFrm_Clt_CallboardQuery1> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // Cleared before the signal, so a slot that looks at the flag finds the load finished.
        self->m_loading = false;
        emit self->loadFinished();
    };
    // Has to come before RunWorker, which takes the options away by move.
    countBusy(options);
    RunWorker(this, std::move(options), [self, client, condition](WorkerContext &ctx) mutable {
        MemTable notice;
        SrvGetPackData(notice, client, 0, QStringLiteral("v_oa_callboard"), QStringLiteral("*"),
                       QStringLiteral("callboardid desc"), 1, condition);
        // Widgets belong to the window's thread, so the record is handed over and the labels are
        // filled inside sync. From the move on, notice is spent and the texts are read from
        // FDM_Master1.
        ctx.sync([&] {
            self->FDM_Master1 = std::move(notice);
            MemTable &t = self->FDM_Master1;
            self->m_LB_Title->setText(forms::columnText(t, QStringLiteral("title")));
            self->m_cxRichEdit1->setPlainContent(forms::columnText(t, QStringLiteral("content")));
            self->m_LB_Viewcnt->setText(InfoLine(t));
        });
    });
}

void TFrm_Clt_CallboardQuery1::CountReading()
{
    m_counting = true;
    HttpClient client = NHP_Edit1;
    const QString key = QStringLiteral("callboardid=") + SqlNumber(qint64(CallboardId));
    QPointer<TFrm_Clt_CallboardQuery1> self(this);
    WorkerOptions options;
    // Counting runs beside the reading: no wait box, the window stays usable and the focus is left
    // alone. Only the small spinner shows it.
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        if (busy) {
            ShowActivityIndicator(self->m_AID_Tree, true);
            return;
        }
        ShowActivityIndicator(self->m_AID_Tree, false);
        self->m_counting = false;
        emit self->countFinished();
    };
    // A reading is counted without touching the update columns; the reply
    // is not looked at.
    countBusy(options);
    RunWorker(this, std::move(options), [client, key](WorkerContext &) mutable {
        MemTable unused;
        // The database adds the one itself, so two people reading at once are both counted, which
        // writing back a number loaded earlier would not ensure.
        SrvUpdate1(0, unused, client, QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+1"), key,
                   QStringLiteral("callboardid=0"), key, QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"));
    });
}

void OpenCallboardReader(QWidget *owner, int callboardId)
{
    TFrm_Clt_CallboardQuery1 reader(owner);
    // Set before exec(), because FormShow already needs the number.
    reader.CallboardId = callboardId;
    reader.exec();
}
