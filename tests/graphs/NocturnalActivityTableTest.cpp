/*
 * Checks NocturnalActivityTable::text, which writes grouped bins of series arrays as delimited
 * rows. The header holds "Time" and one column per series, each followed by the separator. After
 * it comes one row per window, labelled by clock time, sunset offset or share of the night. encode
 * turns that text into bytes that start with FF FE.
 */
#include "graphs/NocturnalActivityTable.h"

#include "base/TextCodec.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

const QTimeZone Berlin("Europe/Berlin");

// "All" and one series with a few values in bins of the evening.
QList<SpeciesElement> twoSeries()
{
    SpeciesElement all;
    all.name = QStringLiteral("All");
    SpeciesElement pip;
    pip.name = QStringLiteral("Ppip");
    // Each listed bin gets 2 counts and 6.25 s in both series and 3 minutes in All; from 18:00 by
    // 10 minutes, 360 and 361 share the first window and 372 falls in the second.
    for (int bin : {360, 361, 372, 1376, 1379}) {
        for (SpeciesElement *s : {&all, &pip}) {
            s->countsArray[std::size_t(bin)] += 2;
            s->secondsArray[std::size_t(bin)] += 6.25;
        }
        all.minutesArray[std::size_t(bin)] += 3;
    }
    all.countsArray[0] = 5;  // before noon, in the share of the night: before sunset
    return {all, pip};
}

// Every line ends with the separator, so the last piece of the split must be empty and is dropped.
QStringList linesOf(const QString &text, const QString &lineSeparator = QStringLiteral("\n"))
{
    QStringList lines = text.split(lineSeparator);
    EXPECT_TRUE(lines.last().isEmpty()) << "the last line ends with the line separator";
    lines.removeLast();
    return lines;
}

TEST(NocturnalActivityTable, RowsWindowsAndCells)
{
    const QDateTime summer(QDate(2023, 7, 1), QTime(12, 0), Berlin);
    const NocturnalTableFormat german{QStringLiteral(";"), QStringLiteral("\r\n"), true,
                                      QLocale(QLocale::German, QLocale::Germany)};
    struct Case {
        const char *name;
        qint64 start, hours, binWidth;
        int values;
        bool percentage;
        int rows;
        QString firstRow, lastFullRow, lastRow;
    };
    // 12 h by 10 min gives 72 windows plus a closing 06:00 row with no values. 22 h from 13:00 by
    // 7 min gives 188 full windows from bin 60; the 189th starts at 1376 and holds only 1376 to
    // 1379, so it carries 2 + 2 = 4 instead of a closing row. Seconds: 2 × 6.25 = 12,5. Minutes:
    // All sums 3 + 3 = 6, Ppip counts its 2 bins with a sequence.
    const std::vector<Case> cases = {
        {"clock, 18 + 12 h by 10, sequences", 18, 12, 10, 0, false, 73,
         "01.07.23 18:00:00;4;4;", "02.07.23 05:50:00;0;0;", "02.07.23 06:00:00;"},
        {"bin width 7 from 13 for 22 h: the last window 1376 to 1379", 13, 22, 7, 0, false, 189,
         "01.07.23 13:00:00;0;0;", "02.07.23 10:49:00;0;0;", "02.07.23 10:56:00;4;4;"},
        {"seconds with a decimal comma", 18, 12, 10, 1, false, 73, "01.07.23 18:00:00;12,5;12,5;",
         "02.07.23 05:50:00;0;0;", "02.07.23 06:00:00;"},
        {"minutes: All sums, a series counts bins", 18, 12, 10, 2, false, 73,
         "01.07.23 18:00:00;6;2;", "02.07.23 05:50:00;0;0;", "02.07.23 06:00:00;"},
        {"share of the night", -1, 12, 10, 0, true, 13, "-10-0%;5;0;", "100-110%;0;0;",
         "110-120%;"},
    };
    for (const Case &c : cases) {
        NocturnalChartSettings settings;
        settings.startHour = c.start;
        settings.numberOfHours = c.hours;
        settings.binWidth = c.binWidth;
        settings.selectedValues = c.values;
        settings.percentageBased = c.percentage;
        const QStringList lines = linesOf(
            NocturnalActivityTable::text(twoSeries(), settings, summer, german, Berlin),
            german.lineSeparator);
        ASSERT_EQ(lines.size(), c.rows + 1) << c.name;
        EXPECT_EQ(lines.first(), QStringLiteral("Time;All;Ppip;")) << c.name;
        EXPECT_EQ(lines.at(1), c.firstRow) << c.name;
        EXPECT_EQ(lines.at(c.rows - 1), c.lastFullRow) << c.name << " " << qPrintable(lines.at(c.rows - 1));
        EXPECT_EQ(lines.last(), c.lastRow) << c.name;
    }
}

TEST(NocturnalActivityTable, SecondsWithoutGroupingSunsetOffsetsAndNoSession)
{
    QList<SpeciesElement> series = twoSeries();
    // With the third format field false, 1234.5 is written without a group separator.
    series[0].secondsArray[360] = 1234.5;
    NocturnalChartSettings settings;
    settings.binWidth = 1;
    settings.selectedValues = 1;
    const NocturnalTableFormat english{QStringLiteral(","), QStringLiteral("\n"), false,
                                       QLocale(QLocale::English, QLocale::UnitedStates)};
    const QDateTime summer(QDate(2023, 7, 1), QTime(12, 0), Berlin);
    QStringList lines =
        linesOf(NocturnalActivityTable::text(series, settings, summer, english, Berlin));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(",1234.5,6.25,"))) << qPrintable(lines.at(1));

    // From sunset: rows by their offset, starting an hour before it.
    settings.sunsetBased = true;
    // Labels are offsets from sunset: row 13 is 12 steps of 5 min after -1:00, i.e. 00:00, and row
    // 26 is 25 steps on, 01:05.
    settings.startHour = 14;
    settings.numberOfHours = 13;
    settings.binWidth = 5;
    settings.selectedValues = 0;
    lines = linesOf(NocturnalActivityTable::text(series, settings, summer, english, Berlin));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("-1:00,")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("-0:55,")));
    EXPECT_TRUE(lines.at(13).startsWith(QStringLiteral("00:00,")));
    EXPECT_TRUE(lines.at(26).startsWith(QStringLiteral("01:05,")));

    // No session: the header only; no series: labels only.
    EXPECT_EQ(NocturnalActivityTable::text(series, settings, QDateTime(), english, Berlin),
              QStringLiteral("Time,All,Ppip,\n"));
    // An invalid session time gives the header alone; without series the rows still carry labels:
    // one hour by 30 min is two windows and the closing 19:00 row.
    settings.sunsetBased = false;
    settings.startHour = 18;
    settings.numberOfHours = 1;
    settings.binWidth = 30;
    EXPECT_EQ(NocturnalActivityTable::text({}, settings, summer, english, Berlin),
              QStringLiteral("Time,\n7/1/23 6:00:00 PM,\n7/1/23 6:30:00 PM,\n"
                             "7/1/23 7:00:00 PM,\n"));
}

TEST(NocturnalActivityTable, LabelsKeepTheirStepsAcrossAClockChangeAndTheBytesAreUtf16)
{
    // The night the clocks go back: labels in the evening's offset, one step every 30 min.
    const QDateTime autumn(QDate(2023, 10, 28), QTime(12, 0), Berlin);
    // Defaults of 18:00 for 12 hours by 30 minutes: 24 windows plus the closing row, 25 rows below
    // the header.
    NocturnalChartSettings settings;
    settings.binWidth = 30;
    const NocturnalTableFormat german{QStringLiteral(";"), QStringLiteral("\n"), false,
                                      QLocale(QLocale::German, QLocale::Germany)};
    const QString text = NocturnalActivityTable::text(twoSeries(), settings, autumn, german,
                                                      Berlin);
    const QStringList lines = linesOf(text);
    ASSERT_EQ(lines.size(), 26);
    // Row 18 is 17 steps of 30 min after 18:00: 02:30, and the next reads 03:00 though the clocks
    // go back that night, so no hour repeats.
    EXPECT_TRUE(lines.at(18).startsWith(QStringLiteral("29.10.23 02:30:00;")));
    EXPECT_TRUE(lines.at(19).startsWith(QStringLiteral("29.10.23 03:00:00;")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("29.10.23 06:00:00;")));

    const QByteArray bytes = NocturnalActivityTable::encode(text);
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the UTF-16 little-endian byte-order mark; decoding as UTF-16 must give back the
    // same text.
    EXPECT_EQ(quint8(bytes[0]), 0xFF);
    EXPECT_EQ(quint8(bytes[1]), 0xFE);
    const auto decoded = TextCodec::decode(bytes, TextEncoding::Utf16);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, text);
}

} // namespace
} // namespace tessivar::test
