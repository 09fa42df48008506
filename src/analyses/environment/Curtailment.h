#pragma once

#include "analyses/environment/AnalysisRows.h"
#include "analyses/environment/RowClock.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tessivar {

// The sun hours of one year at a place, day by day from 1 January (entry 0): 365 entries
// computed at once, also in a leap year; an entry past them (day 366, the day after
// 31 December) is computed when asked for. One per run; one thread.
class SunTable {
public:
    static constexpr int Days = 365;
    SunTable(int year, SunHoursOfDay sun);

    int year() const { return m_year; }
    const std::vector<SunHours> &days() const { return m_days; }
    SunHours entry(int index) const;

private:
    int m_year = 0;
    SunHoursOfDay m_sun;
    std::vector<SunHours> m_days;
};

// The curtailment settings of the tether tab.
struct CurtailmentSettings {
    float startSpeed = 3.0f;  // m/s; a row counts only above it
    float limit = 6.0f;       // m/s; and only below it
    int firstDay = 91;        // season, days of the year; from > to runs across New Year
    int lastDay = 273;
    int sunsetOffset = 0;     // hours after sunset where the window starts
    bool untilSunrise = true; // the window ends at sunrise + sunriseOffset ...
    int sunriseOffset = 0;
    int hoursAfterSunset = 1; // ... or this many hours after sunset
};

// One counted row: its day of the year and its clock hour, plus 24 before noon, so that a
// night reads 12 … 36 from noon to noon.
struct CurtailmentCell {
    int day = 0;
    double hours = 0;
    friend bool operator==(const CurtailmentCell &, const CurtailmentCell &) = default;
};

// Wind speed (the whole number as text) to turbine output, from a "windspeed;output" file.
using PowerCurve = QHash<QString, QString>;

struct CurtailmentResult {
    std::vector<CurtailmentCell> cells;
    // "windspeed;output;type" and a line per row with the wind field ("all") and per counted
    // row ("tethered"), separator ";" and "\n" whatever the preferences say.
    QString exportText;

    // The share of a year of 10-minute steps (365 × 144) the cells cover, in percent.
    double percentage() const;
    QString percentageText() const;
};

// The curtailment check of the tether tab. Pure; any thread.
namespace Curtailment {

inline constexpr double YearSteps = 52560;

// Lines split at ";": the first field is the key, the second the output; a line without
// ";" is skipped, a later line replaces an earlier one with the same key.
PowerCurve parsePowerCurve(const QString &text);
// The output for a wind speed: the curve's entry for floor(speed), 0 without one.
int outputFor(const PowerCurve *curve, float speed);
bool inSeason(int day, int firstDay, int lastDay);

// From row `first` on, rows reaching the wind field (`column`) go to the export; a row
// counts when start < v < limit, it has a date, its day lies in the season and its clock
// hour in the window after the sunset of its day (`sun` entry day − 1). `curve` may be null.
CurtailmentResult count(const AnalysisRows &rows, qsizetype column, qsizetype first,
                        const CurtailmentSettings &settings, const SunTable &sun,
                        const PowerCurve *curve, const QTimeZone &zone);

} // namespace Curtailment
} // namespace tessivar
