/*
 * Converts Gregorian dates to weekday and lunar texts. LunarFromSolar compares the day's number in
 * its year with that of the lunar new year, then walks month by month forwards through the same
 * year's table entry or backwards through the previous year's. LunarDateText turns the result into
 * words with the name arrays, and gives an empty text when there is no result.
 */
#include "shell/lunar_calendar.h"

namespace {

const char16_t *const kWeekdays[] = {u"星期天", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
const char16_t *const kMonths[] = {u"正", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t *const kDays[] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
const char16_t *const kStems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const kBranches[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳", u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const kAnimals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇", u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};

const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

quint32 entryOf(int year) { return LunarYearTable[size_t(year - LunarTableFirstYear)]; }
int leapMonthOf(quint32 e) { return int((e >> 20) & 0xF); }
int slotLength(quint32 e, int slot) { return (e >> (20 - slot)) & 1 ? 30 : 29; }

QString str(const char16_t *s) { return QString::fromUtf16(s); }

} // namespace

QString WeekdayText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return str(kWeekdays[date.dayOfWeek() % 7]); // Qt: Monday 1 .. Sunday 7
}

bool LunarFromSolar(int year, int month, int day, LunarDate *out)
{
    if (!QDate::isValid(year, month, day))
        return false;
    if (year < LunarTableFirstYear || year >= LunarTableFirstYear + LunarTableYears)
        return false;
    quint32 e = entryOf(year);
    const int sfDay = int(e & 0x1F);
    const int sfMonth = int((e >> 5) & 0x3);
    // The new year as a day number counted from 0 on 1 January: 19 February gives 19 + 30 = 49,
    // that is 31 days of January plus 18.
    const int s = sfMonth == 1 ? sfDay - 1 : sfDay + 30;
    // Dividing by 4 is enough within 1901 to 2099, as 2000 was a leap year.
    int n = day - 1 + kDaysBefore[month - 1] + ((year % 4 == 0 && month > 2) ? 1 : 0);

    LunarDate r;
    if (n >= s) {
        n -= s;
        int slot = 1, m = 1;
        bool leap = false;
        int len = slotLength(e, slot);
        const int leapMonth = leapMonthOf(e);
        while (len <= n) {
            n -= len;
            ++slot;
            if (slot > 13)
                return false; // corrupt entry
            // The leap month follows the month whose number it shares. With leapMonth 4, slots 4,
            // 5 and 6 become month 4, leap month 4 and month 5.
            if (m == leapMonth) {
                leap = !leap;
                if (!leap)
                    ++m;
            } else {
                ++m;
            }
            len = slotLength(e, slot);
        }
        r = {n + 1, m, year, leap};
    } else {
        if (year == LunarTableFirstYear)
            return false; // before the first Spring Festival of the table
        // Days left until the new year, at least 1; a value of 1 gives the last day of month 12.
        int rest = s - n;
        e = entryOf(year - 1);
        const int leapMonth = leapMonthOf(e);
        int m = 12;
        int slot = leapMonth ? 13 : 12;
        bool leap = false;
        int len = slotLength(e, slot);
        while (len < rest) {
            rest -= len;
            --slot;
            if (slot < 1)
                return false;
            // Mirrors the forward walk: from month 5 it steps to leap month 4, then to month 4
            // itself without lowering the number again.
            if (!leap)
                --m;
            if (m == leapMonth)
                leap = !leap;
            len = slotLength(e, slot);
        }
        r = {len - rest + 1, m, year - 1, leap};
    }
    if (out)
        *out = r;
    return true;
}

QString LunarDateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    LunarDate ld;
    if (!LunarFromSolar(date.year(), date.month(), date.day(), &ld))
        return QString();
    // Keeps the array indexes below in range if a damaged entry yields a month 13.
    if (ld.month < 1 || ld.month > 12 || ld.day < 1 || ld.day > 30)
        return QString();
    // Year 4 began both cycles. For 2023, i is 2019: 2019 % 10 = 9 gives 癸 and 2019 % 12 = 3 gives
    // 卯 and 兔.
    const int i = ld.year - 4;
    QString t = str(kStems[i % 10]) + str(kBranches[i % 12]) + QStringLiteral("年(") + str(kAnimals[i % 12]) + QStringLiteral(") ");
    if (ld.leap)
        t += QStringLiteral("闰");
    t += str(kMonths[ld.month - 1]) + QStringLiteral("月") + str(kDays[ld.day - 1]);
    return t;
}

QString LunarDateText()
{
    return LunarDateText(QDate::currentDate());
}
