#include "store/RelativeDate.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>

using namespace tessivar;

namespace {

QDateTime utc(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

struct UnitCase {
    const char *name;
    QDateTime now;
    qint64 count;
    int units;
    double expectedOffset;  // seconds
};

} // namespace

TEST(RelativeDate, CalendarArithmeticPerUnit)
{
    const QTimeZone berlin("Europe/Berlin");
    const std::vector<UnitCase> cases = {
        {"7 days", utc(2024, 5, 15), 7, RelativeDate::Days, -7 * 86400.0},
        {"3 weeks", utc(2024, 5, 15), 3, RelativeDate::Weeks, -21 * 86400.0},
        {"1 month from a 31st falls on Feb 29", utc(2024, 3, 31), 1, RelativeDate::Months,
         -31 * 86400.0},
        {"1 month in May is 30 days", utc(2024, 5, 15), 1, RelativeDate::Months, -30 * 86400.0},
        {"12 months over a leap day", utc(2024, 5, 15), 12, RelativeDate::Months,
         -366 * 86400.0},
        {"days across the spring clock change keep the wall time",
         QDateTime(QDate(2024, 4, 2), QTime(12, 0), berlin), 7, RelativeDate::Days,
         -7 * 86400.0 + 3600},
        {"units outside the table add nothing", utc(2024, 5, 15), 5, 7, 0.0},
    };
    for (const UnitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const RelativeDate r = RelativeDate::initWithTimeDifference(c.count, c.units, c.now);
        EXPECT_DOUBLE_EQ(r.timeIntervalSinceNow(), c.expectedOffset);
        EXPECT_EQ(r.timeIntervalSinceReferenceDate(), r.timeIntervalSinceNow());
        EXPECT_EQ(r.dateUnits(), c.units);
        if (c.units <= RelativeDate::Months)
            EXPECT_EQ(r.valueOfTimeDifferenceInUnits(c.now), c.count);
        else
            EXPECT_EQ(r.valueOfTimeDifferenceInUnits(c.now), -1);
    }
}

TEST(RelativeDate, CountShownLaterFollowsTheFixedOffset)
{
    // Made as one month on May 15 (30 days); on May 31 the same offset is less than a month.
    const RelativeDate r = RelativeDate::initWithTimeDifference(1, RelativeDate::Months,
                                                                utc(2024, 5, 15));
    EXPECT_EQ(r.valueOfTimeDifferenceInUnits(utc(2024, 5, 31)), 0);
    EXPECT_EQ(r.valueOfTimeDifferenceInUnits(utc(2024, 7, 15)), 1);
    // A date in the future counts negative.
    EXPECT_EQ(RelativeDate(3 * 86400.0 + 10, RelativeDate::Days)
                  .valueOfTimeDifferenceInUnits(utc(2024, 5, 15)), -3);
}

// A date on the 31st, read in a shorter month: one calendar month after 31 January is the
// last day of February, so on 29 February (and later) a whole month has passed, before it not.
TEST(RelativeDate, MonthsFromA31stReadInAShorterMonth)
{
    struct Case {
        const char *name;
        QDateTime represented;
        QDateTime now;
        qint64 months;
        qint64 days;
    };
    const Case cases[] = {
        {"28 Feb of a leap year", utc(2024, 1, 31), utc(2024, 2, 28), 0, 28},
        {"29 Feb of a leap year", utc(2024, 1, 31), utc(2024, 2, 29), 1, 29},
        {"1 Mar of a leap year", utc(2024, 1, 31), utc(2024, 3, 1), 1, 30},
        {"28 Feb of a common year", utc(2023, 1, 31), utc(2023, 2, 28), 1, 28},
        {"30 Apr from 31 Mar", utc(2024, 3, 31), utc(2024, 4, 30), 1, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double offset = double(c.now.secsTo(c.represented));
        EXPECT_EQ(RelativeDate(offset, RelativeDate::Months).valueOfTimeDifferenceInUnits(c.now),
                  c.months);
        EXPECT_EQ(RelativeDate(offset, RelativeDate::Days).valueOfTimeDifferenceInUnits(c.now),
                  c.days);
    }
}

TEST(RelativeDate, ArchiveNarrowsToSinglePrecision)
{
    // A little over 7 days at creation (time between two clock readings) is exactly
    // 604800 s after the round trip.
    const RelativeDate fresh(-604800.004, RelativeDate::Days);
    EXPECT_EQ(fresh.archived().timeIntervalSinceNow(), -604800.0);
    EXPECT_EQ(fresh.archived().valueOfTimeDifferenceInUnits(utc(2024, 5, 15)), 7);
    EXPECT_NE(fresh, fresh.archived());

    // Beyond 2^24 s the step is 2 s; 12 months keep their count.
    const RelativeDate year = RelativeDate::initWithTimeDifference(12, RelativeDate::Months,
                                                                   utc(2024, 5, 15, 13));
    const double stored = year.archived().timeIntervalSinceNow();
    EXPECT_EQ(std::fmod(stored, 2.0), 0.0);
    EXPECT_EQ(RelativeDate(-16777217.0, 0).archived().timeIntervalSinceNow(), -16777216.0);
    EXPECT_EQ(year.archived().valueOfTimeDifferenceInUnits(utc(2024, 5, 15, 13)), 12);

    // Equal to its archived copy only when the offset was representable already.
    const RelativeDate exact(-86400.0, RelativeDate::Days);
    EXPECT_EQ(exact, exact.archived());
    EXPECT_EQ(qHash(exact), qHash(exact.archived()));
    EXPECT_NE(exact, RelativeDate(-86400.0, RelativeDate::Weeks));
}

TEST(RelativeDate, DatesAndDescription)
{
    const QDateTime now = utc(2024, 5, 15);
    const RelativeDate r(-7 * 86400.0, RelativeDate::Days);
    EXPECT_EQ(r.evaluateRelativeDateRelativeToDate(now), utc(2024, 5, 8));
    EXPECT_EQ(r.dateRelativeTo(now), utc(2024, 5, 8));
    EXPECT_EQ(r.description(now), QStringLiteral("<2024-05-08 12:00:00 +0000 (7 days ago)>"));
    EXPECT_EQ(RelativeDate(0, 9).description(now),
              QStringLiteral("<2024-05-15 12:00:00 +0000 (-1 units ago)>"));
    // The rebased date uses the offset at single precision, as stored.
    EXPECT_EQ(RelativeDate(-0.004, 0).dateRelativeTo(now), now.addMSecs(-4));
    EXPECT_EQ(RelativeDate(-604800.004, 0).dateRelativeTo(now), utc(2024, 5, 8));
}
