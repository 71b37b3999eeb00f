/*
 * Hides window contents behind opaque child widgets. The LockCurtain constructor puts one Cover on
 * each visible window or dialog. The cover watches its window to keep the same size and stay on
 * top, and the destructor deletes the covers again.
 */
#include "shell/lock_curtain.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Fills its window and follows its size.
class Cover : public QWidget {
public:
    explicit Cover(QWidget *window) : QWidget(window)
    {
        setObjectName(QString::fromLatin1(LockCurtain::CoverName));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        auto *text = new QLabel(QStringLiteral("系统已锁定"), this);
        text->setAlignment(Qt::AlignCenter);
        text->setForegroundRole(QPalette::PlaceholderText);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(text);
        window->installEventFilter(this);
        setGeometry(window->rect());
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
                raise(); // a child added later stays under the cover
        }
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

LockCurtain::LockCurtain()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        m_covers.append(new Cover(w));
    }
}

LockCurtain::~LockCurtain()
{
    // A window destroyed meanwhile has deleted its child cover; the QPointer is then null and the
    // delete does nothing.
    for (const QPointer<QWidget> &c : std::as_const(m_covers))
        delete c.data();
}
