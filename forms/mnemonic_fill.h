#pragma once
// The mnemonic of a record with a name: leaving the name, or leaving the
// mnemonic empty, fills an empty mnemonic with the name's pinyin code; a
// mnemonic the user typed stays.
class QLineEdit;

namespace forms {

// Watches both fields for as long as `name` lives.
void FillMnemonicOnLeave(QLineEdit *name, QLineEdit *mnemonic);

} // namespace forms
