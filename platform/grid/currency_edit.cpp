/*
 * An amount edit that keeps its value separately from the text it shows. Typing goes through
 * textChanged into m_value, while setValue() and changes of format or focus go the other way
 * through showValue(). m_showing tells the two directions apart, and m_typing picks plain digits
 * or the picture.
 */
#include "currency_edit.h"

#include <QFocusEvent>
#include <QTimer>
#include <QScopedValueRollback>
#include <QRegularExpressionValidator>

#include <algorithm>

CurrencyEdit::CurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_showing)
            return;
        // A lone minus or point is the start of a number and counts as no value yet. A parsed
        // amount is brought to m_places, so 12.5 is held as 12.50.
        const QString t = text.trimmed();
        std::optional<Decimal> v;
        if (!t.isEmpty() && t != QLatin1String("-") && t != QLatin1String("."))
            v = Decimal::parse(t);
        m_value = v ? std::optional<Decimal>(v->rescaled(m_places)) : std::nullopt;
        emit valueChanged();
    });
}

// Lowering the places changes the stored value itself, so raising them again does not bring the
// digits back. No valueChanged is sent.
void CurrencyEdit::setDecimalPlaces(int places)
{
    m_places = std::clamp(places, 0, 10);
    if (m_value)
        m_value = m_value->rescaled(m_places);
    updateValidator();
    showValue();
}

void CurrencyEdit::setDisplayFormat(const QString &picture)
{
    m_picture = NumberPicture(picture);
    showValue();
}

std::optional<Decimal> CurrencyEdit::value() const
{
    return m_value;
}

void CurrencyEdit::setValue(const std::optional<Decimal> &value)
{
    m_value = value ? std::optional<Decimal>(value->rescaled(m_places)) : std::nullopt;
    showValue();
    // Sent here because showValue() keeps the textChanged handler quiet.
    emit valueChanged();
}

void CurrencyEdit::focusInEvent(QFocusEvent *event)
{
    m_typing = true;
    showValue();
    QLineEdit::focusInEvent(event);
    // what is typed first replaces the amount ("0.00" would refuse a third
    // decimal); a click's own cursor placing comes after this, so wait for it
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
    else
        selectAll();
}

void CurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    m_typing = false;
    showValue();
    QLineEdit::focusOutEvent(event);
}

void CurrencyEdit::showValue()
{
    // Restores the flag on the early return too.
    const QScopedValueRollback<bool> showing(m_showing, true);
    if (!m_value) {
        setText(QString());
        return;
    }
    // an empty or literal picture would hide the amount: show it plainly
    if (m_typing || m_picture.isEmpty() || m_picture.isLiteral())
        setText(formatPlainNumber(*m_value, m_places));
    else
        setText(m_picture.format(*m_value));
}

void CurrencyEdit::updateValidator()
{
    // Two places allow up to two digits after an optional point; with none, no point is accepted.
    const QString frac = m_places > 0 ? QStringLiteral("(\\.\\d{0,%1})?").arg(m_places) : QString();
    const QRegularExpression re(QStringLiteral("-?\\d{0,15}") + frac);
    if (!m_validator) {
        m_validator = new QRegularExpressionValidator(re, this);
        setValidator(m_validator);
    } else {
        m_validator->setRegularExpression(re);
    }
}
