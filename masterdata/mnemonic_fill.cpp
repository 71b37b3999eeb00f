/*
 * Fills one edit from another through FillMnemonic whenever the keyboard focus leaves either of
 * them.
 */
#include "masterdata/mnemonic_fill.h"

#include "masterdata/masterdata_ui.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace md {

namespace {

class MnemonicWatcher : public QObject {
public:
    // The name edit is the parent, so it destroys the watcher; the QPointers turn null when an
    // edit is deleted.
    MnemonicWatcher(QLineEdit *name, QLineEdit *mnemonic) : QObject(name), m_name(name), m_mnemonic(mnemonic) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && m_name && m_mnemonic)
            FillMnemonic(m_name, m_mnemonic);
        // Passed on unfiltered, so the edit still handles its own focus loss.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QLineEdit> m_name, m_mnemonic;
};

} // namespace

void FillMnemonicOnLeave(QLineEdit *name, QLineEdit *mnemonic)
{
    auto *watcher = new MnemonicWatcher(name, mnemonic);
    name->installEventFilter(watcher);
    mnemonic->installEventFilter(watcher);
}

} // namespace md
