#pragma once
// Enter in a field moves the focus on, the way the operators type a form
// without the mouse: to the next field of the chain that can take input
// (shown, enabled, not read-only; a lookup box is a field), skipping the
// others; after the last such field to the chain's tail (the first enabled
// save button), or, with no tail, Enter goes through to the field itself.
#include <QObject>

#include <functional>
#include <initializer_list>
#include <vector>

class QEvent;
class QWidget;

namespace forms {

// A key press of Enter or Return without modifiers (the keypad's counts).
bool isPlainEnter(const QEvent *event);

// Whether Enter may move the focus onto `w`: shown, enabled, accepting focus,
// and not read-only (the widget or its focus proxy). A lookup box counts
// although its text is read-only: its popup picks.
bool takesEnterFocus(const QWidget *w);

class EnterChain : public QObject {
    Q_OBJECT
public:
    explicit EnterChain(QObject *parent = nullptr);

    // The fields in Enter order; each one is watched (appended to the chain).
    void add(std::initializer_list<QWidget *> fields);
    void add(const std::vector<QWidget *> &fields);
    // Where Enter in the last usable field goes; null there lets Enter through.
    void setTail(std::function<QWidget *()> tail) { m_tail = std::move(tail); }
    // A window's own order in place of the chain's (null lets Enter through).
    void setOverride(std::function<QWidget *(QWidget *from)> next) { m_override = std::move(next); }
    // Runs before the chain's order tries a field: a window brings the
    // field's page forward there (a field on a page not shown takes no input).
    void setBeforeTry(std::function<void(QWidget *field)> before) { m_beforeTry = std::move(before); }

    // The widget Enter in `from` moves to, or null.
    QWidget *next(QWidget *from) const;
    // The chain's own order: the next usable field after `from`, else the tail.
    QWidget *nextInOrder(QWidget *from) const;
    const std::vector<QWidget *> &fields() const { return m_fields; }

    // Moves the focus on for an Enter key event on `watched`; true when it
    // did (the event is then consumed). For windows whose fields send their
    // keys to the window's own event filter.
    bool handle(QObject *watched, QEvent *event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QWidget *> m_fields;
    std::function<QWidget *()> m_tail;
    std::function<QWidget *(QWidget *)> m_override;
    std::function<void(QWidget *)> m_beforeTry;
};

} // namespace forms
