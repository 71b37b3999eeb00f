#pragma once
// The one place of the windows' colours and fonts. Windows ask for a role
// (a tool bar, a head panel, a hint text) instead of writing colours into
// their own style sheets.
#include "platform/widgets/style_colours.h"

#include <QColor>
#include <QString>

class QFont;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace forms {

// The least size of the list windows, readers and document windows.
inline constexpr int MinFormWidth = 835;
inline constexpr int MinFormHeight = 500;

// The colours live one layer down, where the list tools reach them too.
namespace colour = style::colour;
using style::css;

enum class TextRole {
    Hint,       // grey
    UpdateLog,  // maroon
    Caption,    // dark blue, bold, larger
    Link,       // teal, bold, underlined
    Title,      // red, bold, 16 pixels (a statistic's title line)
    Action,     // blue (light buttons such as "全勾")
    Alert,      // red, bold (the button that runs a statistic)
};

// Colours (and for some roles the font) of a label by its role.
void setTextRole(QLabel *label, TextRole role);
// The same roles on a button's text.
void setButtonRole(QWidget *button, TextRole role);
// The font of a window's heading: bold, one and a half times the size.
QFont headingFont(const QFont &base);

// The program's font, set once at start: the face that holds the Chinese
// glyphs first, so Chinese and Latin text come from one face (one font
// engine per size, no fallback search) and every machine lays out alike;
// the system's family stays behind it for a machine without that face.
void applyClientFont();

// A tool bar strip: light gradient with a line below.
void styleToolBar(QWidget *bar);
// A white head panel with a line below (readers, dialogs' tops).
void styleHeadPanel(QWidget *panel);
// A dialog with a light background, a white bar (objectName "FormBar") and
// flat framed push buttons, as the reminder list shows.
void styleFlatDialog(QWidget *dialog);
// The white bar of such a dialog, added to the top of `column`: its row of
// controls (the bar is the row's parentWidget()).
QHBoxLayout *addFlatDialogBar(QWidget *dialog, QVBoxLayout *column);

} // namespace forms
