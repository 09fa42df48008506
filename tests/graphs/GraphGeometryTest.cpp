/*
 * Checks the geometry behind the year and sun graphs. YearGraphGeometry turns a view size and a
 * day count into a day width and an hour height. From those it derives hour and month lines, run
 * bars, moon squares and sunset and sunrise curves. recordingsInRectangle uses the same geometry,
 * with a local clock, to pick the recordings inside a dragged rectangle, and SunYear::moonMarks
 * picks the days that get a moon. SunGraphGeometry is checked through its static helpers, while
 * SunBand keeps state between press, drag and release.
 */
#include "graphs/SunGraphGeometry.h"
#include "graphs/YearGraphGeometry.h"

#include "model/EVMoonPhase.h"
#include "reports/ActivityMeasures.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Every date and clock time in these tests is read in this zone.
const QTimeZone Berlin("Europe/Berlin");

// A view whose plot is 365 points wide and 17 x 30 high: one point per day, 30 per hour.
const QSizeF YearView(365 + 65, 510);

TEST(YearGraphGeometry, HourLinesClockTimesAndMonths)
{
    // 365 days over a 430-point width give dayWidth 1, leaving 65 points of margin; the 510-point
    // height over 17 hours gives hourHeight 30.
    const YearGraphGeometry g(YearView, 365);
    ASSERT_DOUBLE_EQ(g.hourHeight(), 30);
    ASSERT_DOUBLE_EQ(g.dayWidth(), 1);
    const QList<YearGraphGeometry::Label> lines = g.hourLines();
    // By the checks below, y drops one hour height per hour after 16:00, which sits at 17 × 30. So
    // 21:30, 5.5 hours later, is at (17 − 5.5) × 30 = 345, midnight is at 9 × 30, and the 16 lines
    // run from 08:00 at 30 down to 17:00 at 480.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.first().text, QStringLiteral("08:00"));
    EXPECT_DOUBLE_EQ(lines.first().y, 30);
    EXPECT_EQ(lines.last().text, QStringLiteral("17:00"));
    EXPECT_DOUBLE_EQ(lines.last().y, 16 * 30);
    const auto midnight = std::find_if(lines.begin(), lines.end(), [](const auto &l) {
        return l.text == QStringLiteral("00:00");
    });
    ASSERT_NE(midnight, lines.end());
    EXPECT_DOUBLE_EQ(midnight->y, 9 * 30);
    EXPECT_DOUBLE_EQ(g.yOfClock(21.5), 11.5 * 30);
    EXPECT_DOUBLE_EQ(g.yOfClock(0), 9 * 30);
    EXPECT_DOUBLE_EQ(g.yOfClock(16), 17 * 30);

    // One line per month of 2023, each labelled with its two-digit number; February's line lies at
    // 32 + 31 = 63.
    const QList<YearGraphGeometry::MonthLine> months = g.monthLines(2023);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[0].text, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(months[0].labelX, 12.5 + 32);
    EXPECT_EQ(months[1].text, QStringLiteral("02"));
    EXPECT_DOUBLE_EQ(months[1].x, 32 + 31);
    EXPECT_DOUBLE_EQ(months[11].labelX, 335 + 12.5 + 32);
}

TEST(YearGraphGeometry, RunBarsAndMoons)
{
    const YearGraphGeometry g(YearView, 365);
    const double w = g.dayWidth();
    const double h = g.hourHeight();
    struct Case {
        const char *name;
        RecorderRun run;
        QRectF expected;
    };
    const QDate day100 = QDate(2023, 1, 1).addDays(99);
    // A run that starts after midnight is placed on the night before (x 99 rather than 100). One
    // night is 1.5 day widths wide and each further night adds one, so eleven nights give 11.5.
    // The top is the end time and the height is the hours between: 20:00 to 23:00 is 3 hours high,
    // with its top at (17 − 7) × 30.
    const std::vector<Case> cases = {
        {"21:00-05:00 over eleven nights", {day100, day100.addDays(10), 21, 5},
         QRectF(100 * w, 4 * h, 11.5 * w, 8 * h)},
        {"one night from 01:00 belongs to the night before", {day100, day100, 1, 5},
         QRectF(99 * w, 4 * h, 1.5 * w, 4 * h)},
        {"stopping at 23:00", {day100, day100, 20, 23},
         QRectF(100 * w, 10 * h, 1.5 * w, 3 * h)},
    };
    for (const Case &c : cases) {
        const QRectF r = g.runRect(c.run);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x()) << c.name;
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y()) << c.name;
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width()) << c.name;
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height()) << c.name;
    }
    // The moon is a 4 by 4 square whose right edge is the day's x, 10 points above the bottom of
    // the view.
    EXPECT_EQ(g.moonRect(20), QRectF(20 * w - 4, YearView.height() - 10, 4, 4));

    // Sunset at 21:30 and sunrise at 05:00; the first point repeats the first day at x = 0.
    SunDay day;
    day.date = QDate(2023, 6, 1);
    day.sunset = QDateTime(day.date, QTime(21, 30), Berlin);
    day.sunrise = QDateTime(day.date.addDays(1), QTime(5, 0), Berlin);
    // Two days give three points: an extra first point repeats the first day at x = 0, and each
    // day then sits at its index plus one. Sunset at 21:30 maps to 11.5 hours, and sunrise at
    // 05:00 maps to 4.
    const QList<QPointF> sunset = g.sunsetCurve({day, day}, Berlin);
    ASSERT_EQ(sunset.size(), 3);
    EXPECT_EQ(sunset[0], QPointF(0, 11.5 * h));
    EXPECT_EQ(sunset[2], QPointF(2 * w, 11.5 * h));
    EXPECT_EQ(g.sunriseCurve({day}, Berlin).last(), QPointF(w, 4 * h));
}

TEST(SunYear, EachMoonIsMarkedOnceAndTenDaysAreSkipped)
{
    const EVMoonPhase moon(Berlin);
    const QDate first(2023, 1, 1);
    // Over 2023 there are at least 20 marks. Neighbouring marks lie at least 11 days apart and
    // alternate between new and full. At noon on each marked day the phase must be above 0.96 for
    // a full moon or below 0.05 for a new one.
    const QList<MoonMark> marks = SunYear::moonMarks(moon, first, 365);
    ASSERT_GE(marks.size(), 20);
    for (int i = 1; i < marks.size(); ++i) {
        EXPECT_GE(marks[i].index - marks[i - 1].index, 11);
        EXPECT_NE(marks[i].full, marks[i - 1].full) << "new and full moons alternate";
    }
    for (const MoonMark &mark : marks) {
        const float p = moon.checkMoonPhaseForDate(
            QDateTime(first.addDays(mark.index), QTime(12, 0), Berlin));
        EXPECT_TRUE(mark.full ? p > 0.96f : p < 0.05f);
    }
}

// One recording's id and local time, turned into a RecordingTime below.
struct Recorded {
    qint64 id;
    QDateTime at;
};

TEST(YearGraphSelection, TheRectangleKeepsRecordingsInsideItsDaysAndHoursEitherWay)
{
    const YearGraphGeometry g(YearView, 365);
    const double w = g.dayWidth();
    const double h = g.hourHeight();
    // Night of day 100 (10 April 2023) 22:00 to the morning after day 110's night, 03:00.
    const double x1 = 31 + 100.5 * w;
    const double x2 = 31 + 110.5 * w;
    const double y1 = 6 * h;        // 22:00
    const double y2 = (3 + 8) * h;  // 03:00
    const QDate night100 = QDate(2023, 1, 1).addDays(99);
    const QDate morning111 = QDate(2023, 1, 1).addDays(110);
    // The expected ids are 1, 3, 4 and 7. The 22:00 start and the 03:00 end are both inside. The
    // times 21:59 and 03:01 are out, as are the noon and 04:00 recordings and the night before day
    // 100.
    const std::vector<Recorded> recordings = {
        {1, QDateTime(night100, QTime(22, 0), Berlin)},
        {2, QDateTime(night100, QTime(21, 59), Berlin)},
        {3, QDateTime(night100.addDays(1), QTime(1, 15), Berlin)},
        {4, QDateTime(night100.addDays(5), QTime(23, 40), Berlin)},
        {5, QDateTime(night100.addDays(5), QTime(4, 0), Berlin)},
        {6, QDateTime(night100.addDays(5), QTime(12, 0), Berlin)},
        {7, QDateTime(morning111, QTime(3, 0), Berlin)},
        {8, QDateTime(morning111, QTime(3, 1), Berlin)},
        {9, QDateTime(night100.addDays(-1), QTime(23, 0), Berlin)},
    };
    QList<RecordingTime> times;
    for (const Recorded &r : recordings)
        times.append({r.id, r.at.toMSecsSinceEpoch()});
    LocalClock clock(Berlin);
    const QList<qint64> expected{1, 3, 4, 7};
    EXPECT_EQ(recordingsInRectangle(times, QRectF(QPointF(x1, y1), QPointF(x2, y2)), g, 2023,
                                    clock, Berlin),
              expected);
    // Swapping the corners gives the same ids, so the rectangle is read the same whichever way it
    // was dragged.
    EXPECT_EQ(recordingsInRectangle(times, QRectF(QPointF(x2, y2), QPointF(x1, y1)), g, 2023,
                                    clock, Berlin),
              expected);
    // A rectangle one day wide and half an hour high, starting at the first corner, holds exactly
    // one recording.
    EXPECT_TRUE(recordingsInRectangle(times, QRectF(QPointF(x1, y1), QSizeF(w, 0.5 * h)), g,
                                      2023, clock, Berlin)
                    .size() == 1);
}

TEST(SunGraphGeometry, LabelsCurvesAndTables)
{
    // The 24 labels start at noon, so midnight reads "24:00" at index 12 and the next hour reads
    // "01:00".
    const QStringList labels = SunGraphGeometry::hourLabels();
    ASSERT_EQ(labels.size(), 24);
    EXPECT_EQ(labels[0], QStringLiteral("12:00"));
    EXPECT_EQ(labels[12], QStringLiteral("24:00"));
    EXPECT_EQ(labels[13], QStringLiteral("01:00"));
    EXPECT_EQ(labels[23], QStringLiteral("11:00"));
    // sunsetY counts hours after noon: (18.5 − 12) × 10 = 65. sunriseY counts on into the next
    // morning: (6.25 + 12) × 10 = 182.5.
    EXPECT_DOUBLE_EQ(SunGraphGeometry::sunsetY(18.5, 10), 65);
    EXPECT_DOUBLE_EQ(SunGraphGeometry::sunriseY(6.25, 10), 182.5);

    SunDay day;
    day.date = QDate(2023, 9, 1);
    day.sunset = QDateTime(day.date, QTime(18, 30), Berlin);
    day.sunrise = QDateTime(day.date.addDays(1), QTime(6, 15), Berlin);
    // A 200-point width over two days gives 100 points per day; again the first point repeats the
    // first day at x = 0.
    const QList<QPointF> sunset = SunGraphGeometry::sunsetCurve({day, day}, {200, 240}, Berlin);
    EXPECT_EQ(sunset, (QList<QPointF>{{0, 65}, {100, 65}, {200, 65}}));
    EXPECT_EQ(SunGraphGeometry::sunriseCurve({day}, {200, 240}, Berlin).first(),
              QPointF(0, 182.5));
    // For moonRect(100, 2, 240), x = 100 × 2 − 2 = 198 and y = 240 − 10 = 230, giving a 4 by 4
    // square.
    EXPECT_EQ(SunGraphGeometry::moonRect(100, 2, 240), QRectF(198, 230, 4, 4));

    struct TableCase {
        int requested;
        int first;
    };
    // For 366 entries the first index is clamped into 0..355: −3 gives 0, while 356 and 400 give
    // 355.
    for (const TableCase &c : {TableCase{-3, 0}, {0, 0}, {354, 354}, {355, 355}, {356, 355},
                               {400, 355}})
        EXPECT_EQ(SunGraphGeometry::firstTableIndex(c.requested, 366), c.first) << c.requested;
    // 10 March is day 69: the tables start on 6 March (index 64).
    EXPECT_EQ(SunGraphGeometry::todayIndex(QDate(2023, 3, 10)), 64);
    // 2024 is a leap year, so the first line is 1 February (day 32) and the last is 1 December
    // (day 336).
    EXPECT_EQ(SunGraphGeometry::monthLines(2024).first(), 32);
    EXPECT_EQ(SunGraphGeometry::monthLines(2024).last(), 336);
}

TEST(SunBand, ClicksCentreTheBandAndDragsMoveItByWholeDays)
{
    SunBand band;
    // With 732 points for 366 days, a day is 2 points wide. A click outside the band moves it onto
    // the clicked day but keeps it within the plot. At x 6, day 3, it goes to 0. At x 731 it ends
    // at the right edge: index 356 and left edge 712, so the band is 20 points, ten days, wide.
    band.setGeometry(732, 366);  // two points a day
    ASSERT_DOUBLE_EQ(band.dayWidth(), 2);
    EXPECT_EQ(band.placeAt(100), 100);

    // A click three days in: the band goes to the left edge.
    EXPECT_EQ(band.press(6), 0);
    EXPECT_DOUBLE_EQ(band.left(), 0);
    EXPECT_FALSE(band.isTracking());
    // A click at the right end: the band ends there.
    EXPECT_EQ(band.press(731), 356);
    EXPECT_DOUBLE_EQ(band.left(), 732 - 20);
    band.placeAt(100);

    struct DragCase {
        const char *name;
        std::vector<double> steps;  // in days, one event each
        int movedDays;
    };
    const std::vector<DragCase> drags = {
        {"2.4 days", {2.4}, 2},
        {"2.5 days", {2.5}, 3},
        {"-2.5 days", {-2.5}, -3},
        {"0.4 days per event", {0.4, 0.4, 0.4}, 0},
    };
    // A press inside the band returns nothing and starts tracking. Each drag event's step is
    // rounded to whole days on its own, with halves rounded away from zero. So 2.5 moves 3 and
    // −2.5 moves −3, but three steps of 0.4 move nothing even though they add up to 1.2.
    for (const DragCase &c : drags) {
        band.placeAt(100);
        double x = band.left() + 5;
        EXPECT_EQ(band.press(x), std::nullopt) << c.name;
        EXPECT_TRUE(band.isTracking());
        std::optional<int> index;
        for (double step : c.steps) {
            x += step * 2;
            index = band.drag(x);
        }
        band.release();
        EXPECT_EQ(index, 100 + c.movedDays) << c.name;
        // Once released, the band answers no drag.
        EXPECT_EQ(band.drag(x + 50), std::nullopt) << "no drag after the release";
    }
    // Dragged past the left edge: it stops there.
    band.placeAt(2);
    band.press(band.left() + 1);
    // From index 2, a drag of 20 points (ten days) to the left stops at 0.
    EXPECT_EQ(band.drag(band.left() + 1 - 20), 0);
}

} // namespace
} // namespace tessivar::test
