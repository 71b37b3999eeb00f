/*
 * Creates the amount edit and the limited memo that the follow-up forms place in their rows, and
 * turns a memo's content into the form that is saved. The memo polices its own length through a
 * textChanged handler, so its owner needs no check at save time.
 */
#include "followups/followup_widgets.h"

#include "core/grid_helpers.h"
#include "forms/link_text_view.h"
#include "forms/record_text.h"
#include "platform/grid/currency_edit.h"

#include <QFontMetrics>
#include <QTextCursor>

namespace followups {

CurrencyEdit *makeAmountEdit(QWidget *parent, bool readOnly)
{
    auto *e = new CurrencyEdit(parent);
    if (readOnly) {
        SetCurrencyEditFormat(NumberAmt, e);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    } else {
        e->setDecimalPlaces(GetDecimalPlaces(NumberAmt));
        e->setDisplayFormat(GetNumberDisplayFormat(NumberAmt));
    }
    return e;
}

LinkTextEdit *makeLimitedMemo(QWidget *parent, int maxChars, int rows)
{
    auto *m = new LinkTextEdit(parent);
    m->setAcceptRichText(false);
    // Enter is a line break here, so Tab is the key that leaves the box
    m->setTabChangesFocus(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setFixedHeight(QFontMetrics(m->font()).lineSpacing() * rows + 12);
    QObject::connect(m, &QTextEdit::textChanged, m, [m, maxChars] {
        const QString t = m->toPlainText();
        if (t.size() <= maxChars)
            return;
        // typing (or a paste) beyond the limit is cut off
        QTextCursor c = m->textCursor();
        const int at = c.position();
        // setPlainText would emit textChanged and run this handler again. The cut comes off the
        // end: with a limit of 500, one character typed at position 10 of a full box drops the old
        // last character and leaves the caret at 11.
        QSignalBlocker block(m);
        m->setPlainText(t.left(maxChars));
        c = m->textCursor();
        c.setPosition(std::min(at, maxChars));
        m->setTextCursor(c);
    });
    return m;
}

QString memoText(const LinkTextEdit *memo)
{
    return forms::storedText(memo->toPlainText());
}

} // namespace followups
