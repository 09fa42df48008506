#include "model/EVMoonPhase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

struct Lunation {
    const char *name;
    QDateTime utc;  // the astronomical instant
    bool full;      // full moon, else new moon
};

const Lunation kLunations[] = {
    {"new moon 2000-01-06", QDateTime(QDate(2000, 1, 6), QTime(18, 14), Qt::UTC), false},
    {"full moon 2000-01-21", QDateTime(QDate(2000, 1, 21), QTime(4, 40), Qt::UTC), true},
    {"new moon 2024-01-11", QDateTime(QDate(2024, 1, 11), QTime(11, 57), Qt::UTC), false},
    {"full moon 2024-01-25", QDateTime(QDate(2024, 1, 25), QTime(17, 54), Qt::UTC), true},
    {"full moon 2024-08-19", QDateTime(QDate(2024, 8, 19), QTime(18, 26), Qt::UTC), true},
    {"new moon 1990-07-22", QDateTime(QDate(1990, 7, 22), QTime(2, 54), Qt::UTC), false},
};

} // namespace

// The count works on whole days with a mean month of 29.53 days (true: 29.5306) from an
// epoch in 1899, so by now it is up to about a day off the true phase; 0.1 on the 0-1 scale
// allows one and a half days.
TEST(MoonPhase, KnownNewAndFullMoons)
{
    const QTimeZone utc(0);
    const EVMoonPhase moon(utc);
    for (const Lunation &l : kLunations) {
        SCOPED_TRACE(l.name);
        const float phase = moon.checkMoonPhaseForDate(l.utc);
        EXPECT_NEAR(phase, l.full ? 1.0f : 0.0f, 0.1f);
    }
}

// Waxing and waning are folded: days equally far before and after full moon give the same
// value, and the value falls away from full moon.
TEST(MoonPhase, FoldedAroundFullMoon)
{
    const QTimeZone utc(0);
    const EVMoonPhase moon(utc);
    const QDateTime full(QDate(2024, 1, 25), QTime(12, 0), Qt::UTC);
    // The count's own full moon this month falls early on 2024-01-25.
    const QDateTime peak = full;
    for (int days : {3, 7, 11}) {
        const float before = moon.checkMoonPhaseForDate(peak.addDays(-days));
        const float after = moon.checkMoonPhaseForDate(peak.addDays(days));
        EXPECT_NEAR(before, after, 0.03f) << days;
        EXPECT_LT(after, moon.checkMoonPhaseForDate(peak.addDays(days - 2)));
    }
    for (int day = 0; day < 60; ++day) {
        const float p = moon.checkMoonPhaseForDate(full.addDays(day));
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

// The calendar day is taken in the calculator's time zone, not GMT.
TEST(MoonPhase, DayOfTheCalculatorsZone)
{
    const QDateTime lateEvening(QDate(2024, 1, 11), QTime(23, 30), Qt::UTC);
    const EVMoonPhase gmt{QTimeZone(0)};
    const EVMoonPhase tokyo{QTimeZone("Asia/Tokyo")};
    EXPECT_FLOAT_EQ(tokyo.checkMoonPhaseForDate(lateEvening),
                    gmt.checkMoonPhaseForDate(lateEvening.addDays(1)));
}

TEST(MoonPhase, AgeFromEpactTable)
{
    struct Case {
        int month, day, year, age;
    };
    const Case cases[] = {
        {1, 11, 2024, 0},   // new moon
        {1, 25, 2024, 14},  // full moon
        {1, 6, 2000, 0},    // new moon
        {1, 21, 2000, 15},  // full moon
        {1, 31, 2024, 20},  // day 31 counts as day 1
        {7, 1, 1899, 24},   // before 1900 one day more
        {13, 1, 2024, -1},  // no such month
    };
    for (const Case &c : cases)
        EXPECT_EQ(EVMoonPhase::moon_age(c.month, c.day, c.year), c.age)
            << c.year << "-" << c.month << "-" << c.day;
}
