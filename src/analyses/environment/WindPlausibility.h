#pragma once

#include "analyses/environment/AnalysisRows.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QTimeZone>

#include <array>
#include <functional>
#include <optional>

namespace tessivar {

struct SunTimes;

// Rows of the selected sessions' nights, by wind class of 1 m/s (23 and above in the last),
// by calendar month of the session, and by tenth of the night (entry 10: the sunrise
// minute itself). Each row stands for 10 minutes.
struct PlausibilityCounts {
    std::array<int, 24> wind{};
    std::array<int, 12> month{};
    std::array<int, 11> night{};
};

// The three charts' vertical lengths in hours, as held between counts.
struct PlausibilityAxes {
    double wind = 100;
    double month = 100;
    double night = 10;
};

// The wind plausibility count. Pure; any thread.
namespace WindPlausibility {

enum class Problem {
    None,
    NoSession,   // no session selected: no night to count in
    TooFewRows,  // fewer than two rows from the first data row
    DateFormat,  // the first two data rows have no date
};

// The night of a session from its `sampledate` (12:00 of the evening's day); nullopt
// where the sun routine refuses it (no row lies in such a night).
using NightOfSession = std::function<std::optional<SunTimes>(const QDateTime &sampleDate)>;

struct Result {
    Problem problem = Problem::None;
    PlausibilityCounts counts;
};

// Walks the table once from row `first`, the sessions sorted by date alongside: rows before
// the current night are passed over, a row after it moves on to the next session. A row in
// the night counts when its clock hour t is at or after sunset S or at or before sunrise R;
// its tenth is floor(10 × (t + a) / ((24 − S) + R)) with a = −S in the evening (t > R) and
// 24 − S in the morning; a tenth outside 0 … 10 leaves the row out. An unreadable wind value
// still counts for month and night. The walk ends at the first row without the wind field
// (`column`); rows without a date are passed over.
Result count(const AnalysisRows &rows, qsizetype column, qsizetype first,
             QList<QDateTime> sampleDates, const NightOfSession &night,
             const QTimeZone &zone = QTimeZone::systemTimeZone());

// The next multiple of 100 hours above the highest count (600 rows are 100 hours); the
// length held so far (`held`) is taken in as one more count.
double axisLength(const int *counts, int n, double held);
PlausibilityAxes axes(const PlausibilityCounts &counts, const PlausibilityAxes &held);

// The charts' points in hours: wind at class + 0.5, months at 1 … 12, the ten tenths of
// the night at tenth + 0.5 (the sunrise entry is not drawn).
QList<QPointF> windPoints(const PlausibilityCounts &counts);
QList<QPointF> monthPoints(const PlausibilityCounts &counts);
QList<QPointF> nightPoints(const PlausibilityCounts &counts);

} // namespace WindPlausibility
} // namespace tessivar
