#pragma once

#include <QString>

#include <optional>

namespace tessivar {

// What a row of the activity report stands for: the taxon attribute that names it.
enum class ReportLevel {
    Abbrev,      // the taxon's abbreviation
    Scientific,  // genus, one blank, species
    Name,
    Genus,
    Group,
};

// What a column of the activity report stands for.
enum class ReportGrouping {
    Session,   // each selected session, in the order given
    Filecode,
    Night,     // the session's sample date
    Location,
    Project,
    Flag,
};

// The thirteen measures; the values are the numbers the report's outputs and the
// preferences know them by (3, 7 and 10 are unused).
enum class ReportMeasure {
    Seconds = 0,
    SecondsPerHourNight = 1,
    SecondsPerHourSample = 2,
    Sequences = 4,
    SequencesPerHourNight = 5,
    SequencesPerHourSample = 6,
    FiveSecondClasses = 8,
    MinutesWithActivity = 9,
    TimeBaseClasses = 11,
    MinutesPerHourNight = 12,
    MinutesPerHourSample = 13,
    TimeBaseClassesPerHourNight = 14,
    TimeBaseClassesPerHourSample = 15,
};

// What a measure counts before any rate is applied.
enum class MeasureBase { Seconds, Sequences, FiveSecondClasses, Minutes, TimeBaseClasses };
// Which hours a per-hour measure divides by.
enum class MeasureRate { None, Night, SampleTime };

// The four choices one run of the activity report is computed with. A plain value, handed
// to the worker that computes the table; any thread.
struct ActivityReportSettings {
    ReportLevel level = ReportLevel::Abbrev;
    ReportGrouping grouping = ReportGrouping::Session;
    ReportMeasure measure = ReportMeasure::Seconds;
    // Width of a time-base class in seconds (measures 11, 14 and 15).
    unsigned timeBaseSeconds = 60;

    friend bool operator==(const ActivityReportSettings &,
                           const ActivityReportSettings &) = default;
};

// The level of the preference value "ReportSpecies" (0 abbreviation ... 4 group); other
// values give the abbreviation.
ReportLevel reportLevelFromIndex(qint64 index);
// The measure of a number; nullopt for 3, 7, 10 and anything outside 0..15.
std::optional<ReportMeasure> reportMeasureFromIndex(qint64 index);
MeasureBase measureBase(ReportMeasure measure);
MeasureRate measureRate(ReportMeasure measure);
// Per-hour measures average the sessions of a column instead of summing them.
inline bool isPerHour(ReportMeasure measure)
{
    return measureRate(measure) != MeasureRate::None;
}

} // namespace tessivar
