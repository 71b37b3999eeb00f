#include "forms/form_window.h"

#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/form_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace forms {

namespace {

QMutex g_openerMutex;
DocumentOpener g_opener;

// Enter on a focused push button presses it. The windows' buttons are no
// auto-defaults (so Enter in a field never presses one); such a button lets
// the key through to its window, where this filter takes it.
class EnterPressesFocusedButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isPlainEnter(event))
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!window || !button || !button->isVisible() || !window->isAncestorOf(button))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

// The nearest dialog `w` sits in.
const QDialog *dialogOf(const QWidget *w)
{
    for (w = w->parentWidget(); w; w = w->parentWidget())
        if (auto *d = qobject_cast<const QDialog *>(w))
            return d;
    return nullptr;
}

// A dialog makes its push buttons auto-defaults and, on show, the first of
// them its default button: Enter in a check box or a grid would then press
// it. A button the window made the default on purpose (setDefault) stays one.
void DropAutoDefaults(QDialog *dialog)
{
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (!b->isDefault() && dialogOf(b) == dialog)
            b->setAutoDefault(false);
}

// Runs `then` once, on the first exposure of a window: by then a window
// manager has framed it, and its frame is known.
class OnFirstExposure : public QObject {
public:
    OnFirstExposure(QWindow *window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // not while the window is being exposed
            QTimer::singleShot(0, watched, m_then);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void SetDocumentOpener(DocumentOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    g_opener = std::move(opener);
}

QWidget *OpenDocumentWindow(const QString &caption, const DocumentFactory &create)
{
    DocumentOpener opener;
    {
        QMutexLocker lock(&g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(caption, create) : nullptr;
}

QRect FitFrameInRoom(const QRect &frame, const QMargins &margins, const QSize &least, const QRect &room)
{
    const QSize leastFrame = least.grownBy(margins);
    QRect r(frame.topLeft(), frame.size().boundedTo(room.size()).expandedTo(leastFrame));
    if (r.right() > room.right())
        r.moveRight(room.right());
    if (r.bottom() > room.bottom())
        r.moveBottom(room.bottom());
    if (r.left() < room.left())
        r.moveLeft(room.left());
    if (r.top() < room.top())
        r.moveTop(room.top());
    return r;
}

FormWindow::FormWindow(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    installEventFilter(new EnterPressesFocusedButton(this));
}

EnterChain &FormWindow::enterChain()
{
    if (!m_chain)
        m_chain = new EnterChain(this);
    return *m_chain;
}

void FormWindow::chainOnEnter(std::initializer_list<QWidget *> fields)
{
    enterChain().add(fields);
}

void FormWindow::countBusy(WorkerOptions &options)
{
    ++m_busy;
    QPointer<FormWindow> self(this);
    options.onBusy = [self, inner = std::move(options.onBusy)](bool busy) {
        if (!busy && self)
            --self->m_busy;
        if (inner)
            inner(busy);
    };
}

QMdiSubWindow *FormWindow::host() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool FormWindow::isDocument() const
{
    return host() != nullptr;
}

void FormWindow::closeForm()
{
    if (QMdiSubWindow *h = host())
        h->close();
    else
        reject();
}

void FormWindow::reject()
{
    if (QMdiSubWindow *h = host()) {
        h->close();
        return;
    }
    QDialog::reject();
}

void FormWindow::runClose()
{
    if (m_closed)
        return;
    m_closed = true;
    FormClose();
    emit formClosed();
}

void FormWindow::showEvent(QShowEvent *event)
{
    // before the dialog picks its default button for this show
    DropAutoDefaults(this);
    const bool first = !m_shown;
    if (first) {
        m_shown = true;
        m_closed = false;
        // sized before the dialog centres itself on its owner: centred at
        // the size it shows at
        setMinimumSize(minimumSize().expandedTo(leastSize));
        if (sizeToMainOnShow && !isDocument())
            SizeFormToMain(this);
    }
    QDialog::showEvent(event);
    if (!first)
        return;
    if (fitScreenOnShow && !isDocument())
        fitToScreen();
    FormShow();
}

void FormWindow::fitToScreen(bool framed)
{
    const QScreen *s = screen();
    if (!s)
        return;
    QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (m.isNull()) {
        // not framed yet (or never: no window manager): a usual border and
        // title bar now, the real frame once it shows
        if (framed)
            return;
        m = QMargins(8, 32, 8, 8);
        if (windowHandle()) {
            const QPointer<FormWindow> self(this);
            new OnFirstExposure(windowHandle(), [self] {
                if (self)
                    self->fitToScreen(true);
            });
        }
    }
    // a window of a fixed (design) size gives way down to what its layout needs
    const bool fixed = minimumSize() == maximumSize();
    const QSize least = fixed ? minimumSizeHint().expandedTo(leastSize) : minimumSize();
    const QRect frame = geometry().marginsAdded(m);
    const QRect fitted = FitFrameInRoom(frame, m, least, s->availableGeometry());
    if (fitted == frame)
        return;
    const QRect client = fitted.marginsRemoved(m);
    if (fixed)
        setFixedSize(client.size());
    setGeometry(client);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    if (isDocument()) {
        // the host is closing us: no reject (it would close the host again)
        runClose();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void FormWindow::done(int r)
{
    runClose();
    QDialog::done(r);
}

} // namespace forms
