#include "forms/enter_chain.h"
#include "listtools/lookup_edit.h"

#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace forms {

namespace {

bool readOnly(const QWidget *w)
{
    // a lookup is read-only by design: its popup picks, so it is a field
    if (qobject_cast<const LookupEdit *>(w))
        return false;
    // QLineEdit, the text edits and the spin and date boxes all name it so
    const QVariant v = w->property("readOnly");
    return v.isValid() && v.toBool();
}

// The chain field that holds `w`: a composite field (a lookup, a date box)
// receives Enter in its inner editor.
int indexOf(const std::vector<QWidget *> &fields, QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        auto it = std::find(fields.begin(), fields.end(), p);
        if (it != fields.end())
            return int(it - fields.begin());
        if (p->isWindow())
            break;
    }
    return -1;
}

} // namespace

bool takesEnterFocus(const QWidget *w)
{
    if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    if (readOnly(w))
        return false;
    const QWidget *proxy = w->focusProxy();
    return !(proxy && (!proxy->isEnabled() || readOnly(proxy)));
}

EnterChain::EnterChain(QObject *parent) : QObject(parent) {}

void EnterChain::add(std::initializer_list<QWidget *> fields)
{
    add(std::vector<QWidget *>(fields));
}

void EnterChain::add(const std::vector<QWidget *> &fields)
{
    for (QWidget *w : fields) {
        if (!w)
            continue;
        m_fields.push_back(w);
        w->installEventFilter(this);
        if (QWidget *proxy = w->focusProxy())
            proxy->installEventFilter(this);
        connect(w, &QObject::destroyed, this,
                [this, w] { m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), w), m_fields.end()); });
    }
}

QWidget *EnterChain::next(QWidget *from) const
{
    return m_override ? m_override(from) : nextInOrder(from);
}

QWidget *EnterChain::nextInOrder(QWidget *from) const
{
    const int at = indexOf(m_fields, from);
    if (at < 0)
        return nullptr;
    for (size_t i = size_t(at) + 1; i < m_fields.size(); ++i) {
        if (m_beforeTry)
            m_beforeTry(m_fields[i]);
        if (takesEnterFocus(m_fields[i]))
            return m_fields[i];
    }
    return m_tail ? m_tail() : nullptr;
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    return handle(watched, event);
}

bool isPlainEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool EnterChain::handle(QObject *watched, QEvent *event) const
{
    if (!isPlainEnter(event))
        return false;
    if (QWidget *w = next(qobject_cast<QWidget *>(watched))) {
        // a move by the keyboard, as Tab's: the style then shows where the
        // focus is (a button, that Enter presses it next)
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

} // namespace forms
