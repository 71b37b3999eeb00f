/*
 * Builds the borderless window that the sign-in dialogs share: a painted picture on the left, a
 * column for the derived dialog's fields on the right. The constructor starts drawing the
 * background on a worker, and the picture's first paint collects the result, waiting if need be;
 * the size asked for and the size painted must match for that work to be used. With no title bar,
 * the window is moved through registered drag handles, whose mouse events pass through an event
 * filter into the same press and move helpers as the dialog's own. Enter and Escape are handled
 * centrally for keys the focused widget left unused.
 */
#include "login_frame.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "forms/form_style.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/os/shell_open.h"

#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <future>

namespace {

// The two ends of the background gradient, kBlue at the top left and kDeepBlue at the bottom
// right. The worker reads them too, so they must stay constant.
const QColor kDeepBlue(forms::colour::LoginDeepBlue);
const QColor kBlue(forms::colour::LoginBlue);

QPixmap smallEmblem()
{
    const int side = 56;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), 12, 12);
    // a sheet of paper with lines: a contract
    p.setBrush(QColor(forms::colour::LoginPaper));
    p.drawRect(QRectF(17, 12, 22, 30));
    p.setPen(QPen(kBlue, 2));
    // Gives four lines, at y = 19, 24, 29 and 34, all inside the sheet, which spans 12 to 42.
    for (int y = 19; y <= 35; y += 5)
        p.drawLine(QPointF(21, y), QPointF(35, y));
    return pm;
}

// Adds white at `alpha` (0..255) times `coverage` (0..1) over the pixel.
void lighten(QRgb &px, int alpha, double coverage)
{
    const int a = int(alpha * coverage + 0.5);
    if (a <= 0)
        return;
    // Moves a channel towards 255 by a/255 of the remaining distance, rounded, so it cannot
    // overflow. With a = 28, 0 becomes 28 and 255 stays 255.
    auto up = [a](int c) { return c + ((255 - c) * a + 127) / 255; };
    px = qRgb(up(qRed(px)), up(qGreen(px)), up(qBlue(px)));
}

// A ring of `radius` and two pixels' width round `centre`, antialiased.
void drawRing(QImage &img, QPointF centre, double radius, int alpha)
{
    // Coverage is full within half a pixel of the radius and fades to nothing 1.5 pixels away, so
    // these two circles bound every pixel that can change.
    const double outer = radius + 1.5;
    const double inner = std::max(0.0, radius - 1.5);
    // Rows are clipped to the image, because a ring may reach past its edges or have its centre
    // close to one.
    const int y0 = std::max(0, int(std::floor(centre.y() - outer)));
    const int y1 = std::min(img.height() - 1, int(std::ceil(centre.y() + outer)));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - centre.y();
        // Half the chord that the outer circle cuts from this row, squared. The row range was
        // rounded outwards, so the first or last row can miss the circle and is skipped.
        const double o2 = outer * outer - dy * dy;
        if (o2 <= 0)
            continue;
        const double xo = std::sqrt(o2);
        const double i2 = inner * inner - dy * dy;
        // Where the row passes above or below the inner circle there is no hole: xi is 0 and the
        // two spans meet at the centre.
        const double xi = i2 > 0 ? std::sqrt(i2) : 0.0;
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        int done = -1;      // the two spans meet at the top and bottom: no pixel twice
        auto span = [&](double from, double to) {
            // Starts after the last pixel already handled. With the centre at x = 100.5 and no
            // hole, the left span ends at 101; the right one would start at 100 but is pushed to
            // 102, so the middle is not lightened twice.
            const int a = std::max(done + 1, int(std::floor(from)));
            const int b = std::min(img.width() - 1, int(std::ceil(to)));
            done = std::max(done, b);
            for (int x = std::max(0, a); x <= b; ++x) {
                const double d = std::hypot(x + 0.5 - centre.x(), dy);
                const double coverage = std::clamp(1.5 - std::abs(d - radius), 0.0, 1.0);
                lighten(line[x], alpha, coverage);
            }
        };
        span(centre.x() - xo, centre.x() - xi);
        span(centre.x() + xi, centre.x() + xo);
    }
}

// One picture for every sign-in frame: the connection and sign-in dialogs
// show it at the same size, one after the other. It is drawn on a worker as
// soon as the first frame is built, while the GUI thread lays the frame out.
struct SharedBackground {
    // The size that `drawing` or `image` belongs to. It is set when the drawing starts, before any
    // picture exists.
    QSize size;
    std::shared_future<QImage> drawing; // valid while the worker's picture is not taken
    QImage image;
};

// There is no lock: the worker touches only its own promise and copy of the size, never this
// structure.
SharedBackground &background()
{
    static SharedBackground shared; // GUI thread only
    return shared;
}

// Asks for a picture of this size ahead of the first paint. A repeated call for the same size does
// nothing, so a second dialog reuses the picture that is ready or still being drawn.
void startBackground(const QSize &size)
{
    SharedBackground &b = background();
    if (b.size == size)
        return;
    // Once this function returns, the worker's task holds the promise, so a task that ends without
    // a result breaks it. Dropping the future for another size does not wait for the earlier
    // worker; that result is simply never read.
    auto promise = std::make_shared<std::promise<QImage>>();
    b.size = size;
    b.image = QImage();
    b.drawing = promise->get_future().share();
    // A worker that fails leaves a broken promise: the picture is then drawn here.
    concurrency::startWorker([promise, size] { promise->set_value(LoginPictureBackground(size)); },
                             QStringLiteral("login picture"));
}

// Returns the picture for `size`, from the worker if it was asked for that size, otherwise drawn
// here on the GUI thread. The reference is to shared storage, so a later call for another size
// replaces what it shows.
const QImage &sharedBackground(const QSize &size)
{
    SharedBackground &b = background();
    if (b.size == size && b.drawing.valid()) {
        try {
            // Blocks until the worker has finished. The future is cleared afterwards, so later
            // paints go straight to the stored image.
            b.image = b.drawing.get();
        } catch (const std::future_error &) {
            b.image = QImage();
        }
        b.drawing = {};
    }
    if (b.size != size || b.image.isNull()) {
        b.size = size;
        b.drawing = {};
        b.image = LoginPictureBackground(size);
    }
    return b.image;
}

} // namespace

// Runs on the worker or on the GUI thread, so it writes pixels directly and uses no widget or
// shared state. An empty size returns a null image before the division by `norm`, which would then
// be zero.
QImage LoginPictureBackground(const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    if (img.isNull())
        return img;
    // Linear from (0,0) to (w,h): t grows by w/(w²+h²) a pixel across, so
    // each channel steps by a constant along a line (16.16 fixed point).
    const double norm = double(w) * w + double(h) * h;
    const int from[3] = {kBlue.red(), kBlue.green(), kBlue.blue()};
    const int to[3] = {kDeepBlue.red(), kDeepBlue.green(), kDeepBlue.blue()};
    const double dt = w / norm;
    for (int y = 0; y < h; ++y) {
        // Position of the row's first pixel centre along the gradient. For 300 x 400, norm is
        // 250000: t starts at 350/250000 = 0.0014, grows by 0.0012 a pixel and ends near 0.9986 in
        // the last corner, so the colours stay between the two ends.
        const double t0 = (0.5 * w + (y + 0.5) * h) / norm;
        qint64 c[3];
        qint64 step[3];
        for (int k = 0; k < 3; ++k) {
            // The added 32768 is one half in 16.16, so the shift by 16 below rounds to the nearest
            // value instead of cutting off.
            c[k] = qint64((from[k] + (to[k] - from[k]) * t0) * 65536.0 + 32768.0);
            step[k] = qint64((to[k] - from[k]) * dt * 65536.0);
        }
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = qRgb(int(c[0] >> 16), int(c[1] >> 16), int(c[2] >> 16));
            c[0] += step[0];
            c[1] += step[1];
            c[2] += step[2];
        }
    }
    // soft rings for a little depth
    drawRing(img, QPointF(w * 0.85, h * 0.18), 150, 28);
    drawRing(img, QPointF(w * 0.1, h * 0.95), 180, 28);
    return img;
}

LoginSidePicture::LoginSidePicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
}

LoginSidePicture::~LoginSidePicture() = default;

// Only stores the text and schedules a repaint; an empty text leaves the line out.
void LoginSidePicture::setSubtitle(const QString &text)
{
    m_subtitle = text;
    update();
}

void LoginSidePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Must come first, as it covers the whole widget. It asks for the widget's real size, so a
    // size other than the one prepared in the constructor is drawn again during this paint.
    p.drawImage(0, 0, sharedBackground(size()));
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QColor(forms::colour::LoginPaper));
    QFont title = font();
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    const QString product = Session().ProductTitle.isEmpty() ? QStringLiteral("合同管理软件客户端") : Session().ProductTitle;
    // The title box ends 10 pixels below the middle and the subtitle starts at 16, so a title that
    // wraps inside its box does not touch the subtitle.
    p.drawText(QRect(24, height() / 2 - 70, width() - 48, 80), Qt::AlignCenter | Qt::TextWordWrap, product);
    if (!m_subtitle.isEmpty()) {
        QFont sub = font();
        sub.setPixelSize(15);
        p.setFont(sub);
        p.setPen(QColor::fromRgba(forms::colour::LoginSubtitle));
        p.drawText(QRect(24, height() / 2 + 16, width() - 48, 30), Qt::AlignCenter, m_subtitle);
    }
}

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the press never starts moving the window.
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts as a click only if the button is let go over the label, so dragging off it cancels.
    // The base handler runs after the signal, so a slot must not delete the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

QPushButton *MakeRedLinkButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(hint);
    // Without focus, a click leaves the cursor in the field being edited, and Enter in the
    // dialog's key handler cannot take this button for the focused one.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; padding: 2px; }"
                                    "QPushButton:hover { text-decoration: underline; }")
                         .arg(forms::css(forms::colour::RedLink)));
    return b;
}

// A standalone dialog ignores `owner` and becomes a top-level window without a parent.
LoginFrameDialog::LoginFrameDialog(QWidget *owner, bool standalone) : forms::FormWindow(standalone ? nullptr : owner)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    sizeToMainOnShow = false;
    leastSize = {};
    resize(kClientWidth, kClientHeight);
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(forms::colour::LoginPaper));
    setPalette(pal);

    auto *outer = new QHBoxLayout(this);
    // Leaves one pixel free on each side for the border drawn in paintEvent; child widgets would
    // otherwise cover it.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto *side = new LoginSidePicture(this);
    // One pixel less because the left margin already takes one. This width and the height passed
    // below must follow the layout, or the worker's picture is thrown away and drawn again while
    // painting.
    side->setFixedWidth(kPictureWidth - 1);
    // the picture's size once laid out: the frame less its one-pixel border
    startBackground(QSize(kPictureWidth - 1, kClientHeight - 2));
    m_Image1 = side;
    outer->addWidget(side);
    addDragHandle(side);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("GridPanel"));
    addDragHandle(right);
    auto *col = new QVBoxLayout(right);
    col->setContentsMargins(28, 30, 28, 14);
    col->setSpacing(10);
    m_Image2 = new QLabel(right);
    m_Image2->setObjectName(QStringLiteral("Image2"));
    m_Image2->setPixmap(smallEmblem());
    m_Image2->setAlignment(Qt::AlignCenter);
    addDragHandle(m_Image2);
    col->addWidget(m_Image2);

    // Left empty for the derived dialog to fill. The stretch after it keeps the fields at the top
    // and the links at the bottom.
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    col->addLayout(m_content);
    col->addStretch(1);

    m_LB_UseDoc = new ClickLabel(QStringLiteral("使用说明"), right);
    m_LB_UseDoc->setObjectName(QStringLiteral("LB_UseDoc"));
    m_LB_UseDoc->setToolTip(QStringLiteral("点击查看软件使用说明"));
    m_LB_UseDoc->setStyleSheet(QStringLiteral("color: %1;").arg(forms::css(forms::colour::LoginLink)));
    // Without a help file the link is hidden rather than left to open nothing.
    m_LB_UseDoc->setVisible(!HelpFilePath().isEmpty());
    connect(m_LB_UseDoc, &ClickLabel::clicked, this, [] { OpenHelpFile(); });

    // The text is fixed here, while the address opened is read from the session at the time of the
    // click.
    m_LB_OfficialURL = new ClickLabel(Session().OfficialUrl, right);
    m_LB_OfficialURL->setObjectName(QStringLiteral("LB_OfficialURL"));
    m_LB_OfficialURL->setToolTip(QStringLiteral("点击打开官方网站"));
    m_LB_OfficialURL->setStyleSheet(QStringLiteral("color: %1;").arg(forms::css(forms::colour::LoginLink)));
    // Only http and https addresses are opened, in the default browser.
    connect(m_LB_OfficialURL, &ClickLabel::clicked, this, [] { OpenWebAddress(Session().OfficialUrl); });

    auto *links = new QHBoxLayout;
    links->addWidget(m_LB_UseDoc);
    links->addStretch(1);
    links->addWidget(m_LB_OfficialURL);
    col->addLayout(links);
    outer->addWidget(right, 1);

    // The ownership caption sits over the bottom left of the picture.
    m_LB_Ownership = new ClickLabel(LangText(Session().OwnershipCaption), side);
    m_LB_Ownership->setObjectName(QStringLiteral("LB_Ownership"));
    m_LB_Ownership->setStyleSheet(
        QStringLiteral("color: %1;").arg(forms::css(forms::colour::LoginCaption, forms::colour::LoginCaptionAlpha)));
    m_LB_Ownership->adjustSize();
    connect(m_LB_Ownership, &ClickLabel::clicked, this, [] { ShowMsg(Session().OwnershipNotice); });

    // Comes after the fixed size is set, since the position is worked out from width and height.
    centreOnDesktop();
}

void LoginFrameDialog::resizeEvent(QResizeEvent *event)
{
    forms::FormWindow::resizeEvent(event);
    if (m_LB_Ownership && m_Image1) {
        m_LB_Ownership->adjustSize();
        // Keeps the caption 12 pixels from the left and 10 above the bottom: with a picture 400
        // high and a label 20 high, y is 370.
        m_LB_Ownership->move(12, m_Image1->height() - m_LB_Ownership->height() - 10);
    }
}

void LoginFrameDialog::paintEvent(QPaintEvent *event)
{
    forms::FormWindow::paintEvent(event);
    // A thin frame stands in for the window shadow of a borderless window.
    QPainter p(this);
    p.setPen(QColor(forms::colour::LoginFrame));
    // A one-pixel outline extends one past the rectangle's width and height, so without the
    // reduction its right and bottom edges would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LoginFrameDialog::centreOnDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out taskbars and the like, so the window is centred in the space
    // that is really free.
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

// Makes the window movable by `w`. Mouse presses with the left button are then taken by the filter
// and no longer reach `w`, so it does not suit widgets that need clicks.
void LoginFrameDialog::addDragHandle(QWidget *w)
{
    // Handles are children of the dialog and live as long as it does.
    m_dragHandles.insert(w);
    w->installEventFilter(this);
}

QLabel *LoginFrameDialog::fieldLabel(const QString &text)
{
    auto *l = new QLabel(text, this);
    addDragHandle(l);
    return l;
}

// Puts each label in column 0 and its field in column 1. Rows are counted from 0 on every call, so
// a second call on the same grid would lay its rows over the first.
void LoginFrameDialog::addFieldRows(QGridLayout *grid, const QList<QPair<QString, QWidget *>> &rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        QLabel *label = fieldLabel(rows[i].first);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        rows[i].second->setMinimumHeight(28);
        grid->addWidget(rows[i].second, i, 1);
        // Filtered but not registered as a drag handle: a derived eventFilter can see the field's
        // keys, while its mouse events pass on unchanged.
        rows[i].second->installEventFilter(this);
    }
}

bool LoginFrameDialog::dragPress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_dragging = true;
    // Remembers where in the window it was grabbed. With the window at (300, 200) and a press at
    // (340, 260) the offset is (40, 60); moving to (350, 275) puts the window at (310, 215).
    // Global positions are used because local ones shift as the window moves and differ between
    // handles.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    return true;
}

bool LoginFrameDialog::dragMove(QMouseEvent *event)
{
    // The button state is checked as well, so a drag whose release never arrived stops following
    // the mouse.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return false;
    move(event->globalPosition().toPoint() - m_dragOffset);
    return true;
}

bool LoginFrameDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only the pictures, the panel and the labels move the window; the fields
    // are filtered for their keys and must get their own mouse presses.
    if (m_dragHandles.contains(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (dragPress(static_cast<QMouseEvent *>(event)))
                return true;
            break;
        case QEvent::MouseMove:
            if (dragMove(static_cast<QMouseEvent *>(event)))
                return true;
            break;
        case QEvent::MouseButtonRelease:
            // The release ends the drag but is not swallowed, so the widget still receives it.
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return forms::FormWindow::eventFilter(watched, event);
}

// Sees only keys that the focused widget did not accept.
void LoginFrameDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a button presses that button; from a field that does not
        // take it (a check box) it presses the default button, if any.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()); focused && focused->isEnabled()) {
            focused->click();
            event->accept();
            return;
        }
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                b->click();
                // Stops at the first match, so one Enter presses one button at most.
                break;
            }
        // Accepted even when no button was found, so the base class never acts on Enter.
        event->accept();
        return;
    }
    // Swallowed so that the base class does not act on it; a dialog that wants Escape to do
    // something must handle it before this point.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    forms::FormWindow::keyPressEvent(event);
}

// Covers presses that land on the dialog itself or that a child ignored, such as on the border;
// those on drag handles were already taken by the filter.
void LoginFrameDialog::mousePressEvent(QMouseEvent *event)
{
    if (!dragPress(event))
        forms::FormWindow::mousePressEvent(event);
}

void LoginFrameDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragMove(event))
        forms::FormWindow::mouseMoveEvent(event);
}

void LoginFrameDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    forms::FormWindow::mouseReleaseEvent(event);
}
