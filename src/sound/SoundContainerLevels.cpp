// Levels and the waveform overview of EVSoundContainerLight.
#include "sound/EVSoundContainerLight.h"

#include "sound/SampleVector.h"
#include "sound/SoundContainerDelegate.h"
#include "sound/SoundLog.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tessivar {

namespace {

// One overview point summarises 50 samples and a new point starts every 25, so neighbouring
// windows overlap by half.
constexpr std::int64_t kOverviewWindow = 50;
constexpr std::int64_t kOverviewStep = 25;

// Largest |y| of up to `count` overview points from `first`, clipped to the cache.
double envelope(const std::vector<QPointF> &points, double first, double count)
{
    const auto size = std::int64_t(points.size());
    // Fractions are truncated and a negative count reads as 0. Both ends are kept inside the
    // cache, so an empty span gives 0.
    const std::int64_t from = std::clamp<std::int64_t>(std::int64_t(first), 0, size);
    const std::int64_t to =
        std::clamp<std::int64_t>(from + std::max<std::int64_t>(std::int64_t(count), 0), from,
                                 size);
    return SampleVector::maxMagnitudeY(points.data() + from, to - from);
}

} // namespace

float EVSoundContainerLight::RMSforSamples(const float *samples, std::int64_t count)
{
    // RMS times the square root of 2 makes a full-scale sine read 1.0; louder signals are capped
    // at 1.0.
    return std::min(SampleVector::rms(samples, count) * 1.4142135f, 1.0f);
}

void EVSoundContainerLight::findMin(float &min, float &max, SampleRange range) const
{
    // Leaves min and max untouched when the range is empty or spans m_sampleCount samples or more.
    if (range.length <= 0 || range.length >= m_sampleCount)
        return;
    const auto total = std::int64_t(m_samples.size());
    // Indices are into the whole planar buffer, so a range may lie in the second plane.
    const std::int64_t first = std::clamp<std::int64_t>(range.location, 0, total);
    const std::int64_t last = std::clamp<std::int64_t>(range.location + range.length, first,
                                                       total);
    // Starting from 0 keeps 0 inside the result: min is never above 0 and max never below it.
    float lo = 0.0f;
    float hi = 0.0f;
    SampleVector::extendMinMax(m_samples.data() + first, last - first, lo, hi);
    min = lo;
    max = hi;
}

void EVSoundContainerLight::getWaveLinearMax(float &max, float &min, float &offset, float &rms,
                                             SampleRange range, double windowMs) const
{
    const auto total = std::int64_t(m_samples.size());
    const std::int64_t first = std::clamp<std::int64_t>(range.location, 0, total);
    const std::int64_t last = std::clamp<std::int64_t>(
        range.location + std::max<std::int64_t>(range.length, 0), first, total);
    // An empty range marks max, min and offset with -1 and leaves rms as the caller passed it.
    if (last == first) {
        max = min = offset = -1.0f;
        return;
    }
    // Window length in samples: 48000 Hz and 10 ms give 480, and never fewer than 1.
    const auto window = std::max<std::int64_t>(std::int64_t(sampleRate() / 1000.0 * windowMs), 1);
    double meanSum = 0.0;
    double levelSum = 0.0;
    std::int64_t windows = 0;
    float windowMin = 0.0f;
    float windowMax = 0.0f;
    // Offset and level are averages of the per-window mean and RMS, not values over the whole
    // range.
    for (std::int64_t start = first; start < last; start += window) {
        const std::int64_t length = std::min(window, last - start);
        meanSum += SampleVector::mean(m_samples.data() + start, length);
        levelSum += RMSforSamples(m_samples.data() + start, length);
        findMin(windowMin, windowMax, {start, length});
        ++windows;
    }
    // At least one window ran, since last is greater than first.
    offset = float(meanSum / double(windows));
    rms = float(levelSum / double(windows));
    max = windowMax;
    min = windowMin;
    // Replaces max and min with the extremes of the whole range. When findMin leaves them alone,
    // they keep the last window's values.
    findMin(min, max, {first, last - first});
}

double EVSoundContainerLight::convertLinearToDecibels(double x)
{
    // 0.5 gives about -6.02 dB; 0 gives minus infinity.
    return 20.0 * std::log10(std::abs(x));
}

const float *EVSoundContainerLight::activePlane() const
{
    // The second plane is used only when the delegate asks for channel 1 and there are exactly two
    // channels.
    if (m_delegate && m_delegate->activeChannel() == 1 && channelCount() == 2)
        return m_samples.data() + m_sampleCount;
    return m_samples.data();
}

void EVSoundContainerLight::fillCache()
{
    m_overview.clear();
    // Recordings of 50 samples or fewer get an empty overview.
    if (m_sampleCount <= kOverviewWindow)
        return;
    try {
        m_overview.reserve(std::size_t(m_sampleCount / kOverviewStep + 2));
    } catch (const std::bad_alloc &) {
        qCWarning(lcSound) << "Error caching sound!";
        return;
    }
    const float *plane = activePlane();
    // Every window must fit inside the plane. With 100 samples, k takes 0 and 1, and the last
    // window covers samples 25 to 74. The x value is the point's index k.
    for (std::int64_t k = 0; kOverviewStep * k < m_sampleCount - kOverviewWindow; ++k)
        m_overview.emplace_back(double(k), double(RMSforSamples(plane + kOverviewStep * k,
                                                                kOverviewWindow)));
}

QList<QPointF> EVSoundContainerLight::pathForSamplesFromRange(DisplayRange range,
                                                              double zoom) const
{
    QList<QPointF> path;
    // A zoom that is zero, negative or NaN gives an empty path.
    if (!(zoom > 0.0) || m_sampleCount == 0)
        return path;
    // At zoom 25 or less the path draws single samples of the first plane. It starts and ends at y
    // 0, so it closes as a shape.
    if (zoom <= 25.0) {
        // The samples themselves, one every `zoom` samples.
        const double first = std::max(std::floor(range.location * zoom), 0.0);
        const double last = std::min(std::ceil((range.location + range.length) * zoom),
                                     double(m_sampleCount - 1));
        const float *plane = m_samples.data();
        path.append({first / zoom, 0.0});
        double i = first;
        while (i <= last) {
            path.append({i / zoom, double(plane[std::int64_t(i)])});
            // Steps by at least one sample. At zoom 0.5 the floor stays on i, so i + 1 wins. At
            // zoom 2.5 starting from 0 it visits 2, 4, 6.
            i = std::max(std::floor(i + zoom), i + 1.0);
        }
        path.append({i / zoom, 0.0});
        return path;
    }
    if (m_overview.empty())
        return path;
    // The envelope: the loudest overview point of each display step.
    const double perUnit = zoom / double(kOverviewStep);
    const double first = std::max(std::floor(range.location * perUnit), 0.0);
    const double last = std::min(std::ceil((range.location + range.length) * perUnit),
                                 double(overviewCount()));
    // Each envelope looks two steps wide, so neighbouring points overlap.
    const double span = std::floor(2.0 * perUnit);
    // Width of one step in display units: perUnit 2.5 gives 2 / 2.5 = 0.8.
    const double dx = std::floor(perUnit) / perUnit;
    path.append({range.location, 0.0});
    path.append({range.location, envelope(m_overview, first, span)});
    double x = range.location + dx;
    double s = first;
    while (last - 2.0 * perUnit >= s) {
        path.append({x, envelope(m_overview, s, span)});
        s = std::floor(s + perUnit);
        x += dx;
    }
    // The last point covers whatever the loop left over before the path drops back to 0.
    if (last > s)
        path.append({x, envelope(m_overview, s, last - s)});
    path.append({x, 0.0});
    return path;
}

// Here the range is in sample indices and x counts output points. Each point moves `zoom` overview
// points further on.
QList<QPointF> EVSoundContainerLight::pathForSamplesFromSampleRange(SampleRange range,
                                                                    double zoom) const
{
    QList<QPointF> path;
    if (!(zoom > 0.0) || m_overview.empty())
        return path;
    std::int64_t location = range.location;
    // For channel 1 the index lies in the second plane, so the plane start is subtracted to reach
    // the overview's own index.
    if (m_delegate && m_delegate->activeChannel() == 1)
        location -= m_sampleCount;
    location = std::max<std::int64_t>(location, 0);
    const double length = double(std::max<std::int64_t>(range.length, 0));
    double f = std::floor(double(location) / kOverviewStep);
    const double end =
        std::min(std::ceil((double(location) + length) / kOverviewStep) + kOverviewStep,
                 double(overviewCount()));
    // Overview points per output step: a length of 10000 at zoom 4 gives 10000 / 25 / 4 = 100.
    const double w = length / kOverviewStep / zoom;
    path.append({0.0, 0.0});
    path.append({0.0, envelope(m_overview, f, w)});
    double k = 1.0;
    while (end - zoom >= f) {
        path.append({k, envelope(m_overview, f, 2.0 * w)});
        k += 1.0;
        f += zoom;
    }
    if (end > f)
        path.append({k, envelope(m_overview, f, w)});
    path.append({k + 1.0, 0.0});
    return path;
}

} // namespace tessivar
