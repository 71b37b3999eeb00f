#pragma once
// The one place of the windows' colours. Widgets of every layer build their
// style text from these constants (forms/form_style adds the text roles and
// fonts on top), so no colour is written into a style sheet by hand.
#include <QColor>
#include <QString>

namespace style {

namespace colour {
inline constexpr QRgb ToolBarTop = 0xfbfcfe;
inline constexpr QRgb ToolBarBottom = 0xe8edf5;
inline constexpr QRgb ToolBarLine = 0xc5cfdd;
inline constexpr QRgb PanelBack = 0xffffff;   // white panels and dialogs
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
inline constexpr QRgb ButtonFocusLine = 0x2f6fbd; // the button that Enter presses
inline constexpr QRgb Disabled = 0x9aa6b2;
inline constexpr QRgb Alert = 0xff0000;       // statistics titles, the "统计" button, new version lines
inline constexpr QRgb Action = 0x0000ff;      // "全勾" / "全清"
inline constexpr QRgb DisabledText = 0xa0a0a0; // a coloured button's text while it cannot be used
inline constexpr QRgb Success = 0x008000;     // progress lines, the column set-up's tool buttons
inline constexpr QRgb WebLink = 0x0000ff;     // contact and web addresses in dialogs
inline constexpr QRgb RedLink = 0xdc0000;     // flat red link buttons ("重置密码为空")
inline constexpr QRgb SettingsHint = 0x6e7682; // the settings table's how-to line
inline constexpr QRgb PickedRow = 0x00ffff;    // aqua: ticked and focused rows of check lists

// The sign-in window.
inline constexpr QRgb LoginBlue = 0x4e7cb5;     // the picture's top left, the emblem
inline constexpr QRgb LoginDeepBlue = 0x214884; // the picture's bottom right
inline constexpr QRgb LoginLink = LoginDeepBlue; // "使用说明", the web address
inline constexpr QRgb LoginVersion = 0xffffff; // over the picture
inline constexpr QRgb LoginCaption = 0xffffff; // the ownership caption over the picture,
inline constexpr int LoginCaptionAlpha = 200;  // a little see-through

// The sign-in window's picture and emblem, and its frame.
inline constexpr QRgb LoginPaper = 0xffffff; // the emblem's sheet, the title, the panel
inline constexpr QRgb LoginSubtitle = qRgba(0xff, 0xff, 0xff, 210);
inline constexpr QRgb LoginFrame = 0xa0aab9; // stands in for the borderless window's shadow

// The wait box: text and spinner over the sign-in blue.
inline constexpr QRgb WaitBoxBack = LoginBlue;
inline constexpr QRgb WaitBoxText = 0xffffff;

// Spinners of the lists and the settings tree, of the start page.
inline constexpr QRgb ListSpinner = 0x2d7dd2;
inline constexpr QRgb WelcomeSpinner = 0x2f78d8;
inline constexpr QRgb WelcomeBack = 0xeef3f8; // the start page before it has loaded
inline constexpr QRgb EmptyStartPage = 0xf7f9fb;
// The drop-down glyph of a lookup field.
inline constexpr QRgb LookupGlyph = 0x505050;
// The settings table's fixed cells.
inline constexpr QRgb SettingsFixedBack = 0xf3f5f8;
inline constexpr QRgb SettingsFixedText = 0x505763;

// The about box.
inline constexpr QRgb AboutPictureTop = 0x1f5f99;
inline constexpr QRgb AboutPictureBottom = 0x3a8ef0;
inline constexpr QRgb AboutGlow = qRgba(0xff, 0xff, 0xff, 22);
inline constexpr QRgb AboutTile = qRgba(0xff, 0xff, 0xff, 235);
inline constexpr QRgb AboutTitle = 0xffffff;
inline constexpr QRgb AboutSubtitle = 0xdceaf8;
inline constexpr QRgb AboutCaption = 0x5b6b7c; // "版本：", "联系电话：" …
inline constexpr QRgb AboutOwnership = 0x30455c;
inline constexpr QRgb AboutWebLink = 0x1f63c6;

// The update dialog.
inline constexpr QRgb UpdateTopLine = 0xd9dee5;

// The main window's frame: the ribbon, the document tabs, the status bar.
inline constexpr QRgb MainBack = 0xe9eef4;
inline constexpr QRgb MdiBack = 0xeef2f6;
inline constexpr QRgb MainBand = 0x1f5f99;      // the blue bands: ribbon head, status bar
inline constexpr QRgb MainBandText = 0xeef4fa;  // status bar text
inline constexpr QRgb MainBandLine = 0x3a78b0;  // between the status bar's fields
inline constexpr QRgb Highlight = 0xdceaf7;     // a hovered ribbon button, the chosen menu item
inline constexpr QRgb HighlightText = 0x123a60;
inline constexpr QRgb MenuLine = 0x9fb6cc;
inline constexpr QRgb MenuSeparator = 0xd7e0ea;
inline constexpr QRgb RibbonBack = 0xf3f6fa;    // the pages and the chosen ribbon tab
inline constexpr QRgb RibbonAppButton = 0x17497a;
inline constexpr QRgb RibbonAppButtonHover = 0x246fb3;
inline constexpr QRgb RibbonAppButtonText = 0xffffff;
inline constexpr QRgb RibbonTabText = 0xe8f0f8;
inline constexpr QRgb RibbonTabHover = 0x2c74b5;
inline constexpr QRgb RibbonTabChosenText = 0x1f3c5a;
inline constexpr QRgb RibbonPagesLine = 0xc5d1de;
inline constexpr QRgb RibbonSeparator = 0xd3dce6;
inline constexpr QRgb RibbonGroupTitle = 0x6a7d90;
inline constexpr QRgb RibbonButtonText = 0x1e2b38;
inline constexpr QRgb RibbonButtonHoverLine = 0xa9c7e4;
inline constexpr QRgb RibbonButtonPressed = 0xc3dbf1;
inline constexpr QRgb RibbonButtonPressedLine = 0x7fabd6;
inline constexpr QRgb RibbonButtonDisabled = 0x9aa7b4;
inline constexpr QRgb DocumentTabsBack = 0xe7edf3;
inline constexpr QRgb DocumentTab = 0xdde5ee;
inline constexpr QRgb DocumentTabText = 0x2b3a4a;
inline constexpr QRgb DocumentTabLine = 0xc2cfdc;
inline constexpr QRgb DocumentTabHover = 0xeaf1f8;
inline constexpr QRgb DocumentTabChosenText = 0x164f86; // on PanelBack
inline constexpr QRgb DocumentTabCloseHover = 0xe35d5d;
} // namespace colour

// A colour as style-sheet text.
inline QString css(QRgb c)
{
    return QColor(c).name();
}

// A colour with its opacity (0..255) as style-sheet text.
inline QString css(QRgb c, int alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(alpha);
}

} // namespace style
