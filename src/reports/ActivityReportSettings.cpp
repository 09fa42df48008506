/*
 * Maps stored preference numbers to report levels and measures, and splits each measure into what
 * it counts and which hours it divides by.
 */
#include "reports/ActivityReportSettings.h"

namespace tessivar {

// Indices 1 to 4 map in order; 0 and every other value, negative ones included, fall to the
// abbreviation.
ReportLevel reportLevelFromIndex(qint64 index)
{
    switch (index) {
    case 1:
        return ReportLevel::Scientific;
    case 2:
        return ReportLevel::Name;
    case 3:
        return ReportLevel::Genus;
    case 4:
        return ReportLevel::Group;
    default:
        return ReportLevel::Abbrev;
    }
}

// Only the thirteen numbers the enum defines are accepted, so the cast never makes a value outside
// the enum. The numbers 3, 7 and 10, negatives, and 16 upward give nullopt.
std::optional<ReportMeasure> reportMeasureFromIndex(qint64 index)
{
    switch (index) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9:
    case 11: case 12: case 13: case 14: case 15:
        return ReportMeasure(int(index));
    default:
        return std::nullopt;
    }
}

// Every enumerator has a case; the final return is reached only for a value outside the enum,
// which reportMeasureFromIndex never produces.
MeasureBase measureBase(ReportMeasure measure)
{
    switch (measure) {
    case ReportMeasure::Seconds:
    case ReportMeasure::SecondsPerHourNight:
    case ReportMeasure::SecondsPerHourSample:
        return MeasureBase::Seconds;
    case ReportMeasure::Sequences:
    case ReportMeasure::SequencesPerHourNight:
    case ReportMeasure::SequencesPerHourSample:
        return MeasureBase::Sequences;
    case ReportMeasure::FiveSecondClasses:
        return MeasureBase::FiveSecondClasses;
    case ReportMeasure::MinutesWithActivity:
    case ReportMeasure::MinutesPerHourNight:
    case ReportMeasure::MinutesPerHourSample:
        return MeasureBase::Minutes;
    case ReportMeasure::TimeBaseClasses:
    case ReportMeasure::TimeBaseClassesPerHourNight:
    case ReportMeasure::TimeBaseClassesPerHourSample:
        return MeasureBase::TimeBaseClasses;
    }
    return MeasureBase::Seconds;
}

// Measures 0, 4, 8, 9 and 11 fall to None, so isPerHour is false for them; for example, 9 gives
// None while 12 gives Night.
MeasureRate measureRate(ReportMeasure measure)
{
    switch (measure) {
    case ReportMeasure::SecondsPerHourNight:
    case ReportMeasure::SequencesPerHourNight:
    case ReportMeasure::MinutesPerHourNight:
    case ReportMeasure::TimeBaseClassesPerHourNight:
        return MeasureRate::Night;
    case ReportMeasure::SecondsPerHourSample:
    case ReportMeasure::SequencesPerHourSample:
    case ReportMeasure::MinutesPerHourSample:
    case ReportMeasure::TimeBaseClassesPerHourSample:
        return MeasureRate::SampleTime;
    default:
        return MeasureRate::None;
    }
}

} // namespace tessivar
