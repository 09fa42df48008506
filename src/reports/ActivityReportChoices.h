#pragma once

#include "reports/ActivityReportSettings.h"

#include <QString>

#include <optional>

namespace tessivar {

// The report window's choices and what each change of its pop-ups asks of the next run:
// the taxon key, the column grouping, the measure from the measure and averaging pop-ups,
// the time base, and whether the table's columns are rebuilt. Kept apart from the window
// so that the rules are tested without one. A plain value; owned by the report window;
// GUI thread.
class ActivityReportChoices {
public:
    // Entries of the measure pop-up that name no measure.
    static constexpr int NoMeasureEntry1 = 2;
    static constexpr int NoMeasureEntry2 = 5;
    // The entry whose measure takes no averaging (five second classes).
    static constexpr int FiveSecondEntry = 3;
    // The entry whose title names the time base.
    static constexpr int TimeBaseEntry = 6;
    static constexpr int NightGroupingEntry = 2;

    // The first showing: rows keyed by the preference "ReportSpecies" (absent or outside
    // 0..4: abbreviation), columns by file code, measure 0, time base 60 s.
    static ActivityReportChoices firstShowing(std::optional<qint64> reportSpecies);

    // The measure of the measure pop-up's entry at the averaging pop-up's entry; nullopt for
    // entries that name no measure (2, 5, anything unknown).
    static std::optional<ReportMeasure> measureFor(int measureEntry, int averagingEntry);
    // The pop-up entries that show a measure (measure entry, averaging entry).
    static std::pair<int, int> entriesFor(ReportMeasure measure);
    static int levelEntry(ReportLevel level);
    static int groupingEntry(ReportGrouping grouping);

    const ActivityReportSettings &settings() const { return m_settings; }
    bool averagingEnabled() const { return m_averagingEnabled; }
    // The time-line box is offered only for nights.
    bool timeLineEnabled() const { return m_settings.grouping == ReportGrouping::Night; }

    // The taxon key pop-up chose `entry`; an entry above 4 keeps the key. Answers whether
    // the next run rebuilds the columns: only between keys that name single taxa
    // (abbreviation, scientific name, name).
    bool changeLevel(int entry);
    // The grouping pop-up chose `entry`; 6 or more keeps the grouping. The columns are
    // always rebuilt.
    void changeGrouping(int entry);
    // The measure or averaging pop-up changed. Entries that name no measure keep it; the
    // five second classes disable averaging, every other entry enables it. The columns are
    // kept.
    void changeMeasure(int measureEntry, int averagingEntry);
    // The window became key: a stored "ActivityReportTimeBase" above 0 becomes the time
    // base; absent or not positive keeps the last one. Does not recompute by itself.
    void takeTimeBase(std::optional<qint64> preference);
    // The title of the time-base entry of the measure pop-up.
    QString timeBaseTitle() const;
    // The title of an entry of the measure pop-up (the time-base entry with the current
    // time base); empty for the entries that name no measure.
    QString measureEntryTitle(int entry) const;
    // The title of the entry that shows the current measure; the chart's value axis is
    // titled with it.
    QString measureTitle() const;

private:
    ActivityReportSettings m_settings;
    bool m_averagingEnabled = true;
};

} // namespace tessivar
