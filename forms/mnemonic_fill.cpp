/*
 * Fills an empty mnemonic field from the name when either field loses the focus, through one event
 * filter installed on both fields and owned by the name.
 */
#include "forms/mnemonic_fill.h"

#include "core/text_utils.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace forms {

namespace {

class MnemonicWatcher : public QObject {
public:
    MnemonicWatcher(QLineEdit *name, QLineEdit *mnemonic) : QObject(name), m_name(name), m_mnemonic(mnemonic) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && m_name && m_mnemonic && m_mnemonic->text().isEmpty()
            && !m_name->text().isEmpty())
            m_mnemonic->setText(PinyinCode(m_name->text()));
        return QObject::eventFilter(watched, event);
    }

private:
    // QPointer turns null when its field is destroyed, so a focus event arriving after that fills
    // nothing.
    QPointer<QLineEdit> m_name, m_mnemonic;
};

} // namespace

void FillMnemonicOnLeave(QLineEdit *name, QLineEdit *mnemonic)
{
    auto *watcher = new MnemonicWatcher(name, mnemonic);
    name->installEventFilter(watcher);
    mnemonic->installEventFilter(watcher);
}

} // namespace forms
