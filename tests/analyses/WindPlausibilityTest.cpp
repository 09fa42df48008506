// The wind plausibility count with injected nights: the tenth of the night, wind classes,
// months, sessions walked alongside the rows, and the charts' axis lengths.

#include "AnalysisTables.h"

#include "analyses/environment/WindPlausibility.h"
#include "model/EVSunTimes.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Every night from 20:00 to 06:00 the next morning.
std::optional<SunTimes> tenHourNight(const QDateTime &sampleDate)
{
    const QDate day = sampleDate.toTimeZone(QTimeZone::utc()).date();
    return SunTimes{QDateTime(day, QTime(20, 0), QTimeZone::utc()),
                    QDateTime(day.addDays(1), QTime(6, 0), QTimeZone::utc())};
}

QDateTime session(int y, int m, int d)
{
    return utc(y, m, d, 12, 0);
}

WindPlausibility::Result countRows(const QStringList &lines, const QList<QDateTime> &sessions)
{
    return WindPlausibility::count(tableRows(lines, true), 1, 1, sessions, &tenHourNight,
                                   QTimeZone::utc());
}

} // namespace

TEST(WindPlausibilityTest, TenthOfTheNightAndWindClass)
{
    struct Case {
        const char *name;
        QDateTime when;
        QString wind;
        int windClass;  // -1: not counted by wind
        int tenth;      // -1: not counted at all
    };
    const QList<Case> cases = {
        {"22:00 in a night from 20:00 to 06:00", utc(2025, 6, 1, 22, 0), "4.2", 4, 2},
        {"03:00", utc(2025, 6, 2, 3, 0), "4.2", 4, 7},
        {"at sunset", utc(2025, 6, 1, 20, 0), "4.2", 4, 0},
        {"at sunrise: the undrawn last entry", utc(2025, 6, 2, 6, 0), "4.2", 4, 10},
        {"before sunset", utc(2025, 6, 1, 19, 50), "4.2", -1, -1},
        {"0.99 m/s", utc(2025, 6, 1, 22, 0), "0.99", 0, 2},
        {"1.0 m/s", utc(2025, 6, 1, 22, 0), "1.0", 1, 2},
        {"30.5 m/s", utc(2025, 6, 1, 22, 0), "30.5", 23, 2},
        {"-0.5 m/s", utc(2025, 6, 1, 22, 0), "-0.5", 0, 2},
        {"no number: month and night still count", utc(2025, 6, 1, 22, 0), "calm", -1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row under test after a first row in the afternoon (which counts nothing).
        const WindPlausibility::Result r = countRows(
            {row(utc(2025, 6, 1, 15, 0), QStringLiteral("1")), row(c.when, c.wind)},
            {session(2025, 6, 1)});
        ASSERT_EQ(r.problem, WindPlausibility::Problem::None);
        PlausibilityCounts expected;
        if (c.windClass >= 0)
            expected.wind[size_t(c.windClass)] = 1;
        if (c.tenth >= 0) {
            expected.night[size_t(c.tenth)] = 1;
            expected.month[5] = 1;
        }
        EXPECT_EQ(r.counts.wind, expected.wind);
        EXPECT_EQ(r.counts.night, expected.night);
        EXPECT_EQ(r.counts.month, expected.month);
    }
}

// Sessions are sorted and walked alongside the rows: rows between two nights count nothing,
// every row of a night counts once; a December night is the twelfth month, drawn at 12.
TEST(WindPlausibilityTest, SessionsWalkedAlongsideTheRows)
{
    QStringList lines = steadyRows(utc(2025, 12, 1, 18, 0), 6 * 38, 600);  // to 08:00 + a day
    const WindPlausibility::Result r =
        countRows(lines, {session(2025, 12, 2), session(2025, 12, 1)});
    ASSERT_EQ(r.problem, WindPlausibility::Problem::None);
    // Two nights of 20:00 … 06:00 inclusive: 61 rows each.
    EXPECT_EQ(r.counts.month[11], 2 * 61);
    int nightTotal = 0;
    for (int n : r.counts.night)
        nightTotal += n;
    EXPECT_EQ(nightTotal, 2 * 61);
    EXPECT_EQ(r.counts.night[10], 2);
    EXPECT_EQ(WindPlausibility::monthPoints(r.counts).at(11), QPointF(12, 122 / 6.0));
    EXPECT_EQ(WindPlausibility::nightPoints(r.counts).size(), 10);
    EXPECT_EQ(WindPlausibility::windPoints(r.counts).first().x(), 0.5);

    // A row without the wind field ends the walk; later nights count nothing.
    lines.insert(6 * 24, QString());
    const WindPlausibility::Result cut =
        countRows(lines, {session(2025, 12, 1), session(2025, 12, 2)});
    EXPECT_EQ(cut.counts.month[11], 61);
}

TEST(WindPlausibilityTest, RefusesWithoutSessionRowsOrDates)
{
    const QStringList lines = steadyRows(utc(2025, 6, 1, 20, 0), 3, 600);
    EXPECT_EQ(countRows(lines, {}).problem, WindPlausibility::Problem::NoSession);
    EXPECT_EQ(WindPlausibility::count(tableRows(lines.mid(0, 1)), 1, 1, {session(2025, 6, 1)},
                                      &tenHourNight, QTimeZone::utc())
                  .problem,
              WindPlausibility::Problem::TooFewRows);
    EXPECT_EQ(countRows({QStringLiteral("1.6.;3"), lines.at(1)}, {session(2025, 6, 1)}).problem,
              WindPlausibility::Problem::DateFormat);
}

// The next multiple of 100 hours above the highest count: 599 rows are under 100 hours.
// Every count sets the lengths anew, also when they grow.
TEST(WindPlausibilityTest, AxisLengths)
{
    const int rows599[] = {3, 599, 12};
    const int rows600[] = {600};
    EXPECT_EQ(WindPlausibility::axisLength(rows599, 3, 100), 100);
    EXPECT_EQ(WindPlausibility::axisLength(rows600, 1, 100), 200);
    EXPECT_EQ(WindPlausibility::axisLength(rows599, 0, 10), 100);
    PlausibilityCounts counts;
    counts.night[3] = 1300;
    const PlausibilityAxes grown = WindPlausibility::axes(counts, PlausibilityAxes());
    EXPECT_EQ(grown.night, 300);
    EXPECT_EQ(grown.wind, 100);
    EXPECT_EQ(grown.month, 100);
}
