/*
 * Maps the report window's pop-up entries to report settings and back, and holds the rules for
 * which changes rebuild the table's columns. measureFor and entriesFor convert between a (measure
 * entry, averaging entry) pair and a ReportMeasure; measureTitle goes through entriesFor to
 * measureEntryTitle. The change methods edit the held settings in place and ignore entries out of
 * range.
 */
#include "reports/ActivityReportChoices.h"

#include <QCoreApplication>

#include <climits>

namespace tessivar {

namespace {

// The taxon keys whose changes among each other, in changeLevel, ask for rebuilt columns.
bool namesSingleTaxa(ReportLevel level)
{
    return level == ReportLevel::Abbrev || level == ReportLevel::Scientific
           || level == ReportLevel::Name;
}

} // namespace

ActivityReportChoices ActivityReportChoices::firstShowing(std::optional<qint64> reportSpecies)
{
    ActivityReportChoices choices;
    choices.m_settings.level =
        reportSpecies ? reportLevelFromIndex(*reportSpecies) : ReportLevel::Abbrev;
    choices.m_settings.grouping = ReportGrouping::Filecode;
    choices.m_settings.measure = ReportMeasure::Seconds;
    choices.m_settings.timeBaseSeconds = 60;
    return choices;
}

std::optional<ReportMeasure> ActivityReportChoices::measureFor(int measureEntry,
                                                              int averagingEntry)
{
    // An averaging entry outside 0..2 falls back to 0. Example: measure entry 1 with averaging
    // entry 2 gives ReportMeasure(6).
    const int averaging = averagingEntry < 0 || averagingEntry > 2 ? 0 : averagingEntry;
    switch (measureEntry) {
    case 0:
        return ReportMeasure(averaging);  // 0, 1, 2
    case 1:
        return ReportMeasure(4 + averaging);  // 4, 5, 6
    // The five second classes ignore the averaging entry.
    case FiveSecondEntry:
        return ReportMeasure::FiveSecondClasses;
    case 4:
        return averaging == 0 ? ReportMeasure::MinutesWithActivity
                              : ReportMeasure(11 + averaging);  // 9, 12, 13
    case TimeBaseEntry:
        return averaging == 0 ? ReportMeasure::TimeBaseClasses
                              : ReportMeasure(13 + averaging);  // 11, 14, 15
    default:
        return std::nullopt;
    }
}

std::pair<int, int> ActivityReportChoices::entriesFor(ReportMeasure measure)
{
    // The measure's rate, as 0 to 2, becomes the averaging entry; the five second classes always
    // show averaging entry 0.
    const int rate = int(measureRate(measure));  // None 0, Night 1, SampleTime 2
    switch (measureBase(measure)) {
    case MeasureBase::Seconds:
        return {0, rate};
    case MeasureBase::Sequences:
        return {1, rate};
    case MeasureBase::FiveSecondClasses:
        return {FiveSecondEntry, 0};
    case MeasureBase::Minutes:
        return {4, rate};
    case MeasureBase::TimeBaseClasses:
        return {TimeBaseEntry, rate};
    }
    // Reached only when the base matches none of the cases above.
    return {0, 0};
}

int ActivityReportChoices::levelEntry(ReportLevel level)
{
    return int(level);  // the pop-up lists the levels in their declared order
}

int ActivityReportChoices::groupingEntry(ReportGrouping grouping)
{
    return int(grouping);
}

bool ActivityReportChoices::changeLevel(int entry)
{
    // Decided from the level before the change: a rebuild is asked for only when the current key
    // names single taxa and the new entry is 0, 1 or 2. Entries 3 and 4 still change the level,
    // but answer false.
    const bool rebuild = namesSingleTaxa(m_settings.level) && entry >= 0 && entry < 3;
    if (entry >= 0 && entry <= 4)
        m_settings.level = reportLevelFromIndex(entry);
    return rebuild;
}

void ActivityReportChoices::changeGrouping(int entry)
{
    if (entry >= 0 && entry <= 5)
        m_settings.grouping = ReportGrouping(entry);
}

void ActivityReportChoices::changeMeasure(int measureEntry, int averagingEntry)
{
    // Set from the measure entry alone, before the measure is checked, so entries 2 and 5 enable
    // averaging even though they keep the measure.
    m_averagingEnabled = measureEntry != FiveSecondEntry;
    if (const auto measure = measureFor(measureEntry, averagingEntry))
        m_settings.measure = *measure;
}

void ActivityReportChoices::takeTimeBase(std::optional<qint64> preference)
{
    // The upper bound keeps the cast to unsigned exact; 0, negatives and larger values keep the
    // current time base.
    if (preference && *preference > 0 && *preference <= qint64(UINT_MAX))
        m_settings.timeBaseSeconds = unsigned(*preference);
}

QString ActivityReportChoices::timeBaseTitle() const
{
    return QCoreApplication::translate("ActivityReport", "Time base %1 seconds")
        .arg(m_settings.timeBaseSeconds);
}

QString ActivityReportChoices::measureEntryTitle(int entry) const
{
    switch (entry) {
    case 0:
        return QCoreApplication::translate("ActivityReport", "Seconds");
    case 1:
        return QCoreApplication::translate("ActivityReport", "Sequences");
    case FiveSecondEntry:
        return QCoreApplication::translate("ActivityReport", "5 second classes");
    case 4:
        return QCoreApplication::translate("ActivityReport", "Minutes with activity");
    case TimeBaseEntry:
        return timeBaseTitle();
    default:
        return QString();
    }
}

QString ActivityReportChoices::measureTitle() const
{
    return measureEntryTitle(entriesFor(m_settings.measure).first);
}

} // namespace tessivar
