#pragma once

#include "import/SessionImportRecord.h"

#include <QList>
#include <QTimeZone>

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

} // namespace tessivar
