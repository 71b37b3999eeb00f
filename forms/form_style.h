#pragma once
// The one place of the windows' colours and fonts. Windows ask for a role
// (a tool bar, a head panel, a hint text) instead of writing colours into
// their own style sheets.
#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace forms {

// The least size of the list windows, readers and document windows.
inline constexpr int MinFormWidth = 835;
inline constexpr int MinFormHeight = 500;

namespace colour {
inline constexpr QRgb ToolBarTop = 0xfbfcfe;
inline constexpr QRgb ToolBarBottom = 0xe8edf5;
inline constexpr QRgb ToolBarLine = 0xc5cfdd;
inline constexpr QRgb PanelBack = 0xffffff;
inline constexpr QRgb PanelLine = 0xd5dce6;
inline constexpr QRgb WindowBack = 0xf4f7fb;
inline constexpr QRgb Hint = 0x808080;        // counts, information lines
inline constexpr QRgb UpdateLog = 0x800000;   // "… 最后更新于 …"
inline constexpr QRgb Caption = 0x1f3f66;     // a window's heading
inline constexpr QRgb Link = 0x008080;        // clickable labels ("点我进行配置")
inline constexpr QRgb Spinner = 0x2f6fbd;     // activity indicators
inline constexpr QRgb ButtonLine = 0xb9c9da;
inline constexpr QRgb ButtonHover = 0xe8f1fb;
inline constexpr QRgb ButtonHoverLine = 0x7fa6d0;
inline constexpr QRgb Disabled = 0x9aa6b2;
inline constexpr QRgb Alert = 0xff0000;       // statistics titles, the "统计" button
inline constexpr QRgb Action = 0x0000ff;      // "全勾" / "全清"
} // namespace colour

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

} // namespace forms
