/*
 * Checks how TemperatureData turns temperature sessions into chart values, how TemperatureChart
 * builds axes and plots from that data, and how TemperatureCsv writes it as text and files. The
 * helpers build sessions in the Europe/Berlin zone in 2024. withReadings makes one recorded night
 * with half-hourly readings. daily makes a day summary with an optional minimum, an optional
 * maximum and activity counts. setUp runs TemperatureData::setup on them. With one session the
 * chart is a time-of-night plot of its readings; with several it is a per-day plot with entries,
 * gap bands and activity bars.
 */
#include "graphs/TemperatureChart.h"
#include "graphs/TemperatureCsv.h"
#include "graphs/TemperatureData.h"

#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "services/CsvSeparators.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A fixed zone makes day and clock arithmetic the same on every machine; Berlin changes to summer
// time on 31 March 2024, which the daysBetween checks cross.
const QTimeZone Berlin("Europe/Berlin");

// Noon by default, so a date never sits near midnight where a zone shift could move it to another
// day; the year is fixed at 2024, a leap year.
QDateTime at(int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), Berlin);
}

// A session of one night whose readings, one per half hour from 21:00, have `temps`.
TemperatureSession withReadings(QList<double> temps, int day = 1)
{
    TemperatureSession s;
    s.sampleDate = at(6, day);
    s.identifierLabel = QStringLiteral("S%1").arg(day);
    // hasRecord is what lets the readings count; daily leaves it unset, and the histogram test
    // relies on that.
    s.hasRecord = true;
    // Readings start at 21:00 and step by 1800 s, so {4.3, 9.0, 17.8} sit at 21:00, 21:30 and
    // 22:00; chart x values are seconds from the first of them.
    QDateTime t = at(6, day, 21);
    for (double c : temps) {
        s.readings.append({t, c});
        t = t.addSecs(1800);
    }
    return s;
}

// A day summary with no readings and no record: lo and hi may be empty, and seconds are 2.5 per
// recording, so a count of 40 gives recordingSeconds 100, the value the RecordingTime case
// expects.
TemperatureSession daily(int month, int day, std::optional<double> lo, std::optional<double> hi,
                         int count = 0, int listed = 0)
{
    TemperatureSession s;
    s.sampleDate = at(month, day);
    s.tempMin = lo;
    s.tempMax = hi;
    s.recordingCount = count;
    s.recordingSeconds = count * 2.5;
    s.listedCount = listed;
    s.listedSeconds = listed * 2.5;
    return s;
}

// Sets up in the Berlin zone; by default every recording counts and the activity measure is the
// recording count.
TemperatureData setUp(const QList<TemperatureSession> &sessions, bool listedOnly = false,
                      TemperatureActivity activity = TemperatureActivity::Recordings)
{
    TemperatureData data;
    data.setup(sessions, activity, listedOnly, Berlin);
    return data;
}

TEST(TemperatureData, LimitsOfOneOrSeveralSessions)
{
    struct Case {
        const char *name;
        QList<TemperatureSession> sessions;
        int min, max;
    };
    // With one session the lower limit is the floor of the lowest reading (-3.2 → -4) and the
    // upper its ceiling (17.8 → 18), and the lower limit is never above zero. With several, the
    // floored minimum is lowered again to an even number (-2.5 → -3 → -4, -0.4 → -1 → -2, while -2
    // stays). Missing values are skipped, and a session without a record gives 0 and 0.
    const std::vector<Case> cases = {
        {"one session above zero", {withReadings({4.3, 9.0, 17.8})}, 0, 18},
        {"one session below zero: no even rounding", {withReadings({-3.2, 0, 12.0})}, -4, 12},
        {"one session without record", {daily(6, 1, 3, 9)}, 0, 0},
        {"several, lowest -2.5", {daily(6, 1, -2.5, 8), daily(6, 2, 1, 14.2)}, -4, 15},
        {"several, lowest -0.4", {daily(6, 1, -0.4, 8), daily(6, 2, 1, 9)}, -2, 9},
        {"several, lowest -2.0 stays even", {daily(6, 1, -2, 8), daily(6, 2, 1, 9)}, -2, 9},
        {"several above zero", {daily(6, 1, 5, 8), daily(6, 2, 6, 9)}, 0, 9},
        {"several missing values: limits of those present",
         {daily(6, 1, {}, 8), daily(6, 2, -5.5, {})}, -6, 8},
    };
    for (const Case &c : cases) {
        const TemperatureData data = setUp(c.sessions);
        EXPECT_EQ(data.tempMin(), c.min) << c.name;
        EXPECT_EQ(data.tempMax(), c.max) << c.name;
        // multipleSessions holds for exactly the cases that pass more than one session.
        EXPECT_EQ(data.multipleSessions(), c.sessions.size() > 1) << c.name;
    }
}

TEST(TemperatureData, BandsMarkMissingDaysOnly)
{
    const TemperatureData data =
        setUp({daily(6, 5, 1, 2), daily(6, 1, 1, 2), daily(6, 2, 1, 2), daily(6, 2, 3, 4)});
    ASSERT_EQ(data.entries().size(), 4);  // same date twice: two entries, not merged
    EXPECT_EQ(data.entries()[0].date, at(6, 1));
    // The band starts at the 2 June point, 86400 s after the first entry, and spans the three days
    // to 5 June; consecutive days get no band.
    EXPECT_EQ(data.entries()[3].date, at(6, 5));
    // One band from the 2 June point, three days long; none between 1 and 2 June.
    EXPECT_EQ(data.limitBands(), QList<TemperatureBand>({{86400, 3 * 86400}}));
    // Over a change of daylight saving time the days stay calendar days.
    EXPECT_EQ(TemperatureData::daysBetween(at(3, 30, 23), at(3, 31, 1), Berlin), 1);
    // Reversed arguments give a negative count: from 2 April back to 30 March is -3 days.
    EXPECT_EQ(TemperatureData::daysBetween(at(4, 2), at(3, 30), Berlin), -3);

    // One session has no bands.
    EXPECT_TRUE(setUp({withReadings({1, 2})}).limitBands().isEmpty());
}

TEST(TemperatureData, ActivityByMeasureAndFilter)
{
    // Counts are 12/0 and 40/7, which at 2.5 s each are 30 and 100 seconds. listedOnly switches to
    // the listed numbers, RecordingTime switches to the seconds, and batMax follows whichever
    // measure is used.
    const QList<TemperatureSession> sessions = {daily(6, 1, 1, 2, 12, 0),
                                                daily(6, 2, 1, 2, 40, 7)};
    const TemperatureData all = setUp(sessions);
    EXPECT_EQ(all.entries()[0].recordings, 12);
    EXPECT_EQ(all.batMax(), 40);
    const TemperatureData listed = setUp(sessions, true);
    EXPECT_EQ(listed.entries()[0].recordings, 0);  // the filter hides all of them
    EXPECT_EQ(listed.batMax(), 7);
    const TemperatureData seconds = setUp(sessions, false, TemperatureActivity::RecordingTime);
    EXPECT_EQ(seconds.entries()[1].recordings, 100);
    EXPECT_EQ(seconds.batMax(), 100);
}

TEST(TemperatureData, EmptySelectionKeepsTheData)
{
    TemperatureData data = setUp({daily(6, 1, -3, 8), daily(6, 4, 1, 9)});
    // An empty selection leaves the previous entries, band and limits (-3 → -4) in place instead
    // of clearing the chart.
    data.setup({}, TemperatureActivity::Recordings, false, Berlin);
    EXPECT_TRUE(data.multipleSessions());
    EXPECT_EQ(data.entries().size(), 2);
    EXPECT_EQ(data.limitBands().size(), 1);
    EXPECT_EQ(data.tempMin(), -4);
    // No sessions give no histogram at all, rather than an array of zeros.
    EXPECT_FALSE(TemperatureData::histogram({}).has_value());

    // Going to one session drops entries and bands.
    data.setup({withReadings({5, 6})}, TemperatureActivity::Recordings, false, Berlin);
    EXPECT_FALSE(data.multipleSessions());
    EXPECT_TRUE(data.entries().isEmpty());
    EXPECT_TRUE(data.limitBands().isEmpty());
    EXPECT_EQ(data.readings().size(), 2);
}

TEST(TemperatureData, HistogramClasses)
{
    // The classes are half a degree wide from -10 °C, 100 of them. The expected indices fit
    // round(2·t + 20) clamped to 0..99: -12 → -4 → 0, 0.2 → 20.4 → 20, 0.25 → 20.5 → 21, 39.7 →
    // 99.4 → 99, 39.9 → 99.8 → 100 → 99, 55 → 130 → 99.
    TemperatureSession a = withReadings({-12.0, 0.2, 0.25, 39.7, 39.9, 55});
    TemperatureSession b = daily(6, 2, 1, 2);  // no record: no readings count
    // Were sessions without a record counted, this 0.2 would make expected[20] two.
    b.readings = {{at(6, 2), 0.2}};
    const auto counters = TemperatureData::histogram({a, b});
    ASSERT_TRUE(counters.has_value());
    std::array<int, 100> expected{};
    expected[0] = 1;
    expected[20] = 1;
    expected[21] = 1;
    expected[99] = 3;  // 39.7, and 39.9 and 55 in the top class instead of past it
    EXPECT_EQ(*counters, expected);
}

TEST(TemperatureData, ReadingsFromArchiveSkipBadOnes)
{
    // Kept are maps whose date is a date-time and whose tempCelsius is a number, float or int
    // alike. Dropped are a text date, a text temperature, a missing date and an entry that is not
    // a map. The kept entries stay in their order.
    const QVariantList archived = {
        QVariantMap{{"date", at(6, 1, 21)}, {"tempCelsius", 12.5f}},
        QVariantMap{{"date", QStringLiteral("yesterday")}, {"tempCelsius", 3.0}},
        QVariantMap{{"date", at(6, 1, 22)}, {"tempCelsius", QStringLiteral("warm")}},
        QVariantMap{{"tempCelsius", 4.0}},
        QVariant(7),
        QVariantMap{{"date", at(6, 1, 23)}, {"tempCelsius", -1}},
    };
    EXPECT_EQ(TemperatureData::pointsFromArchive(archived),
              QList<TemperaturePoint>({{at(6, 1, 21), 12.5}, {at(6, 1, 23), -1}}));
}

TEST(TemperatureData, TickIntervals)
{
    struct Case {
        int min, max, interval;
    };
    // Equal or reversed limits still give an interval of 1, not zero or a negative step.
    for (const Case &c : std::vector<Case>{{-4, 28, 4},
                                           {-10, 35, 5},
                                           {0, 9, 1},
                                           {0, 47, 6},
                                           {0, 250, 30},
                                           {0, 1000, 200},
                                           {3, 3, 1},
                                           {5, 2, 1}})
        EXPECT_EQ(TemperatureData::yInterval(c.min, c.max), c.interval)
            << c.min << " .. " << c.max;
}

TEST(TemperatureChart, TimeAxisOfOneOrSeveralSessions)
{
    // 20:30 to 06:10: 34800 s, too long for 20 quarter hours.
    TemperatureSession night = withReadings({});
    // x is measured from the first reading, so location is 0 and length is the whole 9 h 40 min,
    // 34800 s; 20 quarter hours would cover only 18000 s.
    night.readings = {{at(6, 1, 20, 30), 10}, {at(6, 2, 6, 10), 5}};
    TemperatureAxis x = TemperatureChart::timeAxis(setUp({night}), Berlin);
    EXPECT_EQ(x.location, 0);
    EXPECT_EQ(x.length, 34800);
    EXPECT_EQ(x.major, 1800);
    // The label adds the offset to the origin: 3600 s after 20:30 is 21:30.
    EXPECT_EQ(TemperatureChart::timeLabel(3600, at(6, 1, 20, 30), "HH:mm", Berlin), "21:30");

    // One reading: span 0 gets a quarter hour.
    x = TemperatureChart::timeAxis(setUp({withReadings({4})}), Berlin);
    // A zero span would give an empty axis, so it is widened to a quarter hour, 900 s, which is
    // also the step.
    EXPECT_EQ(x.length, 900);
    EXPECT_EQ(x.major, 900);

    struct Case {
        int days;
        double major;
        int minor;
    };
    // Major steps grow from one day to two days, one week and two weeks. The minor ticks split a
    // step into days: 1 inside two days, 6 inside a week, 13 inside two weeks.
    for (const Case &c : std::vector<Case>{{9, 86400, 0}, {25, 172800, 1}, {45, 604800, 6},
                                           {120, 1209600, 13}}) {
        // Two sessions `days` apart: the ticks follow calendar days, not the entry count.
        TemperatureSession last = daily(5, 1, 1, 2);
        // sampleDate stays at noon, so addDays moves whole calendar days.
        last.sampleDate = last.sampleDate.addDays(c.days);
        const TemperatureData data = setUp({daily(5, 1, 1, 2), last});
        x = TemperatureChart::timeAxis(data, Berlin);
        EXPECT_EQ(x.major, c.major) << c.days;
        EXPECT_EQ(x.minorTicks, c.minor) << c.days;
        // Six hours of margin on each side: location -21600 and length span + 43200.
        EXPECT_EQ(x.location, -21600) << c.days;
        EXPECT_EQ(x.length, data.span() + 43200) << c.days;
    }
}

TEST(TemperatureChart, PlotsOfSeveralSessions)
{
    // The entries fall on 1, 2 and 5 June, and the 2 June minimum and the 5 June maximum are
    // missing. So each line has two points, with x in seconds from 1 June; 5 June is 4·86400.
    const TemperatureData data =
        setUp({daily(6, 1, -1, 8, 3), daily(6, 2, {}, 9, 5), daily(6, 5, 2, {}, 0)});
    const TemperatureChartLayout layout =
        TemperatureChart::line(data, TemperatureActivity::Recordings, QLocale::c(), Berlin);
    EXPECT_TRUE(layout.activityScale);
    EXPECT_EQ(layout.timeFormat, "dd.MM.");
    EXPECT_EQ(layout.temperatures, QList<QPointF>({{0, -1}, {4 * 86400, 2}}));
    EXPECT_EQ(layout.maxima, QList<QPointF>({{0, 8}, {86400, 9}}));
    // One bar per entry, the zero count included; one band for the gap from 2 to 5 June.
    EXPECT_EQ(layout.bars.size(), 3);
    EXPECT_EQ(layout.bands.size(), 1);
    // The lowest minimum of several sessions, -1, is lowered to the even -2.
    EXPECT_EQ(layout.y.location, -2);
    EXPECT_EQ(layout.activity.length, 10);  // batMax 5: interval 1
    EXPECT_EQ(layout.activityTitle, "bat recordings");
    EXPECT_TRUE(layout.xTitle.startsWith("Sampling from ")) << layout.xTitle.toStdString();

    // One session gives a time axis over its readings, no activity scale, and its identifier as
    // the title.
    const TemperatureChartLayout one = TemperatureChart::line(
        setUp({withReadings({3, 4})}), TemperatureActivity::Recordings, QLocale::c(), Berlin);
    EXPECT_FALSE(one.activityScale);
    EXPECT_EQ(one.xTitle, "S1");
    EXPECT_EQ(one.timeFormat, "HH:mm");
    EXPECT_EQ(one.temperatures, QList<QPointF>({{0, 3}, {1800, 4}}));
}

TEST(TemperatureChart, HistogramCountAxis)
{
    struct Case {
        int highest;
        double major;
        int minor;
        double length;
    };
    // The count axis keeps steps of 5 with no minor ticks up to 250, 25 with 5 minor ticks at 251,
    // and 100 with 25 at 1001; a zero count still gets a length of 5.
    for (const Case &c : std::vector<Case>{
             {250, 5, 0, 250}, {251, 25, 5, 251}, {1001, 100, 25, 1001}, {0, 5, 0, 5}}) {
        TemperatureData::Histogram counters{};
        counters[40] = c.highest;
        const TemperatureHistogramLayout h = TemperatureChart::histogram(counters, "t");
        EXPECT_EQ(h.y.major, c.major) << c.highest;
        EXPECT_EQ(h.y.minorTicks, c.minor) << c.highest;
        EXPECT_EQ(h.y.length, c.length) << c.highest;
        // The x axis spans the 100 half-degree classes, from -10 to 40 °C.
        EXPECT_EQ(h.x.location, -10);
        EXPECT_EQ(h.x.length, 50);
        // Class 40 sits at -10 + 40·0.5 = 10 °C, the bar's x, and its height is the count.
        EXPECT_EQ(h.bars[40], QPointF(10, c.highest));
    }
}

TEST(TemperatureChart, ZoomKeepsTimeOnlyAndIgnoresClicks)
{
    const TemperatureAxis whole{-21600, 30 * 86400.0, 172800, 1};
    // A click without movement gives equal ends and therefore no zoom.
    EXPECT_FALSE(TemperatureChart::zoomed(whole, 5000, 5000).has_value());
    // The ends are given high to low and come back ordered, from day 1 to day 8, and a week's
    // width gets a one-day step.
    const auto z = TemperatureChart::zoomed(whole, 8 * 86400.0, 86400);
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ(z->location, 86400);
    EXPECT_EQ(z->length, 7 * 86400);
    EXPECT_EQ(z->major, 86400);
}

TemperatureCsv::Format semicolonCrLfComma()
{
    TemperatureCsv::Format f;
    // Index 1 of each separator list gives the semicolon and the CR LF that the expected text
    // below splits on.
    f.column = csvColumnSeparator(1);
    f.line = csvLineSeparator(1);
    f.decimalComma = true;
    f.locale = QLocale(QLocale::German, QLocale::Germany);
    f.zone = Berlin;
    return f;
}

TEST(TemperatureCsv, ThreeLayouts)
{
    const TemperatureCsv::Format f = semicolonCrLfComma();
    TemperatureSession s = withReadings({12.5, -0.25});
    s.tempMin = -0.25;
    s.tempMax = 12.5;
    const TemperatureData one = setUp({s});

    const QStringList readings =
        TemperatureCsv::text(TemperatureCsv::Layout::Readings, one, {}, f).split("\r\n");
    // There is no trailing line break, so the header and two rows split into exactly three parts.
    ASSERT_EQ(readings.size(), 3);
    EXPECT_EQ(readings[0], "timestamp;temp C");
    // German date format and decimal comma: 12.5 is written 12,5.
    EXPECT_TRUE(readings[1].endsWith(" 21:00;12,5")) << readings[1].toStdString();
    EXPECT_TRUE(readings[1].startsWith("01.06.2024")) << readings[1].toStdString();
    EXPECT_TRUE(readings[2].endsWith(";-0,25"));

    EXPECT_EQ(TemperatureCsv::text(TemperatureCsv::Layout::DailyValues, one, {}, f),
              "Date;Min Temp C;Max Temp C\r\n01.06.2024;-0,25;12,5");
    const TemperatureData several = setUp({daily(6, 1, -1.5, 8), daily(6, 3, {}, 9)});
    // A missing minimum leaves an empty field between the separators.
    EXPECT_EQ(TemperatureCsv::text(TemperatureCsv::Layout::DailyValues, several, {}, f),
              "Date;Min Temp C;Max Temp C\r\n01.06.2024;-1,5;8\r\n03.06.2024;;9");

    TemperatureData::Histogram counters{};
    counters[0] = 2;
    counters[99] = 1234;
    // Row i+1 is labelled -10 + 0.5·i with a decimal point even though decimalComma is set; 100
    // class rows plus the header make 101.
    const QString histogram =
        TemperatureCsv::text(TemperatureCsv::Layout::Histogram, one, counters, f);
    const QStringList rows = histogram.split("\r\n");
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows[0], "temp C;count");
    EXPECT_EQ(rows[1], "-10.0;2");
    EXPECT_EQ(rows[2], "-9.5;0");
    EXPECT_EQ(rows[100], "39.5;1234");
    EXPECT_FALSE(histogram.endsWith("\r\n"));
}

TEST(TemperatureCsv, EncodingsReadBackAndBadTargets)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("temp C;count\n-10.0;2 \u00b0");
    // Each encoding must give the text back unchanged, the degree sign included.
    for (int entry : {4, 10, 30}) {
        const QString path = dir.filePath(QStringLiteral("t%1.csv").arg(entry));
        ASSERT_TRUE(TemperatureCsv::write(path, text, csvEncoding(entry)).ok()) << entry;
        const auto bytes = readFile(path);
        ASSERT_TRUE(bytes.ok());
        const auto back = TextCodec::decode(*bytes, csvEncoding(entry));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, text) << entry;
    }
    EXPECT_EQ(csvEncoding(4), TextEncoding::Utf8);

    // A folder that does not exist: a message naming the file, nothing written.
    const QString missing = dir.filePath(QStringLiteral("no/such/t.csv"));
    // The write fails before anything is created, and the message names the full path.
    const Status status = TemperatureCsv::write(missing, text, TextEncoding::Utf8);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.errorMessage().contains(missing)) << status.errorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // Text Mac Roman cannot hold: an error, and the existing file stays as it was.
    const QString kept = dir.filePath(QStringLiteral("t30.csv"));
    // t30.csv was written in the loop; the failed write must leave its bytes as they were, so they
    // still decode to the loop's text.
    EXPECT_FALSE(TemperatureCsv::write(kept, QStringLiteral("\u4e2d"), TextEncoding::MacRoman)
                     .ok());
    EXPECT_EQ(*TextCodec::decode(*readFile(kept), TextEncoding::MacRoman), text);
}

} // namespace
} // namespace tessivar::test
