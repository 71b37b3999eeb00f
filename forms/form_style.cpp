/*
 * Gives widgets their look from the shared colours in two ways. Text roles change the palette and
 * font of the one widget, while strips, panels and dialogs get a style sheet whose selector is
 * their object name, so a name is made sure of first. The sheet of a flat dialog also reaches the
 * bar added to it and its push buttons; sheet and bar are tied only by the name FormBar.
 */
#include "forms/form_style.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace forms {

namespace {

// Style sheets are scoped to the widget's object name so that they never
// reach the children.
void ensureName(QWidget *w, const char *fallback)
{
    // A name already set is kept. The sheet is built from the name as it is now, so renaming the
    // widget later would leave the sheet without a match.
    if (w->objectName().isEmpty())
        w->setObjectName(QString::fromLatin1(fallback));
}

} // namespace

namespace {

// Starts from the widget's present palette and font and changes just what the role names. Roles
// therefore add up: a Link later set to Hint turns grey but stays bold and underlined and keeps
// its hand cursor.
void applyRole(QWidget *label, QPalette::ColorRole textRole, TextRole role)
{
    QPalette p = label->palette();
    QFont f = label->font();
    switch (role) {
    case TextRole::Hint:
        p.setColor(textRole, QColor(colour::Hint));
        break;
    case TextRole::UpdateLog:
        p.setColor(textRole, QColor(colour::UpdateLog));
        break;
    case TextRole::Caption:
        p.setColor(textRole, QColor(colour::Caption));
        f.setBold(true);
        f.setPixelSize(16);
        break;
    case TextRole::Link:
        p.setColor(textRole, QColor(colour::Link));
        f.setBold(true);
        f.setUnderline(true);
        label->setCursor(Qt::PointingHandCursor);
        break;
    case TextRole::Title:
        p.setColor(textRole, QColor(colour::Alert));
        f.setBold(true);
        f.setPixelSize(16);
        break;
    case TextRole::Action:
        p.setColor(textRole, QColor(colour::Action));
        break;
    case TextRole::Alert:
        p.setColor(textRole, QColor(colour::Alert));
        f.setBold(true);
        break;
    }
    label->setPalette(p);
    label->setFont(f);
}

} // namespace

void setTextRole(QLabel *label, TextRole role)
{
    if (label)
        applyRole(label, QPalette::WindowText, role);
}

void setButtonRole(QWidget *button, TextRole role)
{
    if (button)
        applyRole(button, QPalette::ButtonText, role);
}

QFont headingFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    // A font sized in pixels reports a point size of -1, hence the two ways: 9 points become 13.5,
    // while 15 pixels become 45 / 2 = 22 in whole numbers.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.5);
    else
        f.setPixelSize(f.pixelSize() * 3 / 2);
    return f;
}

void styleToolBar(QWidget *bar)
{
    ensureName(bar, "FormToolBar");
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);"
                                      " border-bottom: 1px solid %4; }")
                           .arg(bar->objectName(), css(colour::ToolBarTop), css(colour::ToolBarBottom),
                                css(colour::ToolBarLine)));
}

void styleHeadPanel(QWidget *panel)
{
    ensureName(panel, "FormHeadPanel");
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                             .arg(panel->objectName(), css(colour::PanelBack), css(colour::PanelLine)));
}

void styleFlatDialog(QWidget *dialog)
{
    ensureName(dialog, "FormDialog");
    // The focus border is one pixel thicker and its padding one pixel smaller (5 + 1 = 4 + 2), so
    // a button keeps its size when focused. The focus rule follows the hover rule so that its
    // border wins when both apply.
    dialog->setStyleSheet(
        QStringLiteral("#%1 { background: %2; }"
                       "QWidget#FormBar { background: %3; border-bottom: 1px solid %4; }"
                       "QPushButton { padding: 5px 16px; border: 1px solid %5; border-radius: 4px; background: %3; }"
                       "QPushButton:hover { background: %6; border-color: %7; }"
                       "QPushButton:focus { border: 2px solid %9; padding: 4px 15px; }"
                       "QPushButton:disabled { color: %8; }")
            .arg(dialog->objectName(), css(colour::WindowBack), css(colour::PanelBack), css(colour::PanelLine),
                 css(colour::ButtonLine), css(colour::ButtonHover), css(colour::ButtonHoverLine), css(colour::Disabled),
                 css(colour::ButtonFocusLine)));
}

// The bar goes to the end of the column as it stands, so call this before adding the dialog's
// other content.
QHBoxLayout *addFlatDialogBar(QWidget *dialog, QVBoxLayout *column)
{
    auto *bar = new QWidget(dialog);
    bar->setObjectName(QStringLiteral("FormBar"));   // styled by styleFlatDialog
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    column->addWidget(bar);
    return row;
}

void applyClientFont()
{
    QFont f = QApplication::font();
    // Read before the list is set, since family() then gives the first face of the list.
    const QString system = f.family();
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), system});
    QApplication::setFont(f);
}

} // namespace forms
