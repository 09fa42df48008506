#include "import/TemperatureInterpolation.h"

#include "import/LogFields.h"

#include <vector>

namespace tessivar {

namespace {

struct Point {
    qint64 time = 0;  // s
    float value = 0.0f;
};

} // namespace

void interpolateTemperatures(const QList<TemperatureReading> &readings,
                             QList<RecordingImportRecord> &recordings, const QTimeZone &zone)
{
    if (readings.isEmpty() || recordings.isEmpty())
        return;
    LogFields::TimeReader reader(zone);
    std::vector<Point> points;
    points.reserve(size_t(readings.size()));
    for (const TemperatureReading &r : readings)
        if (const auto t = reader.seconds(r.date, r.time))
            points.push_back({*t, r.tempCelsius});
    if (points.empty())
        return;
    if (points.size() == 1) {
        for (RecordingImportRecord &rec : recordings)
            rec.temperature = points.front().value;
        return;
    }

    size_t next = 1;
    Point previous = points[0];
    Point following = points[1];
    bool runOut = false;
    const auto interpolate = [&](qint64 t) -> float {
        const double span = double(following.time - previous.time);
        if (span == 0.0)
            return following.value;
        const double elapsed = float(t - previous.time);
        return float(previous.value
                     + elapsed / span * (double(following.value) - double(previous.value)));
    };
    for (RecordingImportRecord &rec : recordings) {
        const auto t = reader.seconds(rec.date, rec.time);
        if (!t)
            continue;
        if (runOut) {
            rec.temperature = previous.value;
            continue;
        }
        if (*t < following.time) {
            rec.temperature = interpolate(*t);
        } else if (*t == following.time) {
            rec.temperature = following.value;
        } else {
            while (*t > following.time && !runOut) {
                previous = following;
                if (++next < points.size())
                    following = points[next];
                else
                    runOut = true;
            }
            if (runOut)
                rec.temperature = previous.value;
            else if (*t == following.time)
                rec.temperature = following.value;
            else
                rec.temperature = interpolate(*t);
        }
    }
}

} // namespace tessivar
