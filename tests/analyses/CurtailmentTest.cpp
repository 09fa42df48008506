// The curtailment count of the tether view: wind range, season, the time window after
// sunset, the cells' places, the export text with the power curve and the share of a year.

#include "AnalysisTables.h"

#include "analyses/environment/Curtailment.h"
#include "analyses/environment/TetherGeometry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

CurtailmentSettings untilSunrise(int sunsetOffset = 0, int sunriseOffset = 0)
{
    CurtailmentSettings s;
    s.firstDay = 1;
    s.lastDay = 366;
    s.sunsetOffset = sunsetOffset;
    s.sunriseOffset = sunriseOffset;
    return s;
}

CurtailmentSettings hoursAfterSunset(int hours)
{
    CurtailmentSettings s = untilSunrise();
    s.untilSunrise = false;
    s.hoursAfterSunset = hours;
    return s;
}

CurtailmentSettings season(int first, int last)
{
    CurtailmentSettings s = untilSunrise();
    s.firstDay = first;
    s.lastDay = last;
    return s;
}

CurtailmentResult countOne(const QDateTime &when, double wind,
                           const CurtailmentSettings &settings, const SunTable &sun,
                           const PowerCurve *curve = nullptr)
{
    return Curtailment::count(tableRows({row(when, wind)}), 1, 1, settings, sun, curve,
                              QTimeZone::utc());
}

} // namespace

TEST(CurtailmentTest, WhichRowsCount)
{
    struct Case {
        const char *name;
        QDateTime when;
        double wind;
        CurtailmentSettings settings;
        double sunset, sunrise;
        bool counts;
    };
    const QDateTime evening = utc(2025, 6, 1, 23, 30);
    const QDateTime morning = utc(2025, 6, 2, 4, 0);
    const QDateTime pastMidnight = utc(2025, 6, 2, 0, 30);
    const QList<Case> cases = {
        {"3.0 m/s is not above the start speed", evening, 3.0, untilSunrise(), 21, 5, false},
        {"3.1 m/s counts", evening, 3.1, untilSunrise(), 21, 5, true},
        {"5.9 m/s counts", evening, 5.9, untilSunrise(), 21, 5, true},
        {"6.0 m/s is not below the limit", evening, 6.0, untilSunrise(), 21, 5, false},
        {"23:30 after sunset plus 2 h", evening, 4, untilSunrise(2), 21, 5, true},
        {"23:30 before sunset plus 3 h", evening, 4, untilSunrise(3), 21, 5, false},
        {"04:00 at sunrise", morning, 4, untilSunrise(), 21, 4, true},
        {"04:00 after sunrise", morning, 4, untilSunrise(), 21, 3.9, false},
        {"04:00 before sunrise plus an hour", morning, 4, untilSunrise(0, 1), 21, 3.9, true},
        {"00:30 when sunset plus 3 h reaches it", pastMidnight, 4, hoursAfterSunset(3), 21.5,
         5, true},
        {"00:30 after sunset plus 3 h", pastMidnight, 4, hoursAfterSunset(3), 21.4, 5, false},
        {"20:00 before sunset", utc(2025, 6, 1, 20, 0), 4, hoursAfterSunset(3), 21, 5, false},
        {"outside the season", evening, 4, season(200, 273), 21, 5, false},
        {"a season across New Year: January", utc(2025, 1, 15, 23, 0), 4, season(335, 60),
         21, 5, true},
        {"a season across New Year: June", evening, 4, season(335, 60), 21, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SunTable sun(2025, fixedSun(c.sunset, c.sunrise));
        EXPECT_EQ(countOne(c.when, c.wind, c.settings, sun).cells.size(), c.counts ? 1u : 0u);
    }
}

// 31 December asks for the next day's sunrise and day 366 of a leap year for its own
// sunset, both past the table's 365 days: they are computed, not read past its end.
TEST(CurtailmentTest, DaysPastTheSunTable)
{
    const auto sun = [](const QDate &day) {
        if (day == QDate(2026, 1, 1))
            return SunHours{16.5, 7.0};
        if (day == QDate(2024, 12, 31))
            return SunHours{16.0, 8.0};
        return SunHours{21.0, 5.0};
    };
    const SunTable year2025(2025, sun);
    EXPECT_EQ(year2025.entry(365).sunrise, 7.0);
    EXPECT_EQ(countOne(utc(2025, 12, 31, 6, 30), 4, untilSunrise(), year2025).cells.size(), 1u);

    const SunTable year2024(2024, sun);
    ASSERT_EQ(year2024.days().size(), 365u);
    const CurtailmentResult leapDay =
        countOne(utc(2024, 12, 31, 16, 30), 4, hoursAfterSunset(2), year2024);
    ASSERT_EQ(leapDay.cells.size(), 1u);
    EXPECT_EQ(leapDay.cells.front(), (CurtailmentCell{366, 16.5}));
}

// A cell at 13:00 stands one hour below the top, one at 11:50 the next morning a sixth of
// an hour above the bottom; day d stands at d day widths from the cell area's left edge.
TEST(CurtailmentTest, CellsOnTheNoonToNoonGraph)
{
    const SunTable sun(2025, fixedSun(12.5, 12.0));
    const CurtailmentResult result = Curtailment::count(
        tableRows({row(utc(2025, 6, 1, 13, 0), 4), row(utc(2025, 6, 2, 11, 50), 4)}), 1, 1,
        untilSunrise(), sun, nullptr, QTimeZone::utc());
    ASSERT_EQ(result.cells.size(), 2u);
    // 365 days of one pixel and hours of ten.
    const TetherGeometry g = TetherGeometry::of(QSizeF(365 + 65, 240), sun.days(), 2025);
    EXPECT_DOUBLE_EQ(g.dayWidth, 1);
    EXPECT_DOUBLE_EQ(g.hourHeight, 10);
    const std::vector<QRectF> rects = g.cellRects(result.cells);
    EXPECT_DOUBLE_EQ(rects[0].left(), 32 + 152);
    EXPECT_DOUBLE_EQ(240 - rects[0].bottom(), 230);
    EXPECT_DOUBLE_EQ(rects[0].height(), 10.0 / 6);
    EXPECT_DOUBLE_EQ(rects[1].left(), 32 + 153);
    EXPECT_NEAR(240 - rects[1].bottom(), 10.0 / 6, 1e-9);
    // The hour labels read 13:00 one hour below the top, 11:00 one hour above the bottom.
    EXPECT_EQ(TetherGeometry::hourTexts().first(), QStringLiteral("13:00"));
    EXPECT_EQ(TetherGeometry::hourTexts().last(), QStringLiteral("12:00"));
    EXPECT_EQ(g.labels.first().text, QStringLiteral("11:00"));
    EXPECT_DOUBLE_EQ(g.gridLines.first().y1(), 230);
    EXPECT_EQ(TetherGeometry::monthStarts(2024).first(), 32);
    EXPECT_EQ(TetherGeometry::monthStarts(2024).last(), 336);
}

// One line per row with the wind field, one more per counted row; the output is the curve's
// entry for the whole wind speed, 0 without a curve or an entry. The share is of a year of
// 10-minute steps: a whole day of rows is 0.3 %.
TEST(CurtailmentTest, ExportTextAndShareOfTheYear)
{
    const PowerCurve curve = Curtailment::parsePowerCurve(
        QStringLiteral("windspeed;output\r\n3;50\n4;120\nno separator here\n4;130x\n"));
    EXPECT_EQ(curve.value(QStringLiteral("4")), QStringLiteral("130x"));
    EXPECT_FALSE(curve.contains(QStringLiteral("no separator here")));
    EXPECT_EQ(Curtailment::outputFor(&curve, 4.5f), 130);
    EXPECT_EQ(Curtailment::outputFor(&curve, 3.99f), 50);
    EXPECT_EQ(Curtailment::outputFor(&curve, 7.2f), 0);
    EXPECT_EQ(Curtailment::outputFor(nullptr, 4.5f), 0);

    const SunTable sun(2025, fixedSun(21, 5));
    const QStringList lines = {row(utc(2025, 6, 1, 23, 0), 4.5), row(utc(2025, 6, 1, 23, 10), 9),
                               QStringLiteral("no field")};
    const PowerCurve small = Curtailment::parsePowerCurve(QStringLiteral("4;120\n9;800"));
    const CurtailmentResult withCurve = Curtailment::count(
        tableRows(lines), 1, 1, untilSunrise(), sun, &small, QTimeZone::utc());
    EXPECT_EQ(withCurve.exportText.toStdString(),
              "windspeed;output;type\n4.500000;120;all\n4.500000;120;tethered\n"
              "9.000000;800;all\n");
    const CurtailmentResult without = Curtailment::count(tableRows(lines), 1, 1,
                                                         untilSunrise(), sun, nullptr,
                                                         QTimeZone::utc());
    EXPECT_EQ(without.exportText.toStdString(),
              "windspeed;output;type\n4.500000;0;all\n4.500000;0;tethered\n9.000000;0;all\n");

    // Every row of a whole day counts when the window never closes.
    const SunTable allDay(2025, fixedSun(0, 24));
    const CurtailmentResult day = Curtailment::count(
        tableRows(steadyRows(utc(2025, 6, 1, 0, 0), 144, 600).replaceInStrings(
            QRegularExpression(QStringLiteral(";\\d+$")), QStringLiteral(";4"))),
        1, 1, untilSunrise(), allDay, nullptr, QTimeZone::utc());
    EXPECT_EQ(day.cells.size(), 144u);
    EXPECT_EQ(day.percentageText(), QStringLiteral("0.3% of time with curtailment"));
}
