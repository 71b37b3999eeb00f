#pragma once
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

// An exact decimal: units scaled by 10^scale. Currency columns use scale 4,
// BCD columns the scale of their column. Never goes through double.
struct Decimal {
    qint64 units = 0;
    int scale = 0; // 0..18

    static constexpr int kMaxScale = 18;
    // 10^n for n in 0..18.
    static constexpr qint64 kPow10[19] = {1LL,
                                          10LL,
                                          100LL,
                                          1000LL,
                                          10000LL,
                                          100000LL,
                                          1000000LL,
                                          10000000LL,
                                          100000000LL,
                                          1000000000LL,
                                          10000000000LL,
                                          100000000000LL,
                                          1000000000000LL,
                                          10000000000000LL,
                                          100000000000000LL,
                                          1000000000000000LL,
                                          10000000000000000LL,
                                          100000000000000000LL,
                                          1000000000000000000LL};

    Decimal() = default;
    Decimal(qint64 u, int s) : units(u), scale(s) {}
    static Decimal fromInt(qint64 v) { return Decimal(v, 0); }

    // Parses "-123.4500", "1e3", "  12 " (C locale). Rounds half away from zero
    // when more fractional digits than maxScale are given. nullopt on bad text
    // or overflow.
    static std::optional<Decimal> parse(QStringView text, int maxScale = kMaxScale);
    static std::optional<Decimal> parse(const char *text, size_t len, int maxScale = kMaxScale);
    // From a double, rounded half away from zero to the given scale.
    static Decimal fromDouble(double v, int scale);

    // Same value at another scale (rounded half away from zero when narrowing).
    Decimal rescaled(int newScale) const;
    double toDouble() const;
    // Whole units, truncated towards zero.
    qint64 toInt() const;
    // C-locale text with exactly `scale` fraction digits ("-12.3400").
    QString toString() const;
    // Shortest C-locale text: trailing fraction zeros dropped ("-12.34", "5").
    QString toPlainString() const;

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator-() const { return Decimal(-units, scale); }
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    bool operator==(const Decimal &o) const;
    std::strong_ordering operator<=>(const Decimal &o) const;
    bool isZero() const { return units == 0; }
};
Q_DECLARE_METATYPE(Decimal)
