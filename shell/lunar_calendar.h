#pragma once
// Chinese weekday and lunar date texts of the status bar, from a packed
// table of the lunar years 1901 to 2099 (see lunar_year_table.cpp).
#include <QDate>
#include <QString>
#include <array>

inline constexpr int LunarTableFirstYear = 1901;
inline constexpr int LunarTableYears = 199;   // 1901 .. 2099

// One entry per Gregorian year Y (index Y - 1901), describing the lunar year
// that begins in Y: bits 0-4 day and 5-6 month of its first day; bits 7-19
// the month slots (slot 1 at bit 19), set = 30 days; bits 20-23 the leap month.
extern const std::array<quint32, LunarTableYears> LunarYearTable;

struct LunarDate {
    int day = 0;       // 1..30
    int month = 0;     // 1..12
    int year = 0;      // Gregorian year in which the lunar year began
    bool leap = false; // the day lies in the leap month
};

// "星期天" .. "星期六".
QString WeekdayText(const QDate &date);
// The lunar date of a Gregorian date. False outside 1901-02-19 .. 2099-12-31
// or for a date that does not exist.
bool LunarFromSolar(int year, int month, int day, LunarDate *out);
// "癸卯年(兔) 十月初二" for the given day, or empty outside the table.
QString LunarDateText(const QDate &date);
// The same for today.
QString LunarDateText();
