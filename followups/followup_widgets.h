#pragma once
// Small widgets of the follow-up editors: the amount edit with the
// account's amount picture, and a plain-text box with a typing limit.
#include <QString>

class CurrencyEdit;
class LinkTextEdit;
class QWidget;

namespace followups {

// An amount edit; read-only ones take no focus.
CurrencyEdit *makeAmountEdit(QWidget *parent, bool readOnly);
// A text box of `rows` lines whose typing stops at `maxChars` characters;
// web addresses show as links; Tab leaves it.
LinkTextEdit *makeLimitedMemo(QWidget *parent, int maxChars, int rows);
// Its text as stored (plain text, the system's line breaks).
QString memoText(const LinkTextEdit *memo);

} // namespace followups
