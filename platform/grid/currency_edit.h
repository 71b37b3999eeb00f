#pragma once
// A one-line amount edit: an exact value with fixed decimal places, shown
// through a number picture ("#,##0.00") while the edit is not being typed
// in, and as the plain number while it has the focus, selected so that
// typing replaces it.
#include "number_format.h"

#include <QLineEdit>
#include <optional>

class QRegularExpressionValidator;

class CurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    void setDecimalPlaces(int places);      // 0 to 10
    int decimalPlaces() const { return m_places; }
    void setDisplayFormat(const QString &picture);
    QString displayFormat() const { return m_picture.picture(); }

    // The value rounded to the decimal places; empty text reads as absent.
    std::optional<Decimal> value() const;
    void setValue(const std::optional<Decimal> &value);

signals:
    void valueChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    void updateValidator();

    std::optional<Decimal> m_value;
    int m_places = 2;
    NumberPicture m_picture;
    bool m_typing = false;
    bool m_showing = false;     // our own setText is not typing
    QRegularExpressionValidator *m_validator = nullptr;
};
