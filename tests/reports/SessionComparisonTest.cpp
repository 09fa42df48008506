// The session comparison's walk: which recordings share a row, and the markers of the rows
// without a partner.
#include "reports/QtPrinters.h"
#include "reports/SessionComparison.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// "A@0" is a recording of the left session at second 0, "B@1" one of the right session;
// "A@-" has no time. Indices follow the order written.
std::vector<ComparedRecording> recordings(const QStringList &items)
{
    // Each item becomes one recording, in the order written, so a case's expected rows can name
    // recordings by that position.
    std::vector<ComparedRecording> list;
    for (const QString &item : items) {
        ComparedRecording r;
        // Only a leading 'A' makes a left recording; every other item counts as the right session.
        r.left = item.startsWith(QLatin1Char('A'));
        const QString time = item.section(QLatin1Char('@'), 1);
        // A "-" in place of a time leaves hasTime false and timeMs at 0.
        r.hasTime = time != QLatin1String("-");
        // 21:00:00 on some night, plus the offset.
        r.timeMs = r.hasTime ? 1'686'855'600'000 + qint64(time.toDouble() * 1000) : 0;
        // Taken before push_back, so the first recording gets index 0 and the second gets 1.
        r.index = int(list.size());
        list.push_back(r);
    }
    return list;
}

// Rows as "left|right" with the recordings' indices, "-" for an empty side.
QStringList rowTexts(const ComparisonLayout &layout)
{
    QStringList rows;
    // A side below zero is empty, so a row with left 2 and right -1 becomes "2|-".
    for (const ComparisonRow &row : layout.rows)
        rows.append((row.left < 0 ? QStringLiteral("-") : QString::number(row.left))
                    + QLatin1Char('|')
                    + (row.right < 0 ? QStringLiteral("-") : QString::number(row.right)));
    return rows;
}

// Each marker becomes "location+length", joined by spaces, so ranges {0,3} and {4,1} read "0+3
// 4+1" and an empty list reads as an empty text.
QString rangeTexts(const QList<RowRange> &ranges)
{
    QStringList texts;
    for (const RowRange &r : ranges)
        texts.append(QStringLiteral("%1+%2").arg(r.location).arg(r.length));
    return texts.join(QLatin1Char(' '));
}

// One table case: the recordings in the recordings() notation, the pairing tolerance in seconds,
// whether same-time recordings are skipped, and the expected rows and markers.
struct Case {
    const char *name;
    QStringList recordings;
    double tolerance;
    bool ignoreSameTime;
    QStringList rows;
    QString left;   // markers of left-only rows
    QString right;  // markers of right-only rows
};

TEST(SessionComparisonTest, PairsRecordingsWithinTheToleranceAndMarksTheOthers)
{
    // Marker locations count rows, not recordings. With "A@0", "A@0", "B@30" kept, rows 0 and 1
    // are left-only and merge into "0+2", and the right-only row is row 2, giving "2+1". With the
    // skip option the right-only row moves up to row 1.
    const Case cases[] = {
        {"one second apart within 2 s share a row", {"A@0", "B@1"}, 2, false, {"0|1"}, "", ""},
        {"at 0 s only equal times pair", {"A@0", "B@1"}, 0, false, {"0|-", "-|1"}, "0+1", "1+1"},
        {"equal times pair at 0 s", {"A@0", "B@0"}, 0, false, {"0|1"}, "", ""},
        {"the right one first still pairs, left stays left", {"B@0", "A@1"}, 2, false,
         {"1|0"}, "", ""},
        {"the tolerance is inclusive", {"A@0", "B@5"}, 5, false, {"0|1"}, "", ""},
        {"beyond the tolerance", {"A@0", "B@5.5"}, 5, false, {"0|-", "-|1"}, "0+1", "1+1"},
        {"same time skipped with the option", {"A@0", "A@0", "B@30"}, 2, true,
         {"0|-", "-|2"}, "0+1", "1+1"},
        {"same time kept without the option", {"A@0", "A@0", "B@30"}, 2, false,
         {"0|-", "1|-", "-|2"}, "0+2", "2+1"},
        {"three left-only rows make one marker", {"A@0", "A@10", "A@20", "B@100"}, 2, false,
         {"0|-", "1|-", "2|-", "-|3"}, "0+3", "3+1"},
        {"a full row lets the next recording open its own", {"A@0", "B@1", "A@2"}, 2, false,
         {"0|1", "2|-"}, "1+1", ""},
        {"one paired row between two ends the marker",
         {"A@0", "A@100", "B@100", "A@200"}, 2, false, {"0|-", "1|2", "3|-"}, "0+1 2+1", ""},
        {"a session without recordings marks every row", {"B@0", "B@10", "B@20"}, 2, false,
         {"-|0", "-|1", "-|2"}, "", "0+3"},
        {"recordings without a time come first and never pair", {"A@0", "B@-", "A@-"}, 10,
         false, {"2|-", "-|1", "0|-"}, "0+1 2+1", "1+1"},
        {"a partner of the other session after an own recording", {"A@0", "A@1", "B@2"}, 2,
         false, {"0|-", "1|2"}, "0+1", ""},
        {"nothing to compare", {}, 2, false, {}, "", ""},
    };
    for (const Case &c : cases) {
        const ComparisonLayout layout =
            SessionComparison::pair(recordings(c.recordings), c.tolerance, c.ignoreSameTime);
        EXPECT_EQ(rowTexts(layout), c.rows) << c.name;
        EXPECT_EQ(rangeTexts(layout.markersLeft), c.left) << c.name;
        EXPECT_EQ(rangeTexts(layout.markersRight), c.right) << c.name;
        // No recording is dropped except a skipped same-time one.
        int listed = 0;
        for (const ComparisonRow &row : layout.rows)
            listed += (row.left >= 0) + (row.right >= 0);
        // With the skip option fewer recordings than given may appear, so the count is only
        // checked without it.
        if (!c.ignoreSameTime)
            EXPECT_EQ(listed, c.recordings.size()) << c.name;
    }
}

// Ranges join when one starts where the previous ends. Here {0,1},{1,1},{2,1} become 0+3, {4,1}
// stays alone because row 3 lies between, and {6,1},{7,1} become 6+2.
TEST(SessionComparisonTest, MarkerRunsJoinOnlyWithoutAGap)
{
    const QList<RowRange> single{{4, 1}};
    EXPECT_EQ(SessionComparison::mergeMarkers(single), single);
    EXPECT_EQ(SessionComparison::mergeMarkers({}), QList<RowRange>());
    EXPECT_EQ(rangeTexts(SessionComparison::mergeMarkers({{0, 1}, {1, 1}, {2, 1}, {4, 1},
                                                          {6, 1}, {7, 1}})),
              QStringLiteral("0+3 4+1 6+2"));
}

TEST(SessionComparisonTest, ToleranceIsReadFromTheStartOfATitle)
{
    // The number at the start of the title is the tolerance. A comma works as the decimal point
    // ("1,5 s" gives 1.5), and a title without a leading number gives 0.
    const std::pair<const char *, double> cases[] = {
        {"0 s tolerance", 0}, {"10 s", 10}, {"2.5 s", 2.5}, {"1,5 s", 1.5}, {"s", 0}, {"", 0},
    };
    for (const auto &[title, value] : cases)
        EXPECT_DOUBLE_EQ(SessionComparison::toleranceFromTitle(QString::fromUtf8(title)), value)
            << title;
}

} // namespace
} // namespace tessivar::test
