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

TFrm_Clt_CallboardQuery1::TFrm_Clt_CallboardQuery1(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("公告信息"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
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
    LB_Title = new QLabel(top);
    LB_Title->setAlignment(Qt::AlignCenter);
    LB_Title->setWordWrap(true);
    LB_Title->setTextFormat(Qt::PlainText);
    LB_Title->setFont(forms::headingFont(LB_Title->font()));
    head->addWidget(LB_Title);
    AID_Tree = new WaitSpinner(top);
    AID_Tree->setFixedSize(22, 22);
    AID_Tree->setColor(QColor(forms::colour::Spinner));
    AID_Tree->hide();
    head->addWidget(AID_Tree, 0, Qt::AlignHCenter);
    LB_Viewcnt = new QLabel(top);
    LB_Viewcnt->setAlignment(Qt::AlignCenter);
    LB_Viewcnt->setTextFormat(Qt::PlainText);
    forms::setTextRole(LB_Viewcnt, forms::TextRole::Hint);
    head->addWidget(LB_Viewcnt);
    root->addWidget(top);

    cxRichEdit1 = new LinkTextView(this);
    cxRichEdit1->setFrameShape(QFrame::NoFrame);
    cxRichEdit1->document()->setDocumentMargin(18);
    root->addWidget(cxRichEdit1, 1);

    resize(forms::MinFormWidth, forms::MinFormHeight + 60);
    setMinimumSize(forms::MinFormWidth, forms::MinFormHeight);
}

void TFrm_Clt_CallboardQuery1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_CallboardQuery1::done(int r)
{
    FDM_Master1.close();
    QDialog::done(r);
}

void TFrm_Clt_CallboardQuery1::FormShow()
{
    SizeFormToMain(this);
    LoadNotice();
    CountReading();
}

QString TFrm_Clt_CallboardQuery1::InfoLine(MemTable &notice)
{
    if (!notice.isOpen() || notice.recNo() < 0)
        return QString();
    const QString gap(6, QLatin1Char(' '));
    QString when = forms::columnText(notice, QStringLiteral("opdate"));
    if (const auto t = forms::canonicalDateTime(when))
        when = t->left(16);
    const QString content = forms::columnText(notice, QStringLiteral("content"));
    return LangText(QStringLiteral("发布人：")) + forms::columnText(notice, QStringLiteral("by_op")) + gap
        + LangText(QStringLiteral("发布时间：")) + when + gap + LangText(QStringLiteral("阅读："))
        + QString::number(notice.field(u"viewcnt").asInt64()) + gap + LangText(QStringLiteral("字符数："))
        + QString::number(content.size());
}

void TFrm_Clt_CallboardQuery1::LoadNotice()
{
    m_loading = true;
    HttpClient client = NHP_Master1;
    const QString condition = QStringLiteral("callboardid=") + SqlNumber(qint64(CallboardId));
    QPointer<TFrm_Clt_CallboardQuery1> self(this);
    WorkerOptions options;
    options.waitText = Session().WaitLoadingText;
    options.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        self->m_loading = false;
        emit self->loadFinished();
    };
    RunWorker(this, std::move(options), [self, client, condition](WorkerContext &ctx) mutable {
        MemTable notice;
        SrvGetPackData(notice, client, 0, QStringLiteral("v_oa_callboard"), QStringLiteral("*"),
                       QStringLiteral("callboardid desc"), 1, condition);
        ctx.sync([&] {
            self->FDM_Master1 = std::move(notice);
            MemTable &t = self->FDM_Master1;
            self->LB_Title->setText(forms::columnText(t, QStringLiteral("title")));
            self->cxRichEdit1->setPlainContent(forms::columnText(t, QStringLiteral("content")));
            self->LB_Viewcnt->setText(InfoLine(t));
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
    options.box = WaitBoxKind::None;
    options.disableWindow = false;
    options.focusWindowAfter = false;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        if (busy) {
            ShowActivityIndicator(self->AID_Tree, true);
            return;
        }
        ShowActivityIndicator(self->AID_Tree, false);
        self->m_counting = false;
        emit self->countFinished();
    };
    // A reading is counted without touching the update columns; the reply
    // is not looked at.
    RunWorker(this, std::move(options), [client, key](WorkerContext &) mutable {
        MemTable unused;
        SrvUpdate1(0, unused, client, QStringLiteral("oa_callboard"), QStringLiteral("viewcnt=viewcnt+1"), key,
                   QStringLiteral("callboardid=0"), key, QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"));
    });
}

void OpenCallboardReader(QWidget *owner, int callboardId)
{
    TFrm_Clt_CallboardQuery1 reader(owner);
    reader.CallboardId = callboardId;
    reader.exec();
}
