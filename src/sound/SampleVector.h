#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Plain loops over sample vectors (the compiler vectorises them). Any thread.
namespace tessivar::SampleVector {

// Root mean square of `count` floats; 0 for none.
inline float rms(const float *x, std::int64_t count)
{
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        sum += double(x[i]) * double(x[i]);
    return float(std::sqrt(sum / double(count)));
}

// Arithmetic mean of `count` floats; 0 for none.
inline float mean(const float *x, std::int64_t count)
{
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        sum += x[i];
    return float(sum / double(count));
}

// Lowers `min` and raises `max` by the `count` floats.
inline void extendMinMax(const float *x, std::int64_t count, float &min, float &max)
{
    float lo = min;
    float hi = max;
    for (std::int64_t i = 0; i < count; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    min = lo;
    max = hi;
}

// Largest |y| of `count` points; 0 for none.
inline double maxMagnitudeY(const QPointF *points, std::int64_t count)
{
    double m = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        m = std::max(m, std::abs(points[i].y()));
    return m;
}

} // namespace tessivar::SampleVector
