#pragma once

#include "sound/CallFinderParameters.h"
#include "sound/CallMeasures.h"

#include <array>
#include <vector>

namespace tessivar {

// Measures the calls inside one stretch of samples that the window scan marked as
// call-like: the period of every oscillation from interpolated crossings with hysteresis,
// a smooth frequency track from sliding line fits, segments where the track is steady and
// without gaps, and the measures of every segment of at least 250 samples.
// Owns the work arrays, which are reused from search to search. One per thread.
class CallTrack {
public:
    explicit CallTrack(const CallFinderParameters &params);

    // Measures samples[from..to] (inclusive; `to` is read as the right-hand neighbour),
    // appends one CallMeasures per call to `calls` and returns the end sample (start +
    // size) of the last call added, or 0. `zeroThres` is the crossing hysteresis in sample
    // units: 16-bit samples with a whole-number level, float samples with 0.
    qint64 searchForCallFrom(const qint16 *samples, qint64 from, qint64 to, qint64 zeroThres,
                             CallList &calls);
    qint64 searchForCallFrom(const float *samples, qint64 from, qint64 to, float zeroThres,
                             CallList &calls);

    // Least-squares line through the track points first..last (inclusive, from 1) with
    // x = time - (time[first] - 1): intercept into `a`, slope into `b`; returns the mean
    // squared residual (not a number when the times do not differ).
    double regressionFrom(qint64 first, qint64 last, float &a, float &b) const;

    // The track of the last search: point i (from 1) at sample time(i), freq(i) kHz.
    qint64 trackSize() const { return qint64(m_time.size()) - 1; }
    float time(qint64 i) const { return m_time[size_t(i)]; }
    double freq(qint64 i) const { return m_freq[size_t(i)]; }
    // Puts a track in place of the measured one and measures its calls (for tests of the
    // segment and measure steps); `times` and `freqs` hold points 1.. .
    qint64 measureTrack(const std::vector<float> &times, const std::vector<double> &freqs,
                        CallList &calls);

    static constexpr int MaxSegments = 199;

private:
    struct Segment {
        qint64 first;
        qint64 last;
        qint64 length;  // samples
    };

    template <typename Sample, typename Level>
    qint64 search(const Sample *samples, qint64 from, qint64 to, Level zeroThres,
                  CallList &calls);
    template <typename Sample, typename Level>
    void measurePeriods(const Sample *samples, qint64 from, qint64 to, Level zeroThres);
    void buildTrack();
    static constexpr int kFitGroup = 8;
    void fitWindows(const qint64 *g, const qint64 *h, int n);
    void addTrackPoint(qint64 g, qint64 m, double a, double b, double residual);
    void findSegments();
    qint64 measureSegments(CallList &calls);
    void measureSegment(const Segment &segment, CallList &calls);
    qint64 largestGap(qint64 first, qint64 last) const;
    qint64 lastBeforeGap(qint64 first, qint64 last) const;
    void closeSegment(qint64 first, qint64 last, qint64 lengthTo);

    const CallFinderParameters &m_params;
    std::vector<float> m_periodMid;     // sample position of each period's middle
    std::vector<float> m_periodLength;  // samples
    std::vector<float> m_time;          // track point times; element 0 unused
    std::vector<double> m_freq;         // track point frequencies, kHz
    std::array<Segment, MaxSegments + 1> m_segments;
    int m_segmentCount = 0;
};

} // namespace tessivar
