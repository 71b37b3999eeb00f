// Display formats and number pictures on their own: fuzzed pictures and
// patterns (Format's %d %u %x %n %m %f %e %g %s, FormatFloat, FormatDateTime,
// a memo's display format, the grid's number pictures) over fuzzed doubles
// taken as raw bits, so inf, nan, denormals and the far ends all come up.
// Three pictures are checked against the double's exact expansion written
// here without Qt: "0.000…" at any count of places, the plain fixed text of
// a grid cell, and Format's %d and %x.
#include "platform/grid/number_format.h"
#include "platform/report/report_format.h"

#include <QDateTime>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

constexpr int kMaxPlaces = 1100;

// |x| with exactly `places` fraction digits and no point, rounded half away
// from zero: the expansion of a double ends within 1074 places, so 1100
// places of to_chars are exact and the next digit alone decides.
std::string exactDigits(double x, int places)
{
    static char buf[1600];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, kMaxPlaces);
    if (r.ec != std::errc())
        std::abort();
    const std::string s(buf, r.ptr);
    const size_t dot = s.find('.');
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, size_t(places));
    if (s[dot + 1 + size_t(places)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    return digits;
}

// "intpart.frac" with a minus sign unless every digit is zero.
QString fixedText(double x, int places)
{
    const std::string d = exactDigits(x, places);
    QString out = QString::fromStdString(d.substr(0, d.size() - size_t(places)));
    if (places > 0)
        out += u'.' + QString::fromStdString(d.substr(d.size() - size_t(places)));
    const bool zero = d.find_first_not_of('0') == std::string::npos;
    return std::signbit(x) && !zero ? u'-' + out : out;
}

// Upper-case hex of trunc(|x|) from its bits: the 53-bit mantissa, then the
// binary zeros its exponent adds, read four bits at a time.
QString exactHex(double x)
{
    int exp = 0;
    const double m = std::frexp(std::trunc(std::fabs(x)), &exp);
    if (m == 0)
        return QStringLiteral("0");
    auto mant = quint64(std::ldexp(m, 53));
    int shift = exp - 53;
    for (; shift < 0; ++shift)
        mant >>= 1;
    std::string bits;
    for (int i = 63; i >= 0; --i)
        bits += (mant >> i) & 1 ? '1' : '0';
    bits.append(size_t(shift), '0');
    bits.erase(0, std::min(bits.find('1'), bits.size() - 1));
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    QString out;
    for (size_t i = 0; i < bits.size(); i += 4)
        out += QChar("0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)]);
    return std::signbit(x) ? u'-' + out : out;
}

void expectSame(const QString &got, const QString &want)
{
    if (got != want) {
        fprintf(stderr, "got  %s\nwant %s\n", qPrintable(got), qPrintable(want));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    FuzzedDataProvider in(data, size);
    const double x = std::bit_cast<double>(in.ConsumeIntegral<quint64>());
    const double y = std::bit_cast<double>(in.ConsumeIntegral<quint64>());
    const Decimal dec(in.ConsumeIntegral<qint64>(), in.ConsumeIntegralInRange(0, Decimal::kMaxScale));
    const int places = in.ConsumeIntegralInRange(0, kMaxPlaces - 1);
    const int plainPlaces = in.ConsumeIntegralInRange(-1, 40);
    const qint64 julianDay = in.ConsumeIntegral<qint64>();
    const int msecs = in.ConsumeIntegralInRange(0, 86399999);
    const QString pattern = QString::fromStdString(in.ConsumeRandomLengthString(512));
    const QString argText = QString::fromStdString(in.ConsumeRandomLengthString(64));

    // the fuzzed picture or pattern every way the report and the grid use it
    const NumberPicture picture(pattern);
    picture.format(x);
    picture.format(dec);
    picture.format(qint64(dec.units));
    picture.spreadsheetFormat();
    formatPlainNumber(x, plainPlaces);
    formatPlainNumber(dec, plainPlaces);
    report::formatFloat(pattern, x);
    const QDateTime when(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC);
    const QVariantList args = {x, y, argText, QVariant::fromValue(dec), qint64(dec.units), when, QVariant()};
    report::formatPercent(pattern, args);
    for (const QVariant &v : args) {
        report::formatPercent(pattern, {v});
        for (auto kind : {report::DisplayKind::Numeric, report::DisplayKind::DateTime, report::DisplayKind::Boolean,
                          report::DisplayKind::Text})
            report::applyDisplayFormat(kind, pattern, v);
    }
    if (when.isValid())
        report::formatDateTime(pattern, when);
    for (const char *p : {"%d", "%u", "%x", "%n", "%m", "%f", "%e", "%g", "%s", "%.30n", "%-300.64e"})
        report::formatPercent(QString::fromLatin1(p), {argText});

    if (!std::isfinite(x))
        return 0;
    // exact at any count of places: the grid's pictures and plain cells
    const QString zeros = places ? QStringLiteral("0.") + QString(places, u'0') : QStringLiteral("0");
    expectSame(NumberPicture(zeros).format(x), fixedText(x, places));
    expectSame(formatPlainNumber(x, places), fixedText(x, places));
    // Format's whole-number items
    const QString whole = QString::fromStdString(exactDigits(std::trunc(x), 0));
    expectSame(report::formatPercent(QStringLiteral("%d"), {x}), (x <= -1 ? QStringLiteral("-") : QString()) + whole);
    expectSame(report::formatPercent(QStringLiteral("%x"), {x}), std::fabs(x) < 1 ? QStringLiteral("0") : exactHex(x));
    return 0;
}
