// The report window's choices: the measure pop-up against the averaging pop-up, the
// preferences read at the first showing and on activation, and which changes rebuild the
// table's columns.
#include "reports/ActivityReportChoices.h"
#include "reports/QtPrinters.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// One row of the pop-up table: the measure entry, the averaging entry and the measure number
// measureFor should give.
struct MeasureCase {
    int measureEntry;
    int averagingEntry;
    std::optional<int> measure;  // nullopt: the entry names no measure
};

TEST(ActivityReportChoicesTest, MeasureAndAveragingPopUpsGiveTheMeasureNumber)
{
    // Entries 0, 1, 4 and 6 give three measures each, one per averaging entry. Entry 3 gives
    // measure 8 whatever the averaging, and entries 2, 5, 7 and -1 give none.
    const MeasureCase cases[] = {
        {0, 0, 0},  {0, 1, 1},  {0, 2, 2},  {1, 0, 4},   {1, 1, 5},   {1, 2, 6},
        {3, 0, 8},  {3, 1, 8},  {3, 2, 8},  {4, 0, 9},   {4, 1, 12},  {4, 2, 13},
        {6, 0, 11}, {6, 1, 14}, {6, 2, 15}, {2, 0, std::nullopt}, {5, 1, std::nullopt},
        {7, 0, std::nullopt}, {-1, 0, std::nullopt},
    };
    for (const MeasureCase &c : cases) {
        const auto measure = ActivityReportChoices::measureFor(c.measureEntry, c.averagingEntry);
        ASSERT_EQ(measure.has_value(), c.measure.has_value())
            << c.measureEntry << "," << c.averagingEntry;
        if (measure)
            EXPECT_EQ(int(*measure), *c.measure) << c.measureEntry << "," << c.averagingEntry;
        // entriesFor must map each measure back to entries that measureFor turns into the same
        // measure, including measure 8, which three pairs share.
        if (measure) {
            // The pop-ups can show every measure they give.
            const auto [m, a] = ActivityReportChoices::entriesFor(*measure);
            EXPECT_EQ(ActivityReportChoices::measureFor(m, a), measure);
        }
    }
}

TEST(ActivityReportChoicesTest, FiveSecondClassesDisableAveragingAndEmptyEntriesKeepTheMeasure)
{
    ActivityReportChoices choices = ActivityReportChoices::firstShowing(0);
    // Entry 1 with averaging 2 picks SequencesPerHourSample, and averaging stays enabled.
    choices.changeMeasure(1, 2);
    EXPECT_EQ(choices.settings().measure, ReportMeasure::SequencesPerHourSample);
    EXPECT_TRUE(choices.averagingEnabled());
    for (int empty : {2, 5}) {
        // Entries 2 and 5 name no measure, so changeMeasure keeps the previous measure rather than
        // clearing it.
        choices.changeMeasure(empty, 0);
        EXPECT_EQ(choices.settings().measure, ReportMeasure::SequencesPerHourSample) << empty;
    }
    // Entry 3 gives FiveSecondClasses whatever the averaging entry and turns averagingEnabled off;
    // entry 6 then turns it back on.
    choices.changeMeasure(3, 1);
    EXPECT_EQ(choices.settings().measure, ReportMeasure::FiveSecondClasses);
    EXPECT_FALSE(choices.averagingEnabled());
    choices.changeMeasure(6, 0);
    EXPECT_EQ(choices.settings().measure, ReportMeasure::TimeBaseClasses);
    EXPECT_TRUE(choices.averagingEnabled());
}

TEST(ActivityReportChoicesTest, FirstShowingKeysRowsByTheReportSpeciesPreference)
{
    // Preference values 1 to 4 pick Scientific, Name, Genus and Group. A value of 0, a negative or
    // out-of-range value, or no value at all falls back to Abbrev.
    const std::pair<std::optional<qint64>, ReportLevel> cases[] = {
        {std::nullopt, ReportLevel::Abbrev}, {-1, ReportLevel::Abbrev},
        {5, ReportLevel::Abbrev},           {99, ReportLevel::Abbrev},
        {0, ReportLevel::Abbrev},           {1, ReportLevel::Scientific},
        {2, ReportLevel::Name},             {3, ReportLevel::Genus},
        {4, ReportLevel::Group},
    };
    for (const auto &[preference, level] : cases) {
        const ActivityReportChoices choices = ActivityReportChoices::firstShowing(preference);
        // value_or(-100) only makes a missing preference printable in the failure message.
        EXPECT_EQ(choices.settings().level, level) << preference.value_or(-100);
        // Whatever the level, a first showing starts with Filecode grouping, the Seconds measure
        // and a 60 second time base.
        EXPECT_EQ(choices.settings().grouping, ReportGrouping::Filecode);
        EXPECT_EQ(choices.settings().measure, ReportMeasure::Seconds);
        EXPECT_EQ(choices.settings().timeBaseSeconds, 60u);
    }
}

TEST(ActivityReportChoicesTest, TimeBaseKeepsTheLastPositiveValue)
{
    ActivityReportChoices choices = ActivityReportChoices::firstShowing(0);
    // Zero, negative and missing time bases are each ignored, so the default 60 survives.
    for (const std::optional<qint64> bad : {std::optional<qint64>(0), std::optional<qint64>(-5),
                                            std::optional<qint64>()})
        choices.takeTimeBase(bad);
    EXPECT_EQ(choices.settings().timeBaseSeconds, 60u);
    EXPECT_EQ(choices.timeBaseTitle(), QStringLiteral("Time base 60 seconds"));
    // Once 120 is taken, a later 0 is ignored as well, and the title follows the kept value.
    choices.takeTimeBase(120);
    choices.takeTimeBase(0);
    EXPECT_EQ(choices.settings().timeBaseSeconds, 120u);
    EXPECT_EQ(choices.timeBaseTitle(), QStringLiteral("Time base 120 seconds"));
}

TEST(ActivityReportChoicesTest, OnlyChangesBetweenSingleTaxonKeysRebuildTheColumns)
{
    struct Case {
        int from;
        int to;
        bool rebuild;
        ReportLevel after;
    };
    // changeLevel returns true only when both the old and the new level are among Abbrev, Name and
    // Scientific. A false result still moves to a known new level, while an unknown entry such as
    // 7 changes nothing.
    const Case cases[] = {
        {0, 2, true, ReportLevel::Name},        // abbrev -> name
        {0, 1, true, ReportLevel::Scientific},  // abbrev -> scientific
        {0, 3, false, ReportLevel::Genus},      // abbrev -> genus
        {4, 0, false, ReportLevel::Abbrev},     // group -> abbrev
        {3, 4, false, ReportLevel::Group},      // genus -> group
        {0, 7, false, ReportLevel::Abbrev},     // an unknown entry keeps the key
    };
    for (const Case &c : cases) {
        ActivityReportChoices choices = ActivityReportChoices::firstShowing(c.from);
        EXPECT_EQ(choices.changeLevel(c.to), c.rebuild) << c.from << "->" << c.to;
        EXPECT_EQ(choices.settings().level, c.after) << c.from << "->" << c.to;
    }
}

TEST(ActivityReportChoicesTest, OnlyTheNightGroupingOffersTheTimeLine)
{
    ActivityReportChoices choices = ActivityReportChoices::firstShowing(0);
    EXPECT_FALSE(choices.timeLineEnabled());
    // Only Night grouping turns timeLineEnabled on, and moving from Night to Flag turns it off
    // again.
    choices.changeGrouping(ActivityReportChoices::NightGroupingEntry);
    EXPECT_EQ(choices.settings().grouping, ReportGrouping::Night);
    EXPECT_TRUE(choices.timeLineEnabled());
    choices.changeGrouping(6);  // unknown: kept
    EXPECT_EQ(choices.settings().grouping, ReportGrouping::Night);
    choices.changeGrouping(5);
    EXPECT_EQ(choices.settings().grouping, ReportGrouping::Flag);
    EXPECT_FALSE(choices.timeLineEnabled());
}

} // namespace
} // namespace tessivar::test
