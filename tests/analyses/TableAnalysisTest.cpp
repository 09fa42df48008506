// The gap list, the statistics and their box plots, and the local clock under them.

#include "AnalysisTables.h"

#include "analyses/environment/BoxPlotGeometry.h"
#include "analyses/environment/GapTableModel.h"
#include "analyses/environment/TableGaps.h"
#include "analyses/environment/ValueStatistics.h"

#include <QColor>
#include <QFont>

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::test;

namespace {

const QDateTime Start = utc(2025, 6, 1, 12, 0);

QStringList rowsAtOffsets(const QList<int> &offsets)
{
    QStringList lines;
    for (int s : offsets)
        lines.append(row(Start.addSecs(s), 1));
    return lines;
}

QList<qint64> gapLengths(const TableGaps::Result &result)
{
    QList<qint64> lengths;
    for (const TableGap &gap : result.gaps)
        lengths.append(gap.seconds());
    return lengths;
}

} // namespace

// Pairs further apart than 600 ± 10 s are gaps; the search starts with the first two data
// rows, never looks at the table's last row, and stops at a row without a date (telling of
// the pattern only when that is in the first pair).
TEST(TableGapsTest, FindsGapsBetweenDataRows)
{
    struct Case {
        const char *name;
        QStringList lines;
        bool finalLineEnd;
        QList<qint64> expected;
        bool dateFormatProblem;
    };
    const QList<Case> cases = {
        {"one missing row", rowsAtOffsets({0, 600, 1800, 2400}), true, {1200}, false},
        {"605 s is no gap, 611 s is", rowsAtOffsets({0, 605, 1216, 1816}), true, {611}, false},
        {"a 5-minute table lists every pair", rowsAtOffsets({0, 300, 600, 900}), true,
         {300, 300, 300}, false},
        {"the first pair is compared", rowsAtOffsets({0, 1200, 1800}), true, {1200}, false},
        {"the last row is never compared", rowsAtOffsets({0, 600, 1200, 9000}), false, {},
         false},
        {"25 hours", rowsAtOffsets({0, 90000, 90600}), true, {90000}, false},
        {"no date in the first pair", {row(Start, 1), QStringLiteral("later;2"),
                                       row(Start.addSecs(1200), 3)},
         true, {}, true},
        {"no date further on ends the search quietly",
         {row(Start, 1), row(Start.addSecs(1200), 2), QStringLiteral("later;3"),
          row(Start.addSecs(9000), 4)},
         true, {1200}, false},
        {"only the header and one row", rowsAtOffsets({0}), true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TableGaps::Result result = TableGaps::timeGaps(tableRows(c.lines, c.finalLineEnd), 0);
        EXPECT_EQ(gapLengths(result), c.expected);
        EXPECT_EQ(result.dateFormatProblem, c.dateFormatProblem);
    }
}

// Rows above the header are never read: with the header at row 2 the first pair is 3 and 4.
TEST(TableGapsTest, StartsBelowTheHeader)
{
    QStringList lines = {QStringLiteral("logger 7"), QStringLiteral("date;value")};
    lines += rowsAtOffsets({0, 1200, 1800});
    const TableGaps::Result result = TableGaps::timeGaps(tableRows(lines, true), 2);
    EXPECT_FALSE(result.dateFormatProblem);
    EXPECT_EQ(gapLengths(result), QList<qint64>{1200});
}

TEST(TableGapsTest, DurationTextKeepsWholeHours)
{
    struct Case {
        double seconds;
        const char *text;
        bool isLong;
    };
    for (const Case &c : {Case{1200, "00:20:00", false}, Case{3600, "01:00:00", false},
                          Case{3601, "01:00:01", true}, Case{90000, "25:00:00", true},
                          Case{59.6, "00:01:00", false}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TableGaps::durationText(c.seconds), QLatin1String(c.text));
        EXPECT_EQ(TableGaps::isLong(c.seconds), c.isLong);
    }
}

TEST(TableGapsTest, ModelMarksLongGapsRedAndBold)
{
    GapTableModel model;
    const qint64 t = Start.toSecsSinceEpoch();
    model.setGaps({{t, t + 1200}, {t + 5000, t + 95000}}, QTimeZone::utc());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, GapTableModel::Before).data().toString(),
              QStringLiteral("01.06.25 12:00:00"));
    EXPECT_EQ(model.index(0, GapTableModel::Duration).data().toString(),
              QStringLiteral("00:20:00"));
    EXPECT_FALSE(model.index(0, GapTableModel::Duration).data(Qt::ForegroundRole).isValid());
    const QModelIndex longGap = model.index(1, GapTableModel::Duration);
    EXPECT_EQ(longGap.data().toString(), QStringLiteral("25:00:00"));
    EXPECT_EQ(longGap.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(longGap.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.flags(longGap) & Qt::ItemIsEditable);
}

// Quartiles are elements floor(n × p) of the sorted list; every row counts for all rows (an
// unreadable value as 0), only readable night values for the night; the scan ends at the
// first row without the value field.
TEST(ValueStatisticsTest, AllRowsAndNightRows)
{
    const SunHoursOfDay sun = fixedSun(20, 6);
    const QDateTime night = utc(2025, 6, 1, 22, 0);
    const QDateTime day = utc(2025, 6, 1, 12, 0);
    struct Case {
        const char *name;
        QStringList lines;
        qsizetype count;
        float min, lower, median, upper, max;
        QString average;
        qsizetype nightCount;
        float nightMin, nightMax;
    };
    const QList<Case> cases = {
        {"four values",
         {row(day, 4), row(day.addSecs(600), 1), row(night, 3), row(night.addSecs(600), 2)},
         4, 1, 2, 3, 4, 4, QStringLiteral("2.50"), 2, 2, 3},
        {"a value that is no number",
         {row(night, 5), row(night.addSecs(600), QStringLiteral("calm")),
          row(night.addSecs(1200), 7)},
         3, 0, 0, 5, 7, 7, QStringLiteral("4.00"), 2, 5, 7},
        {"a short row ends the scan",
         {row(night, 2), row(night.addSecs(600), 4), QString(), row(night.addSecs(1800), 90)},
         2, 2, 2, 4, 4, 4, QStringLiteral("3.00"), 2, 2, 4},
        {"a row without a date counts for all rows only",
         {row(night, 2), row(night.addSecs(600), 4), QStringLiteral("soon;9")},
         3, 2, 2, 4, 9, 9, QStringLiteral("5.00"), 2, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TableStatistics s =
            ValueStatistics::compute(tableRows(c.lines), 1, 1, sun, QTimeZone::utc());
        ASSERT_FALSE(s.dateFormatProblem);
        ASSERT_TRUE(s.all);
        EXPECT_EQ(s.all->count, c.count);
        EXPECT_EQ(s.all->minimum, c.min);
        EXPECT_EQ(s.all->lowerQuartile, c.lower);
        EXPECT_EQ(s.all->median, c.median);
        EXPECT_EQ(s.all->upperQuartile, c.upper);
        EXPECT_EQ(s.all->maximum, c.max);
        EXPECT_EQ(ValueStatistics::averageText(s.average), c.average);
        ASSERT_TRUE(s.night);
        EXPECT_EQ(s.night->count, c.nightCount);
        EXPECT_EQ(s.night->minimum, c.nightMin);
        EXPECT_EQ(s.night->maximum, c.nightMax);
        // The night box stands on the all-rows scale.
        EXPECT_EQ((*s.nightBox())[5], c.min);
        EXPECT_EQ((*s.nightBox())[6], c.max);
    }
}

TEST(ValueStatisticsTest, WithoutRowsOrDates)
{
    const QStringList lines = steadyRows(utc(2025, 6, 1, 12, 0), 3, 600);
    const SunHoursOfDay sun = fixedSun(20, 6);
    // A start past the table: nothing to show, and no wrong pattern either.
    const TableStatistics past = ValueStatistics::compute(tableRows(lines), 1, 10, sun,
                                                          QTimeZone::utc());
    EXPECT_FALSE(past.dateFormatProblem);
    EXPECT_FALSE(past.all);
    EXPECT_FALSE(past.allBox());
    // Day rows only: no night figures.
    const TableStatistics dayOnly = ValueStatistics::compute(tableRows(lines), 1, 1, sun,
                                                             QTimeZone::utc());
    EXPECT_TRUE(dayOnly.all);
    EXPECT_FALSE(dayOnly.night);
    EXPECT_FALSE(dayOnly.nightBox());
    // The first data row's date does not read: the pattern is wrong.
    const TableStatistics wrong = ValueStatistics::compute(
        tableRows({QStringLiteral("1 June;3"), lines.at(1)}), 1, 1, sun, QTimeZone::utc());
    EXPECT_TRUE(wrong.dateFormatProblem);
    EXPECT_FALSE(wrong.all);
}

// The sun is asked once per day of the data, not once per row.
TEST(ValueStatisticsTest, SunHoursOncePerDay)
{
    int asked = 0;
    const SunHoursOfDay sun = [&](const QDate &) {
        ++asked;
        return SunHours{20, 6};
    };
    const TableStatistics s = ValueStatistics::compute(
        tableRows(steadyRows(utc(2025, 6, 1, 0, 0), 3 * 144, 600)), 1, 1, sun, QTimeZone::utc());
    EXPECT_EQ(s.all->count, 3 * 144);
    EXPECT_EQ(asked, 3);
    // Night: up to and including 06:00 and from 20:00 on; 37 + 24 rows a day.
    EXPECT_EQ(s.night->count, 3 * (37 + 24));
}

TEST(ValueStatisticsTest, BlockAverageAndFigures)
{
    BlockAverage average;
    for (int i = 1; i <= 1234; ++i)
        average.add(float(i));
    EXPECT_NEAR(average.mean(), 617.5, 1e-3);
    EXPECT_EQ(BlockAverage().mean(), 0.0f);
    EXPECT_EQ(ValueStatistics::figure(3.456f, QStringLiteral(",")), QStringLiteral("3,46"));
    EXPECT_EQ(ValueStatistics::figure(-0.5f, QStringLiteral(".")), QStringLiteral("-0.50"));
    EXPECT_EQ(ValueStatistics::averageText(2.5f), QStringLiteral("2.50"));
}

// Heights are measured from the bottom edge on the drawing range.
TEST(BoxPlotGeometryTest, PartsOnTheDrawingRange)
{
    const QSizeF size(40, 100);
    const auto up = [&](double y) { return size.height() - y; };
    const BoxPlotGeometry g =
        BoxPlotGeometry::of(BoxPlotValues::fromArray({0, 2, 4, 6, 10, 0, 10}), size);
    EXPECT_DOUBLE_EQ(up(g.lowerWhisker.y1()), 0);
    EXPECT_DOUBLE_EQ(up(g.lowerWhisker.y2()), 20);
    EXPECT_DOUBLE_EQ(up(g.upperWhisker.y2()), 60);
    EXPECT_DOUBLE_EQ(up(g.upperWhisker.y1()), 100);
    EXPECT_DOUBLE_EQ(up(g.box.bottom()), 20);
    EXPECT_DOUBLE_EQ(up(g.box.top()), 60);
    EXPECT_DOUBLE_EQ(g.box.left(), 8);
    EXPECT_DOUBLE_EQ(g.box.width(), 24);
    EXPECT_DOUBLE_EQ(up(g.median.y1()), 40);
    EXPECT_DOUBLE_EQ(g.median.x1(), 9);
    EXPECT_DOUBLE_EQ(g.median.x2(), 31);
    EXPECT_DOUBLE_EQ(g.lowerWhisker.x1(), 20);

    const BoxPlotGeometry night =
        BoxPlotGeometry::of(BoxPlotValues::fromArray({2, 3, 5, 6, 8, 0, 10}), size);
    EXPECT_DOUBLE_EQ(up(night.lowerWhisker.y1()), 20);
    EXPECT_DOUBLE_EQ(up(night.upperWhisker.y1()), 80);

    // Frost: negative values stay above the bottom while the range starts below them.
    const BoxPlotGeometry frost =
        BoxPlotGeometry::of(BoxPlotValues::fromArray({-5, -4, -3, -2, 5, -5, 5}), size);
    EXPECT_DOUBLE_EQ(up(frost.lowerWhisker.y1()), 0);
    EXPECT_DOUBLE_EQ(up(frost.median.y1()), 20);

    // All values equal: a flat box at mid-height instead of a division by zero.
    const BoxPlotGeometry flat =
        BoxPlotGeometry::of(BoxPlotValues::fromArray({3, 3, 3, 3, 3, 3, 3}), size);
    for (double y : {flat.box.top(), flat.box.bottom(), flat.median.y1(),
                     flat.upperWhisker.y1(), flat.lowerWhisker.y1()})
        EXPECT_DOUBLE_EQ(y, 50);

    // A view without data: the whole height, the median on the bottom edge.
    const BoxPlotGeometry fresh = BoxPlotGeometry::of(BoxPlotValues(), size);
    EXPECT_DOUBLE_EQ(fresh.box.top(), 0);
    EXPECT_DOUBLE_EQ(fresh.median.y1(), 100);
}

// The fast clock agrees with the time zone database hour by hour through a year with two
// offset changes.
TEST(RowClockTest, AgreesWithTheZoneAcrossOffsetChanges)
{
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    RowClock clock(zone);
    const qint64 from = utc(2024, 12, 31, 0, 0).toSecsSinceEpoch();
    for (qint64 s = from; s < from + 367 * 86400; s += 1170) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(s, zone);
        const RowClock::Reading r = clock.at(s);
        ASSERT_EQ(r.date, local.date()) << s;
        ASSERT_EQ(r.dayOfYear, local.date().dayOfYear()) << s;
        ASSERT_DOUBLE_EQ(r.hours, local.time().hour() + local.time().minute() / 60.0) << s;
    }
}

TEST(RowClockTest, SiteDefaultsEachCoordinate)
{
    struct Case {
        AnalysisSite site;
        double longitude, latitude;
    };
    for (const Case &c : {Case{{0, 0}, 11.0, 52.0}, Case{{8.5, 0}, 8.5, 52.0},
                          Case{{0, 48.1}, 11.0, 48.1}, Case{{-3.2, 40.4}, -3.2, 40.4}}) {
        EXPECT_EQ(c.site.withDefaults().longitude, c.longitude);
        EXPECT_EQ(c.site.withDefaults().latitude, c.latitude);
    }
}
