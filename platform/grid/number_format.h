#pragma once
// Number pictures as the layouts write them: "0" a digit always shown, "#" a
// digit shown only when significant, "," thousands separators, "." the
// decimal point, any other character copied as it stands ("%" does not
// scale). Up to three sections "positive;negative;zero". A picture without
// any digit placeholder ("合计") is shown as it stands, whatever the value.
#include "platform/data/decimal.h"

#include <QString>
#include <QStringView>

class NumberPicture {
public:
    NumberPicture() = default;
    explicit NumberPicture(const QString &picture);

    bool isEmpty() const { return m_picture.isEmpty(); }
    // True when the picture holds no digit placeholder: the text is fixed.
    bool isLiteral() const { return !m_picture.isEmpty() && !m_sections[0].hasDigits; }
    const QString &picture() const { return m_picture; }
    int maxDecimals() const { return m_sections[0].maxFrac; }

    QString format(const Decimal &value) const;
    QString format(double value) const;
    QString format(qint64 value) const { return format(Decimal(value, 0)); }

    // The same picture written for a spreadsheet cell format: literal
    // characters quoted so that "%" stays a literal. Empty for an empty or
    // literal picture.
    QString spreadsheetFormat() const;

private:
    struct Section {
        bool hasDigits = false;
        QString prefix;
        QString suffix;
        int minInt = 0;
        int minFrac = 0;
        int maxFrac = 0;
        bool grouping = false;
        QString literal;        // whole text when there is no placeholder
    };
    static Section parseSection(QStringView s);
    // digits: magnitude as plain decimal text with exactly `frac` fraction digits
    QString render(const Section &sec, QString digits, int frac, bool negativeSign) const;
    QString formatDigits(bool negative, bool isZero, const QString &digits, int frac) const;

    QString m_picture;
    Section m_sections[3];
    int m_sectionCount = 0;
};

// Fixed decimals without separators ("1234.50"); decimals < 0 gives the
// shortest text.
QString formatPlainNumber(const Decimal &value, int decimals);
QString formatPlainNumber(double value, int decimals);
