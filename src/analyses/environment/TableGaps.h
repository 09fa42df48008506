#pragma once

#include "analyses/environment/AnalysisRows.h"

#include <QList>
#include <QString>

namespace tessivar {

// One break in a table's time series: the dates (seconds since the epoch) of the rows before
// and after it.
struct TableGap {
    qint64 before = 0;
    qint64 after = 0;
    qint64 seconds() const { return after - before; }
    friend bool operator==(const TableGap &, const TableGap &) = default;
};

// The gap search of a table logged every 10 minutes. Pure; any thread.
namespace TableGaps {

inline constexpr qint64 ExpectedStep = 600;  // seconds
inline constexpr qint64 Tolerance = 10;

struct Result {
    QList<TableGap> gaps;
    // The first pair compared had a row without a date: the chosen pattern does not fit.
    bool dateFormatProblem = false;
};

// With the header at row `header`: compares rows header + 1 and header + 2, then each row
// with the one before, up to the second-to-last row (a file's final line end leaves an
// empty last row, never compared). A pair further apart than 600 ± 10 s is a gap. A row
// without a date ends the search there.
Result timeGaps(const AnalysisRows &rows, qsizetype header);

// A duration as "hh:mm:ss" with whole hours (a day and an hour is "25:00:00"), rounded to
// seconds.
QString durationText(double seconds);
// Longer than an hour: shown in red bold.
bool isLong(double seconds);

} // namespace TableGaps
} // namespace tessivar
