#pragma once

#include "import/SessionImportRecord.h"

#include <QList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace tessivar {

// Gives every recording of a session the temperature at its time, interpolated linearly
// between the readings around it; both lists in log order, times read in `zone`.
// - Without readings or recordings nothing changes; one reading gives every recording
//   its value.
// - The segment between two readings only moves forward: a recording before the current
//   segment (also before the first reading) is extrapolated along it; after the last
//   reading every recording gets the last value.
// - Two readings at the same time: the later one counts (no division by zero).
// - A recording or reading whose date or time cannot be read is left out: the recording
//   keeps no temperature, the reading takes no part.
// Pure; any thread.
void interpolateTemperatures(const QList<TemperatureReading> &readings,
                             QList<RecordingImportRecord> &recordings,
                             const QTimeZone &zone = QTimeZone::systemTimeZone());

// One reading of the walk below: its time (s since 1970) and its value (degrees Celsius).
struct TemperaturePoint {
    qint64 time = 0;
    float value = 0.0f;
};

// The walk itself, shared by the import and the temperature paste: the temperature at each
// of `times` (s since 1970, in the order given; std::nullopt for a time that is absent,
// which then gets nothing) from `points` in time order, by the rules above.
std::vector<std::optional<float>> interpolateTemperatureValues(
    const std::vector<TemperaturePoint> &points, const std::vector<std::optional<qint64>> &times);

} // namespace tessivar
