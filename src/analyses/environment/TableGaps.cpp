/*
 * Finds breaks in a time series logged every 10 minutes and formats gap lengths as hours, minutes
 * and seconds.
 */
#include "analyses/environment/TableGaps.h"

#include <cmath>
#include <cstdlib>

namespace tessivar::TableGaps {

Result timeGaps(const AnalysisRows &rows, qsizetype header)
{
    Result result;
    qsizetype previous = header + 1;
    for (qsizetype row = header + 2; row < rows.size() - 1; ++row) {
        if (!rows.hasTime(previous) || !rows.hasTime(row)) {
            // Set only when the failing pair is the first one, header + 1 and header + 2; a
            // dateless row later on just ends the search.
            result.dateFormatProblem = row - header <= 2;
            break;
        }
        const qint64 before = rows.secs(previous);
        const qint64 after = rows.secs(row);
        if (std::llabs(after - before - ExpectedStep) > Tolerance)
            result.gaps.append({before, after});
        previous = row;
    }
    return result;
}

QString durationText(double seconds)
{
    const qint64 s = std::llround(seconds);
    const qint64 a = std::llabs(s);
    // Example: 90061 s reads "25:01:01".
    return QString::asprintf("%s%.2lld:%.2lld:%.2lld", s < 0 ? "-" : "", a / 3600,
                             a / 60 % 60, a % 60);
}

bool isLong(double seconds)
{
    return std::llround(seconds) > 3600;
}

} // namespace tessivar::TableGaps
