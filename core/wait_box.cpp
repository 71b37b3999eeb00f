/*
 * Builds the borderless wait box and provides the calls that show, hide and free it. ShowWaitBox
 * starts the spinner, sets the text, centres the box and paints it; HideWaitBox stops the spinner,
 * empties the text and hides the box without freeing it, so a reused box needs its text at each
 * show. The globals Frm_WaitLoading1 and DialogWaitBox can each point to a box, and the destructor
 * clears whichever one names the box that dies.
 */
#include "wait_box.h"

#include "globals.h"
#include "platform/widgets/style_colours.h"
#include "platform/widgets/wait_spinner.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace {
const QColor kBoxColour(style::colour::WaitBoxBack);
}

TFrm_WaitLoading1::TFrm_WaitLoading1(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Frm_WaitLoading1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowOpacity(234.0 / 255.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBoxColour);
    pal.setColor(QPalette::WindowText, QColor(style::colour::WaitBoxText));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The stretches add up to 100 over a width of 450: the spinner's column gets about 112 pixels,
    // and the label, spanning the other three columns (75 parts), about 338.
    grid->setColumnStretch(0, 25);
    grid->setColumnStretch(1, 28);
    grid->setColumnStretch(2, 28);
    grid->setColumnStretch(3, 19);
    grid->setRowStretch(0, 100);

    ActivityIndicator1 = new WaitSpinner(this);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->setColor(QColor(style::colour::WaitBoxText));
    ActivityIndicator1->setFixedSize(64, 64);
    grid->addWidget(ActivityIndicator1, 0, 0, Qt::AlignCenter);

    LB_Content = new QLabel(QStringLiteral("正在加载数据，请稍候......"), this);
    LB_Content->setObjectName(QStringLiteral("LB_Content"));
    LB_Content->setWordWrap(true);
    LB_Content->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LB_Content->setAutoFillBackground(true);
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(16);
    f.setBold(true);
    LB_Content->setFont(f);
    LB_Content->setPalette(pal);
    // Ignoring the label's own width hint keeps a long text from widening its columns; it wraps
    // inside its share instead.
    LB_Content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    LB_Content->setContentsMargins(0, 0, 12, 0); // long texts keep off the edge
    grid->addWidget(LB_Content, 0, 1, 1, 3);

    Timer_Run = new QTimer(this);
    Timer_Run->setObjectName(QStringLiteral("Timer_Run"));

    // Presses on the children are swallowed as well, so the box never moves
    // or takes the focus from the window that waits.
    ActivityIndicator1->installEventFilter(this);
    LB_Content->installEventFilter(this);

    ActivityIndicator1->start();
}

TFrm_WaitLoading1::~TFrm_WaitLoading1()
{
    // A box deleted by its parent widget passes here too, so a HideDialogWaitBox that follows
    // finds null and does not delete it again.
    if (Frm_WaitLoading1 == this)
        Frm_WaitLoading1 = nullptr;
    if (DialogWaitBox == this)
        DialogWaitBox = nullptr;
}

void TFrm_WaitLoading1::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TFrm_WaitLoading1::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TFrm_WaitLoading1::closeEvent(QCloseEvent *event)
{
    // Closing only hides the box: its owner frees it (start-up, the worker
    // road or HideDialogWaitBox), and a second free would crash.
    event->accept();
}

bool TFrm_WaitLoading1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt delivers the second press of a double click as this event and not as a press, so it needs
    // its own case.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void StartWaitAnimation(TFrm_WaitLoading1 *box)
{
    if (box)
        box->ActivityIndicator1->start();
}

void StopWaitAnimation(TFrm_WaitLoading1 *box)
{
    if (!box)
        return;
    box->LB_Content->clear();
    box->ActivityIndicator1->stop();
}

void ShowWaitBox(TFrm_WaitLoading1 *box, const QString &text)
{
    // Null is accepted as "no box": the worker code passes it when its options ask for none.
    if (!box)
        return;
    StartWaitAnimation(box);
    box->LB_Content->setText(text);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out task bars. For an area of 1920 by 1040 at the origin, the
        // 450 by 180 box lands at (735, 430).
        QRect r = box->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        box->move(r.topLeft());
    }
    // A box already up for another window comes to the front again.
    if (box->isVisible())
        box->raise();
    else
        box->show();
    // Paints now instead of waiting for the event loop, which a caller that goes straight on to
    // blocking work would not reach in time.
    box->repaint();
}

void HideWaitBox(TFrm_WaitLoading1 *box)
{
    if (!box)
        return;
    StopWaitAnimation(box);
    box->hide();
}

TFrm_WaitLoading1 *ShowDialogWaitBox(QWidget *dialog, const QString &text)
{
    // DialogWaitBox holds one pointer, so an earlier private box is freed first; otherwise it
    // would stay on screen with nothing left to hide it by.
    HideDialogWaitBox();
    DialogWaitBox = new TFrm_WaitLoading1(dialog);
    ShowWaitBox(DialogWaitBox, text);
    return DialogWaitBox;
}

void HideDialogWaitBox()
{
    if (TFrm_WaitLoading1 *box = DialogWaitBox) {
        // Cleared before the delete, so the global never names a box that is being destroyed. A
        // second call finds null and does nothing.
        DialogWaitBox = nullptr;
        HideWaitBox(box);
        delete box;
    }
}
