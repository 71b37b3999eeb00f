/*
 * A read-only edit keeps a picked key beside its display text and opens a popup panel that several
 * edits can share. Opening runs from dropDown through the popupInit signal, where the host
 * prepares the panel, to popupUnder, which records the anchor, places the window and moves the
 * focus inside. That anchor lets an edit tell its own popup from a neighbour's. The free functions
 * at the end read and write a widget's value by its runtime type, so callers need not know the
 * class.
 */
#include "lookup_edit.h"

#include "platform/data/decimal.h"
#include "platform/widgets/style_colours.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

QIcon DropDownArrowIcon()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(style::colour::LookupGlyph));
    const QPointF tri[3] = {QPointF(2, 4), QPointF(10, 4), QPointF(6, 9)};
    p.drawPolygon(tri, 3);
    return QIcon(pm);
}

// --- LookupEdit

LookupEdit::LookupEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("下拉选择"));
    QAction *drop = addAction(DropDownArrowIcon(), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("下拉选择"));
    connect(drop, &QAction::triggered, this, &LookupEdit::dropDown);
}

void LookupEdit::setTag(int tag)
{
    if (m_tag == tag)
        return;
    m_tag = tag;
    emit tagChanged(tag);
}

void LookupEdit::setPick(int id, const QString &text)
{
    // The text goes first, so a tagChanged handler already reads the new text. Picking the same id
    // with other text updates the text without a signal.
    setText(text);
    setTag(id);
}

void LookupEdit::setPopupPanel(LookupPanel *panel)
{
    m_panel = panel;
}

void LookupEdit::dropDown()
{
    if (!isEnabled())
        return;
    // Handlers connected directly finish before the next line, so a panel size they set is the one
    // popupUnder uses for placing the window.
    emit popupInit();
    if (m_panel)
        m_panel->popupUnder(this);
}

bool LookupEdit::isPopupOpen() const
{
    // A shared panel may be showing for another edit; the anchor decides.
    return m_panel && m_panel->isVisible() && m_panel->anchor() == this;
}

void LookupEdit::closePopup()
{
    if (isPopupOpen())
        m_panel->closePopup();
}

void LookupEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down opens the list too; with Ctrl or Shift the key stays with QLineEdit.
    if (event->key() == Qt::Key_Down && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        dropDown();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- LookupPanel

LookupPanel::LookupPanel(QWidget *host) : QFrame(host, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("LookupPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    resize(kDefaultWidth, kDefaultHeight);
    hide();
}

void LookupPanel::setFrame(QWidget *frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    if (frame) {
        if (frame->parentWidget() != this)
            frame->setParent(this);
        layout()->addWidget(frame);
        setFocusProxy(frame);
    }
}

void LookupPanel::popupUnder(QWidget *anchor)
{
    m_anchor = anchor;
    if (!anchor)
        return;
    QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Goes above the anchor when there is no room below and the panel fits there, else stays
        // below. With a screen bottom of 1079, a panel 260 high and an edit from y 876 to 900, 900
        // + 260 = 1160 is too low, so y becomes 876 - 260 = 616.
        if (pos.y() + height() > area.bottom() && anchor->mapToGlobal(QPoint(0, 0)).y() - height() >= area.top())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        if (pos.x() + width() > area.right())
            pos.setX(std::max(area.left(), area.right() - width()));
    }
    move(pos);
    show();
    raise();
    activateWindow();
    if (m_frame)
        m_frame->setFocus(Qt::PopupFocusReason);
}

void LookupPanel::closePopup()
{
    hide();
}

void LookupPanel::hideEvent(QHideEvent *event)
{
    // Emitting here rather than in closePopup also reports a click outside and a frame that hides
    // the panel itself.
    QFrame::hideEvent(event);
    emit closed();
}

// --- companion controls

void SetControlText(QWidget *control, const QString &text)
{
    if (!control)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        e->setText(text);
    } else if (auto *l = qobject_cast<QLabel *>(control)) {
        l->setText(text);
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(control)) {
        p->setPlainText(text);
    } else if (auto *t = qobject_cast<QTextEdit *>(control)) {
        t->setPlainText(text);
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(control)) {
        d->setValue(text.toDouble());
    } else if (auto *s = qobject_cast<QSpinBox *>(control)) {
        s->setValue(text.toInt());
    } else {
        control->setProperty("text", text);
    }
}

void SetControlNumber(QWidget *control, const QVariant &value)
{
    if (!control)
        return;
    QString text;
    double number = 0;
    if (value.isNull() || !value.isValid()) {
        text = QStringLiteral("0");
    } else if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        text = d.toPlainString();
        number = d.toDouble();
    } else {
        number = value.toDouble();
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3.
        text = QString::number(number, 'g', 15);
    }
    // Spin boxes are served before the text path, which would parse the string again: 2.5 for a
    // QSpinBox becomes 2 here, whereas "2.5".toInt() fails and gives 0.
    if (auto *d = qobject_cast<QDoubleSpinBox *>(control)) {
        d->setValue(number);
        return;
    }
    if (auto *s = qobject_cast<QSpinBox *>(control)) {
        s->setValue(int(number));
        return;
    }
    SetControlText(control, text);
}

QString ControlText(const QWidget *control)
{
    if (!control)
        return {};
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    if (auto *l = qobject_cast<const QLabel *>(control))
        return l->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(control))
        return p->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(control))
        return t->toPlainText();
    // This text includes the spin box's prefix and suffix.
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(control))
        return s->text();
    return control->property("text").toString();
}
