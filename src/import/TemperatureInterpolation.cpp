/*
 * Gives temperatures at given times from a time-ordered series of readings, walking one segment
 * (previous, following) that only moves forward. interpolateTemperatures reads both lists into
 * seconds with one LogFields::TimeReader and drops readings it cannot read. It writes back only
 * the values the walk produced.
 */
#include "import/TemperatureInterpolation.h"

#include "import/LogFields.h"

namespace tessivar {

std::vector<std::optional<float>> interpolateTemperatureValues(
    const std::vector<TemperaturePoint> &points, const std::vector<std::optional<qint64>> &times)
{
    std::vector<std::optional<float>> result(times.size());
    if (points.empty())
        return result;
    if (points.size() == 1) {
        for (size_t i = 0; i < times.size(); ++i)
            if (times[i])
                result[i] = points.front().value;
        return result;
    }

    size_t next = 1;
    TemperaturePoint previous = points[0];
    TemperaturePoint following = points[1];
    bool runOut = false;
    // With previous (100 s, 10.0) and following (200 s, 20.0), a time of 150 gives 10 + 50/100 ×
    // 10 = 15.0. A time of 50 gives 5.0, extrapolated. A zero span returns the following value.
    const auto interpolate = [&](qint64 t) -> float {
        const double span = double(following.time - previous.time);
        if (span == 0.0)
            return following.value;
        const double elapsed = float(t - previous.time);
        return float(previous.value
                     + elapsed / span * (double(following.value) - double(previous.value)));
    };
    for (size_t i = 0; i < times.size(); ++i) {
        const std::optional<qint64> t = times[i];
        if (!t)
            continue;
        // Once past the last reading, every later time gets the last value without searching
        // again.
        if (runOut) {
            result[i] = previous.value;
            continue;
        }
        if (*t < following.time) {
            result[i] = interpolate(*t);
        } else if (*t == following.time) {
            result[i] = following.value;
        } else {
            // Moves the segment forward until it reaches t. With equal reading times, the walk
            // ends on the later one, because of the zero-span rule.
            while (*t > following.time && !runOut) {
                previous = following;
                if (++next < points.size())
                    following = points[next];
                else
                    runOut = true;
            }
            if (runOut)
                result[i] = previous.value;
            else if (*t == following.time)
                result[i] = following.value;
            else
                result[i] = interpolate(*t);
        }
    }
    return result;
}

void interpolateTemperatures(const QList<TemperatureReading> &readings,
                             QList<RecordingImportRecord> &recordings, const QTimeZone &zone)
{
    if (readings.isEmpty() || recordings.isEmpty())
        return;
    LogFields::TimeReader reader(zone);
    std::vector<TemperaturePoint> points;
    points.reserve(size_t(readings.size()));
    for (const TemperatureReading &r : readings)
        if (const auto t = reader.seconds(r.date, r.time))
            points.push_back({*t, r.tempCelsius});
    if (points.empty())
        return;
    std::vector<std::optional<qint64>> times;
    times.reserve(size_t(recordings.size()));
    for (const RecordingImportRecord &rec : recordings)
        times.push_back(reader.seconds(rec.date, rec.time));
    const auto values = interpolateTemperatureValues(points, times);
    // values has one entry per recording, in the same order. A recording without a value keeps the
    // temperature it already had.
    for (qsizetype i = 0; i < recordings.size(); ++i)
        if (values[size_t(i)])
            recordings[i].temperature = values[size_t(i)];
}

} // namespace tessivar
