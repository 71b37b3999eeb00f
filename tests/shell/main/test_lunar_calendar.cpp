/*
 * Checks the conversion of solar dates to the Chinese lunar calendar, and the weekday texts, in
 * two ways: fixed dates with the text expected for each, and a comparison with ICU over the years
 * 1901 to 2099 of the packed year table. Oracle wraps the ICU side and gives its answers in the
 * same form as the code under test, a LunarDate or a solar QDate. A test asks ok() before it
 * compares, since Oracle's answers mean nothing if ICU's calendars could not be made.
 */
#include "shell/lunar_calendar.h"

#include <QTest>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

using namespace Qt::StringLiterals;

// ICU's Chinese calendar is the reference the table was made from and is
// checked against here, day by day.
class Oracle {
public:
    // Both calendars run on GMT, so that an instant set in one is read back as the same day in the
    // other. A good status alone does not prove that the calendar is the Chinese one, so its type
    // is checked too.
    Oracle()
    {
        UErrorCode st = U_ZERO_ERROR;
        m_cal.reset(icu::Calendar::createInstance(icu::Locale("zh_CN@calendar=chinese"), st));
        if (U_SUCCESS(st))
            m_cal->setTimeZone(*icu::TimeZone::getGMT());
        m_greg.reset(icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("en_US"), st));
        m_ok = U_SUCCESS(st) && m_cal && QByteArray(m_cal->getType()) == "chinese";
    }
    bool ok() const { return m_ok; }

    // The solar date is set in m_greg at noon and the same instant is read as lunar fields from
    // m_cal. clear() comes first because set() leaves fields it is not given, such as the
    // milliseconds, as they were. ICU counts months from 0, hence the minus one going in and the
    // plus one coming out.
    LunarDate lunarOf(const QDate &d)
    {
        UErrorCode st = U_ZERO_ERROR;
        m_greg->clear();
        m_greg->set(d.year(), d.month() - 1, d.day(), 12, 0, 0);
        m_cal->setTime(m_greg->getTime(st), st);
        LunarDate r;
        r.month = m_cal->get(UCAL_MONTH, st) + 1;
        r.leap = m_cal->get(UCAL_IS_LEAP_MONTH, st) != 0;
        r.day = m_cal->get(UCAL_DAY_OF_MONTH, st);
        // ICU's extended year is 2637 ahead of the solar year in which the lunar year begins: 4661
        // gives 2024. On 9 February 2024 it is still 4660, so the result is 2023.
        r.year = m_cal->get(UCAL_EXTENDED_YEAR, st) - 2637;
        return r;
    }

    // The way back from lunarOf: the first day of the first lunar month, at noon, is read as a
    // solar date. The leap flag is set to 0 so that the regular first month is meant.
    QDate springFestival(int year)
    {
        UErrorCode st = U_ZERO_ERROR;
        m_cal->clear();
        m_cal->set(UCAL_EXTENDED_YEAR, year + 2637);
        m_cal->set(UCAL_MONTH, 0);
        m_cal->set(UCAL_IS_LEAP_MONTH, 0);
        m_cal->set(UCAL_DATE, 1);
        m_cal->set(UCAL_HOUR_OF_DAY, 12);
        m_greg->setTime(m_cal->getTime(st), st);
        return QDate(m_greg->get(UCAL_YEAR, st), m_greg->get(UCAL_MONTH, st) + 1, m_greg->get(UCAL_DATE, st));
    }

private:
    std::unique_ptr<icu::Calendar> m_cal;
    std::unique_ptr<icu::Calendar> m_greg;
    bool m_ok = false;
};

class TestLunarCalendar : public QObject {
    Q_OBJECT
private slots:
    void texts_data()
    {
        // A leap month repeats the number of the month before it, and the month after it takes the
        // next number. An empty text is expected for a date that cannot be converted; 1 January
        // 2100 is one of these although the lunar year 2099 is still running then.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("last day before the dragon year") << QDate(2024, 2, 9) << u"癸卯年(兔) 腊月三十"_s;
        QTest::newRow("first day of the dragon year") << QDate(2024, 2, 10) << u"甲辰年(龙) 正月初一"_s;
        QTest::newRow("month before a leap month") << QDate(2023, 3, 21) << u"癸卯年(兔) 二月三十"_s;
        QTest::newRow("first day of a leap month") << QDate(2023, 3, 22) << u"癸卯年(兔) 闰二月初一"_s;
        QTest::newRow("inside a leap month") << QDate(2023, 4, 5) << u"癸卯年(兔) 闰二月十五"_s;
        QTest::newRow("month after a leap month") << QDate(2020, 6, 21) << u"庚子年(鼠) 五月初一"_s;
        QTest::newRow("first day of the table") << QDate(1901, 2, 19) << u"辛丑年(牛) 正月初一"_s;
        QTest::newRow("before the Spring Festival, year 2000") << QDate(2000, 1, 1) << u"己卯年(兔) 冬月廿五"_s;
        QTest::newRow("last day of the table") << QDate(2099, 12, 31) << u"己未年(羊) 冬月二十"_s;
        QTest::newRow("status bar example") << QDate(2023, 11, 14) << u"癸卯年(兔) 十月初二"_s;
        QTest::newRow("before the first Spring Festival") << QDate(1901, 2, 18) << QString();
        QTest::newRow("after the table") << QDate(2100, 1, 1) << QString();
        QTest::newRow("long before the table") << QDate(1850, 6, 1) << QString();
        QTest::newRow("invalid date") << QDate() << QString();
    }
    void texts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(LunarDateText(date), text);
    }

    void weekdays_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Tuesday") << QDate(2023, 11, 14) << u"星期二"_s;
        QTest::newRow("Sunday comes first in the table") << QDate(2023, 11, 12) << u"星期天"_s;
        QTest::newRow("Saturday") << QDate(2023, 11, 18) << u"星期六"_s;
        QTest::newRow("Monday") << QDate(2024, 2, 12) << u"星期一"_s;
    }
    void weekdays()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(WeekdayText(date), text);
    }

    // The rows the calendar's description gives in full.
    void tellingTableRows_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<uint>("entry");
        QTest::newRow("1901") << 1901 << 0x0004AE53u;
        QTest::newRow("2020") << 2020 << 0x00474AB9u;
        QTest::newRow("2023") << 2023 << 0x0024DAB6u;
        QTest::newRow("2024") << 2024 << 0x0004B64Au;
        QTest::newRow("2099") << 2099 << 0x002D92B5u;
    }
    void tellingTableRows()
    {
        QFETCH(int, year);
        QFETCH(uint, entry);
        QCOMPARE(LunarYearTable[size_t(year - LunarTableFirstYear)], quint32(entry));
    }

    void everySpringFestivalMatchesIcu()
    {
        Oracle icu;
        QVERIFY(icu.ok());
        for (int y = 1901; y <= 2099; ++y) {
            const quint32 e = LunarYearTable[size_t(y - 1901)];
            // The low five bits of an entry hold the day of the Spring Festival and the next two
            // its month. The entry for 2024, 0x0004B64A, ends in 0x4A: day 10, month 2.
            const QDate fromTable(y, int((e >> 5) & 3), int(e & 31));
            QCOMPARE(fromTable, icu.springFestival(y));
            LunarDate ld;
            QVERIFY(LunarFromSolar(y, fromTable.month(), fromTable.day(), &ld));
            QCOMPARE(ld.day, 1);
            QCOMPARE(ld.month, 1);
            QCOMPARE(ld.year, y);
            QVERIFY(!ld.leap);
            QVERIFY(((e >> 24) & 0xFF) == 0);
        }
    }

    void everyDayMatchesIcu()
    {
        Oracle icu;
        QVERIFY(icu.ok());
        // Both ends of the range are included. The first difference ends the test, and its message
        // is built only then, as the loop passes more than seventy thousand days.
        for (QDate d(1901, 2, 19); d <= QDate(2099, 12, 31); d = d.addDays(1)) {
            LunarDate ours;
            if (!LunarFromSolar(d.year(), d.month(), d.day(), &ours))
                QFAIL(qPrintable(d.toString(Qt::ISODate) + QStringLiteral(" not converted")));
            const LunarDate ref = icu.lunarOf(d);
            if (ours.day != ref.day || ours.month != ref.month || ours.leap != ref.leap || ours.year != ref.year)
                QFAIL(qPrintable(QStringLiteral("%1: ours %2-%3%4-%5, ICU %6-%7%8-%9")
                                     .arg(d.toString(Qt::ISODate))
                                     .arg(ours.year).arg(ours.leap ? "L" : "").arg(ours.month).arg(ours.day)
                                     .arg(ref.year).arg(ref.leap ? "L" : "").arg(ref.month).arg(ref.day)));
        }
    }

    // Three different refusals: a day the month does not have, a month that does not exist, and a
    // real date past the end of the table.
    void invalidDatesAreRefused()
    {
        LunarDate ld;
        QVERIFY(!LunarFromSolar(2023, 2, 29, &ld));
        QVERIFY(!LunarFromSolar(2023, 13, 1, &ld));
        QVERIFY(!LunarFromSolar(2100, 3, 1, &ld));
        QVERIFY(LunarFromSolar(2024, 2, 29, &ld)); // leap day
    }
};

QTEST_APPLESS_MAIN(TestLunarCalendar)
#include "test_lunar_calendar.moc"
