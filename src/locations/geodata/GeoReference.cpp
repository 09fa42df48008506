/*
 * Places recordings on a GPS track by their times. The points are put in time order. The
 * recordings are visited in time order, through an index list when they are not already sorted.
 * One cursor moves forward through the points across all recordings, so each list is walked once.
 * geoRefOffset turns the clock difference field's text into the whole seconds that shift every
 * recording's time.
 */
#include "locations/geodata/GeoReference.h"

#include "base/LeadingInteger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessivar {

std::vector<GeoMatch> geoRefRecordings(std::vector<GeoTrackPoint> points,
                                       std::span<const double> recordingTimes,
                                       qint64 offsetSeconds)
{
    std::vector<GeoMatch> matches;
    if (points.empty() || recordingTimes.empty())
        return matches;
    // Points of two tracks selected together, or of a track and waypoints, come one list
    // after the other; the walk below goes forward only and would miss them unsorted.
    const auto byTime = [](const GeoTrackPoint &a, const GeoTrackPoint &b) {
        return a.time < b.time;
    };
    if (!std::is_sorted(points.begin(), points.end(), byTime))
        std::stable_sort(points.begin(), points.end(), byTime);

    // The recordings' order by time (ties by their place in the list).
    std::vector<std::pair<double, qsizetype>> order;
    const bool sorted = std::is_sorted(recordingTimes.begin(), recordingTimes.end());
    if (!sorted) {
        order.reserve(recordingTimes.size());
        for (std::size_t i = 0; i < recordingTimes.size(); ++i)
            order.emplace_back(recordingTimes[i], qsizetype(i));
        std::sort(order.begin(), order.end());
    }

    const double offset = double(offsetSeconds);
    const std::size_t count = points.size();
    std::size_t cursor = 0;
    const GeoTrackPoint *previous = nullptr;
    for (std::size_t k = 0; k < recordingTimes.size(); ++k) {
        const qsizetype index = sorted ? qsizetype(k) : order[k].second;
        const double t = recordingTimes[std::size_t(index)] + offset;
        // Advances to the first point at or after t, and previous keeps the last point passed for
        // later recordings too. Running out of points means this recording and every later one lie
        // after the track.
        while (points[cursor].time < t) {
            previous = &points[cursor];
            if (++cursor == count)
                return matches;
        }
        const GeoTrackPoint &next = points[cursor];
        // Within a second, e.g. a recording at 109.5 and a point at 110, the point's position is
        // taken as is; this also matches a recording just before the first point, where previous
        // is still null.
        if (std::fabs(t - next.time) < 1.0) {
            matches.push_back({index, next.latitude, next.longitude});
        } else if (previous) {
            // Linear in time: points at 100 and 110 and a recording at 103 give f = 0.3, so the
            // position lies 30% of the way from the earlier point.
            const double f = (t - previous->time) / (next.time - previous->time);
            matches.push_back({index, previous->latitude + f * (next.latitude - previous->latitude),
                               previous->longitude
                                   + f * (next.longitude - previous->longitude)});
        }
    }
    return matches;
}

qint64 geoRefOffset(QStringView fieldText)
{
    return leadingInteger(fieldText);
}

} // namespace tessivar
