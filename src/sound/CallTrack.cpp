#include "sound/CallTrack.h"

#include <QLoggingCategory>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessivar {

Q_LOGGING_CATEGORY(lcCallFinder, "tessivar.callfinder")

namespace {

// Periods longer than this (in samples) give no track point.
constexpr double kLongestPeriod = 60.0;
// Calls shorter than this (in samples) are not measured.
constexpr qint64 kShortestSegment = 249;
// Samples per block of the crossing search.
constexpr qint64 kBlock = 64;

float magnitude(qint16 v)
{
    return static_cast<float>(std::abs(int(v)));
}

float magnitude(float v)
{
    return std::fabs(v);
}

// Bit k is set when s[k] > 0 and s[k + 1] > 0 differ, for k = 0 .. 63 (reads s[0..64]).
std::uint64_t signChanges(const float *s)
{
    std::uint64_t positive = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (int k = 0; k < 64; k += 4) {
        const int bits = _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(s + k), zero));
        positive |= std::uint64_t(bits) << k;
    }
#else
    for (int k = 0; k < 64; ++k)
        positive |= std::uint64_t(s[k] > 0.0f) << k;
#endif
    const std::uint64_t next = (positive >> 1) | (std::uint64_t(s[64] > 0.0f) << 63);
    return positive ^ next;
}

// Bit k is set when s[k] > level, for k = 0 .. 63; `level` is inside the 16-bit range.
std::uint64_t aboveLevel(const qint16 *s, qint16 level)
{
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i l = _mm_set1_epi16(level);
    for (int k = 0; k < 64; k += 16) {
        const __m128i a =
            _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k)), l);
        const __m128i b =
            _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k + 8)), l);
        const auto mask = std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
        bits |= std::uint64_t(mask & 0xffffu) << k;
    }
#else
    for (int k = 0; k < 64; ++k)
        bits |= std::uint64_t(s[k] > level) << k;
#endif
    return bits;
}

// Bit k is set when s[k] > level, for k = 0 .. 64 (bit 64 returned apart): any level.
std::pair<std::uint64_t, bool> aboveAnyLevel(const qint16 *s, int level)
{
    if (level >= 32767)
        return {0, false};
    if (level < -32768)
        return {~std::uint64_t(0), true};
    return {aboveLevel(s, qint16(level)), s[64] > level};
}

// Bit k is set when s[k] and s[k + 1] cross the hysteresis band, for k = 0 .. 63 (reads
// s[0..64]): upward through z (s[k] <= z < s[k + 1]) or downward through -z
// (s[k] > -z >= s[k + 1]).
std::uint64_t bandCrossings(const qint16 *s, int z)
{
    const auto [up, up64] = aboveAnyLevel(s, z);
    const auto [down, down64] = aboveAnyLevel(s, -z);
    const std::uint64_t upNext = (up >> 1) | (std::uint64_t(up64) << 63);
    const std::uint64_t downNext = (down >> 1) | (std::uint64_t(down64) << 63);
    return (~up & upNext) | (down & ~downNext);
}

// One window's line fit: the single-precision sums, each added up in period order (the
// order that decides their rounding), the line from them in double, and the summed squared
// residual, added up in period order too.
struct WindowSums {
    float sx = 0, sy = 0, sxy = 0, sxx = 0;
    double a = 0, b = 0;
    double residual = 0;

    // The line through the m periods of the sums.
    void fitLine(qint64 m)
    {
        const double dm = double(m);
        b = (double(sxy) - double(sx) * double(sy) / dm)
            / (double(sxx) - double(sx) * double(sx) / dm);
        a = (double(sy) - b * double(sx)) / dm;
    }
};

WindowSums windowFit(const float *mid, const float *len, qint64 g, qint64 h)
{
    const float origin = mid[g] - 1.0f;
    WindowSums s;
    for (qint64 j = g; j < h; ++j) {
        const float x = mid[j] - origin;
        s.sx += x;
        s.sy += len[j];
        s.sxy += x * len[j];
        s.sxx += x * x;
    }
    s.fitLine(h - g);
    for (qint64 j = g; j < h; ++j) {
        const double e = double(len[j]) - (s.b * double(mid[j] - origin) + s.a);
        s.residual += e * e;
    }
    return s;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TESSIVAR_WINDOW_LANES 1
// The fits of up to eight windows at once, one window per vector lane: each lane adds its
// own periods in the same order as windowFit(), so every sum is the same bit for bit
// (multiplications and additions stay separate operations).
__attribute__((target("avx2"))) void windowFitsAvx2(const float *mid, const float *len,
                                                    const qint64 *g, const qint64 *h, int n,
                                                    WindowSums *out)
{
    alignas(32) std::int32_t first[8];
    alignas(32) std::int32_t count[8];
    alignas(32) std::int32_t last[8];  // finished lanes keep reading it, adding nothing
    alignas(32) float origin[8];
    std::int32_t longest = 0;
    for (int k = 0; k < 8; ++k) {
        const bool used = k < n;
        first[k] = std::int32_t(used ? g[k] : g[0]);
        count[k] = std::int32_t(used ? h[k] - g[k] : 0);
        last[k] = first[k] + std::max<std::int32_t>(count[k], 1) - 1;
        origin[k] = used ? mid[g[k]] - 1.0f : 0.0f;
        longest = std::max(longest, count[k]);
    }
    const __m256i firstV = _mm256_load_si256(reinterpret_cast<const __m256i *>(first));
    const __m256i countV = _mm256_load_si256(reinterpret_cast<const __m256i *>(count));
    const __m256i lastV = _mm256_load_si256(reinterpret_cast<const __m256i *>(last));
    const __m256 originV = _mm256_load_ps(origin);
    __m256 sx = _mm256_setzero_ps(), sy = sx, sxy = sx, sxx = sx;
    for (std::int32_t t = 0; t < longest; ++t) {
        const __m256i tV = _mm256_set1_epi32(t);
        const __m256i index = _mm256_min_epi32(_mm256_add_epi32(firstV, tV), lastV);
        const __m256 active = _mm256_castsi256_ps(_mm256_cmpgt_epi32(countV, tV));
        const __m256 x = _mm256_sub_ps(_mm256_i32gather_ps(mid, index, 4), originV);
        const __m256 y = _mm256_i32gather_ps(len, index, 4);
        sx = _mm256_blendv_ps(sx, _mm256_add_ps(sx, x), active);
        sy = _mm256_blendv_ps(sy, _mm256_add_ps(sy, y), active);
        sxy = _mm256_blendv_ps(sxy, _mm256_add_ps(sxy, _mm256_mul_ps(x, y)), active);
        sxx = _mm256_blendv_ps(sxx, _mm256_add_ps(sxx, _mm256_mul_ps(x, x)), active);
    }
    alignas(32) float v[4][8];
    _mm256_store_ps(v[0], sx);
    _mm256_store_ps(v[1], sy);
    _mm256_store_ps(v[2], sxy);
    _mm256_store_ps(v[3], sxx);
    alignas(32) double a[8];
    alignas(32) double b[8];
    for (int k = 0; k < 8; ++k) {
        out[k] = WindowSums{v[0][k], v[1][k], v[2][k], v[3][k]};
        if (k < n)
            out[k].fitLine(count[k]);
        a[k] = out[k].a;
        b[k] = out[k].b;
    }
    // The residuals in double, four lanes at a time.
    for (int half = 0; half < 2; ++half) {
        const int at = 4 * half;
        if (at >= n)
            break;
        const __m128i first4 = _mm_load_si128(reinterpret_cast<const __m128i *>(first + at));
        const __m128i count4 = _mm_load_si128(reinterpret_cast<const __m128i *>(count + at));
        const __m128i last4 = _mm_load_si128(reinterpret_cast<const __m128i *>(last + at));
        const __m128 origin4 = _mm_load_ps(origin + at);
        const __m256d a4 = _mm256_load_pd(a + at);
        const __m256d b4 = _mm256_load_pd(b + at);
        __m256d residual = _mm256_setzero_pd();
        const std::int32_t longest4 =
            std::max({count[at], count[at + 1], count[at + 2], count[at + 3]});
        for (std::int32_t t = 0; t < longest4; ++t) {
            const __m128i tV = _mm_set1_epi32(t);
            const __m128i index = _mm_min_epi32(_mm_add_epi32(first4, tV), last4);
            const __m256d active = _mm256_castsi256_pd(
                _mm256_cvtepi32_epi64(_mm_cmpgt_epi32(count4, tV)));
            const __m256d x =
                _mm256_cvtps_pd(_mm_sub_ps(_mm_i32gather_ps(mid, index, 4), origin4));
            const __m256d y = _mm256_cvtps_pd(_mm_i32gather_ps(len, index, 4));
            const __m256d e = _mm256_sub_pd(y, _mm256_add_pd(_mm256_mul_pd(b4, x), a4));
            residual = _mm256_blendv_pd(
                residual, _mm256_add_pd(residual, _mm256_mul_pd(e, e)), active);
        }
        alignas(32) double r[4];
        _mm256_store_pd(r, residual);
        for (int k = 0; k < 4 && at + k < n; ++k)
            out[at + k].residual = r[k];
    }
}

// The mean squared errors that CallTrack::regressionFrom() gives for the four windows of r
// track points starting at points s .. s + 3, one window per lane, each summed in point
// order as there (so bit for bit the same). `time` and `freq` are the track (from 1).
__attribute__((target("avx2"))) void windowErrorsAvx2(const float *time, const double *freq,
                                                      qint64 s, qint64 r, double *mse)
{
    const __m128 origin = _mm_sub_ps(_mm_loadu_ps(time + s), _mm_set1_ps(1.0f));
    const __m256d m = _mm256_set1_pd(double(r));
    __m256d sx = _mm256_setzero_pd(), sy = sx, sxy = sx, sxx = sx;
    for (qint64 t = 0; t < r; ++t) {
        const __m256d x = _mm256_cvtps_pd(_mm_sub_ps(_mm_loadu_ps(time + s + t), origin));
        const __m256d y = _mm256_loadu_pd(freq + s + t);
        sx = _mm256_add_pd(sx, x);
        sy = _mm256_add_pd(sy, y);
        sxy = _mm256_add_pd(sxy, _mm256_mul_pd(x, y));
        sxx = _mm256_add_pd(sxx, _mm256_mul_pd(x, x));
    }
    const __m256d slope =
        _mm256_div_pd(_mm256_sub_pd(sxy, _mm256_div_pd(_mm256_mul_pd(sx, sy), m)),
                      _mm256_sub_pd(sxx, _mm256_div_pd(_mm256_mul_pd(sx, sx), m)));
    const __m256d intercept = _mm256_div_pd(_mm256_sub_pd(sy, _mm256_mul_pd(slope, sx)), m);
    __m256d residual = _mm256_setzero_pd();
    for (qint64 t = 0; t < r; ++t) {
        const __m256d x = _mm256_cvtps_pd(_mm_sub_ps(_mm_loadu_ps(time + s + t), origin));
        const __m256d e = _mm256_sub_pd(_mm256_loadu_pd(freq + s + t),
                                        _mm256_add_pd(_mm256_mul_pd(slope, x), intercept));
        residual = _mm256_add_pd(residual, _mm256_mul_pd(e, e));
    }
    _mm256_storeu_pd(mse, _mm256_div_pd(residual, m));
}
#endif

} // namespace

CallTrack::CallTrack(const CallFinderParameters &params) : m_params(params)
{
    m_time.reserve(4096);
    m_freq.reserve(4096);
}

qint64 CallTrack::searchForCallFrom(const qint16 *samples, qint64 from, qint64 to,
                                    qint64 zeroThres, CallList &calls)
{
    // Levels beyond the 16-bit range behave alike; an int keeps the comparisons narrow.
    return search(samples, from, to, int(std::clamp<qint64>(zeroThres, -70000, 70000)), calls);
}

qint64 CallTrack::searchForCallFrom(const float *samples, qint64 from, qint64 to,
                                    float zeroThres, CallList &calls)
{
    return search(samples, from, to, zeroThres, calls);
}

// A stretch too long for memory ends its search without adding calls.
template <typename Sample, typename Level>
qint64 CallTrack::search(const Sample *samples, qint64 from, qint64 to, Level zeroThres,
                         CallList &calls)
{
    const size_t before = calls.size();
    try {
        measurePeriods(samples, from, to, zeroThres);
        buildTrack();
        return measureSegments(calls);
    } catch (const std::bad_alloc &) {
        qCWarning(lcCallFinder, "Malloc problem for time: samples %lld to %lld",
                  static_cast<long long>(from), static_cast<long long>(to));
        calls.resize(before);
        m_periodMid = {};
        m_periodLength = {};
        return 0;
    }
}

qint64 CallTrack::measureTrack(const std::vector<float> &times,
                               const std::vector<double> &freqs, CallList &calls)
{
    m_time.assign(1, 0.0f);
    m_freq.assign(1, 0.0);
    m_time.insert(m_time.end(), times.begin(), times.end());
    m_freq.insert(m_freq.end(), freqs.begin(), freqs.end());
    return measureSegments(calls);
}

// A period runs from one crossing to the next crossing of the same kind after the opposite
// level has been passed in between; positions are interpolated to where the signal passes
// zero between the two samples.
template <typename Sample, typename Level>
void CallTrack::measurePeriods(const Sample *samples, qint64 from, qint64 to, Level z)
{
    m_periodMid.clear();
    m_periodLength.clear();
    bool upSeen = false;
    bool downSeen = false;
    float last = 0.0f;
    // Handles a possible crossing between samples i and i + 1.
    auto visit = [&](qint64 i) {
        const Sample p = samples[i];
        const Sample q = samples[i + 1];
        const bool up = p <= z && q > z;
        const bool down = p > -z && q <= -z;
        if (!up && !down)
            return;
        const float ap = magnitude(p);
        const float f = ap / (ap + magnitude(q));
        const float pos = static_cast<float>(i) + f;
        if (!upSeen && !downSeen) {
            last = pos;
            (up ? upSeen : downSeen) = true;
        } else if (upSeen != downSeen) {
            if (up)
                upSeen = true;
            else
                downSeen = true;
        } else {
            const float period = pos - last;
            m_periodMid.push_back(last + period / 2);
            m_periodLength.push_back(period);
            last = pos;
            if (up)
                downSeen = false;
            else
                upSeen = false;
        }
    };
    qint64 i = from;
    if constexpr (std::is_floating_point_v<Sample>) {
        if (z == 0) {
            // Plain zero crossings: a crossing needs (sample > 0) to change between two
            // neighbours. The signs of 64 samples become one word, and only the changes
            // are visited (which also sees every exact crossing).
            for (; i + kBlock < to; i += kBlock) {
                std::uint64_t changes = signChanges(samples + i);
                while (changes) {
                    visit(i + std::countr_zero(changes));
                    changes &= changes - 1;
                }
            }
        }
    }
    if constexpr (std::is_integral_v<Sample>) {
        // The crossings of the hysteresis band of 64 samples become one word, compared in
        // vector code, and only they are visited: between calls the signal seldom leaves
        // the band, and inside a call only about two samples of a period cross it.
        for (; i + kBlock <= to; i += kBlock) {
            std::uint64_t crossings = bandCrossings(samples + i, z);
            while (crossings) {
                visit(i + std::countr_zero(crossings));
                crossings &= crossings - 1;
            }
        }
    }
    for (; i < to; ++i)
        visit(i);
}

// Slides a window of one regression width over the periods, one period at a time, and
// turns each well-fitting window into a track point at its centre.
void CallTrack::buildTrack()
{
    m_time.assign(1, 0.0f);
    m_freq.assign(1, 0.0);
    const qint64 count = qint64(m_periodMid.size());
    const qint32 wz = m_params.zcwindowsize;
    const float *mid = m_periodMid.data();
    const float *len = m_periodLength.data();
    qint64 h = 0;  // one past the window's last period
    // Sliding sums of the window in double, relative to `base`: they give the window's
    // least mean squared error at once, so that windows that cannot fit (noise between the
    // calls) skip the fit below. No line fits better than the least-squares one, so a
    // window whose least error is clearly above zcmse fails the fit too; the margin covers
    // rounding. Rebuilt from scratch now and then to keep the rounding small.
    const double rejectAbove = 1.1 * double(m_params.zcmse) + 0.05;
    double base = 0.0;
    double sn = 0, sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
    qint64 summedFrom = 0, summedTo = 0;  // the sums cover periods [summedFrom, summedTo)
    auto add = [&](qint64 j, double sign) {
        const double x = double(mid[j]) - base;
        const double y = double(len[j]);
        sn += sign;
        sx += sign * x;
        sxx += sign * x * x;
        sy += sign * y;
        syy += sign * y * y;
        sxy += sign * x * y;
    };
    // Windows that may fit are fitted in groups of up to eight (see fitWindows()); the
    // track points still arrive in window order.
    qint64 queuedFirst[kFitGroup];
    qint64 queuedEnd[kFitGroup];
    int queued = 0;
    for (qint64 g = 0; g < count; ++g) {
        const float limit = std::trunc(mid[g]) + float(wz);
        if (g == 0) {
            while (h < count && mid[h] < limit)
                ++h;
        } else {
            if (h < g)
                h = g;
            while (h < count && mid[h] <= limit)
                ++h;
        }
        const qint64 m = h - g;
        if (g % 512 == 0 || summedFrom > g || summedTo > h) {
            base = double(mid[g]);
            sn = sx = sxx = sy = syy = sxy = 0.0;
            summedFrom = summedTo = g;
        }
        while (summedTo < h)
            add(summedTo++, 1.0);
        while (summedFrom < g)
            add(summedFrom++, -1.0);
        bool mayFit = true;
        if (m >= 2) {
            const double cxx = sxx - sx * sx / sn;
            if (cxx > 0.0) {
                const double cxy = sxy - sx * sy / sn;
                const double least = (syy - sy * sy / sn - cxy * cxy / cxx) / sn;
                mayFit = !(least > rejectAbove);
            }
        }
        if (mayFit) {
            queuedFirst[queued] = g;
            queuedEnd[queued] = h;
            if (++queued == kFitGroup) {
                fitWindows(queuedFirst, queuedEnd, queued);
                queued = 0;
            }
        }
        if (h == count && mid[count - 1] - mid[g] < 0.75f * float(wz))
            break;
    }
    fitWindows(queuedFirst, queuedEnd, queued);
}

void CallTrack::fitWindows(const qint64 *g, const qint64 *h, int n)
{
    const float *mid = m_periodMid.data();
    const float *len = m_periodLength.data();
    WindowSums sums[kFitGroup];
#if defined(TESSIVAR_WINDOW_LANES)
    static const bool lanes = __builtin_cpu_supports("avx2");
    if (lanes && n > 1) {
        windowFitsAvx2(mid, len, g, h, n, sums);
    } else
#endif
    {
        for (int k = 0; k < n; ++k)
            sums[k] = windowFit(mid, len, g[k], h[k]);
    }
    for (int k = 0; k < n; ++k)
        addTrackPoint(g[k], h[k] - g[k], sums[k].a, sums[k].b, sums[k].residual);
}

// Appends the track point at the centre of the window of m periods from g when the line
// a + b x fits its period lengths well enough (its summed squared residual given).
void CallTrack::addTrackPoint(qint64 g, qint64 m, double a, double b, double residual)
{
    const qint32 wz = m_params.zcwindowsize;
    const double centre = double(wz / 2 + 1);
    const float tc = m_params.timeCorrect;
    const double mse = residual / double(m);
    if (mse <= double(m_params.zcmse)) {
        const double v = a + b * centre;
        if (v > 0.0 && v < kLongestPeriod) {
            m_time.push_back(static_cast<float>(double(m_periodMid[size_t(g)]) + double(wz) * 0.5));
            m_freq.push_back(1.0 / (v * double(tc)));
        }
    }
}

double CallTrack::regressionFrom(qint64 first, qint64 last, float &a, float &b) const
{
    const float origin = m_time[size_t(first)] - 1.0f;
    const double m = double(last - first + 1);
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (qint64 i = first; i <= last; ++i) {
        const double x = double(m_time[size_t(i)] - origin);
        const double y = m_freq[size_t(i)];
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double slope = (sxy - sx * sy / m) / (sxx - sx * sx / m);
    const double intercept = (sy - slope * sx) / m;
    double residual = 0.0;
    for (qint64 i = first; i <= last; ++i) {
        const double e = m_freq[size_t(i)]
            - (slope * double(m_time[size_t(i)] - origin) + intercept);
        residual += e * e;
    }
    a = static_cast<float>(intercept);
    b = static_cast<float>(slope);
    return residual / m;
}

qint64 CallTrack::largestGap(qint64 first, qint64 last) const
{
    float gap = 0.0f;
    for (qint64 i = first; i < last; ++i)
        gap = std::max(gap, m_time[size_t(i + 1)] - m_time[size_t(i)]);
    return static_cast<qint64>(gap);
}

qint64 CallTrack::lastBeforeGap(qint64 first, qint64 last) const
{
    for (qint64 i = first; i < last; ++i) {
        if (static_cast<qint64>(m_time[size_t(i + 1)] - m_time[size_t(i)])
            > m_params.mincallint)
            return i;
    }
    return last;
}

void CallTrack::closeSegment(qint64 first, qint64 last, qint64 lengthTo)
{
    const float length = m_time[size_t(lengthTo)] - m_time[size_t(first)];
    m_segments[size_t(m_segmentCount++)] = {first, last, static_cast<qint64>(length)};
}

// Cuts the track into segments where a line fits a few points closely and no point is far
// from its neighbour.
void CallTrack::findSegments()
{
    m_segmentCount = 0;
    const qint64 n = trackSize();
    const qint64 r = m_params.srahead;
    if (r < 1 || r > n)
        return;
    const float formse = m_params.formse;
    bool open = false;
    qint64 start = 0;
    qint64 s = 1;
    float a = 0, b = 0;
    // The fits of the windows do not depend on the decisions below: four at a time are
    // fitted ahead where the vector code runs.
    double ahead[4];
    qint64 aheadFrom = 0;  // window start of ahead[0]; 0: none fitted ahead
#if defined(TESSIVAR_WINDOW_LANES)
    static const bool lanes = __builtin_cpu_supports("avx2");
#else
    constexpr bool lanes = false;
#endif
    for (; s + r - 1 <= n && m_segmentCount < MaxSegments; ++s) {
        const qint64 e = s + r - 1;
        if (lanes && (aheadFrom == 0 || s >= aheadFrom + 4) && s + 3 + r - 1 <= n) {
#if defined(TESSIVAR_WINDOW_LANES)
            windowErrorsAvx2(m_time.data(), m_freq.data(), s, r, ahead);
            aheadFrom = s;
#endif
        }
        const double mse = aheadFrom != 0 && s >= aheadFrom && s < aheadFrom + 4
                               ? ahead[s - aheadFrom]
                               : regressionFrom(s, e, a, b);
        if (largestGap(s, e) > m_params.mincallint) {
            if (open) {
                const qint64 end = lastBeforeGap(s, e);
                closeSegment(start, end, end);
            }
            open = false;
        } else if (mse <= double(formse)) {
            if (!open) {
                open = true;
                start = s;
            }
        } else if (open) {
            closeSegment(start, e - 1, e - 1);
            open = false;
        }
    }
    if (!open)
        return;
    if (s < n) {
        const double mse = regressionFrom(s, n, a, b);
        if (largestGap(s, n) > m_params.mincallint) {
            const qint64 end = lastBeforeGap(s - 1, n);
            closeSegment(start, end, end);
        } else if (mse <= double(formse)) {
            closeSegment(start, n, n);
        } else {
            // The last window's end, with the length measured to the point before it.
            const qint64 end = s - 1 + r - 1;
            closeSegment(start, end, end - 1);
        }
    } else if (s == n) {
        closeSegment(start, n, n);
    }
}

qint64 CallTrack::measureSegments(CallList &calls)
{
    findSegments();
    const size_t before = calls.size();
    for (int i = 0; i < m_segmentCount; ++i) {
        if (m_segments[size_t(i)].length > kShortestSegment)
            measureSegment(m_segments[size_t(i)], calls);
    }
    if (calls.size() == before)
        return 0;
    return calls.back().endSample();
}

// Start and end of the call, a frequency point every 0.1 ms from local five-point fits of
// the track, and the call's duration.
void CallTrack::measureSegment(const Segment &segment, CallList &calls)
{
    const qint64 n = trackSize();
    const qint64 s = segment.first;
    const qint64 bigE = segment.last;
    const float ts = m_time[size_t(s)];
    const float te = m_time[size_t(bigE)];
    const qint64 sf = m_params.sampleFactor;
    const qint64 d = sf / 10;
    const qint64 h = sf / 20;
    const float tc = m_params.timeCorrect;
    const qint32 wz = m_params.zcwindowsize;

    CallMeasures call;
    const float start = ts - float(double(wz) * 0.5);
    call.startSample = static_cast<qint32>(start);
    const float startms = tc * start;
    call.start = startms;

    float a = 0, b = 0;
    auto lineAt = [&](qint64 first, float t) {
        return a + b * (t - (m_time[size_t(first)] - 1.0f));
    };

    qint64 u = s + 1;
    while (u < n && m_time[size_t(u)] <= ts + float(d))
        ++u;
    regressionFrom(s, u, a, b);
    call.sFreq = lineAt(s, start);
    for (int k = 1; k <= 2; ++k) {
        const float t = start + float(k * d);
        call.track.push_back({lineAt(s, t), tc * t - startms});
    }

    // The five points nearest the pointer, or the last five of the segment.
    auto fitAround = [&](qint64 p) {
        const qint64 first = bigE < p + 4 ? std::max<qint64>(1, bigE - 4) : p;
        const qint64 last = bigE < p + 4 ? bigE : p + 4;
        regressionFrom(first, last, a, b);
        return first;
    };

    qint64 p = s;
    qint64 k = 2;
    float t = static_cast<float>(double(sf) * (double(startms) + 0.2));
    for (;;) {
        bool ended = false;
        while (m_time[size_t(p)] < t) {
            if (m_time[size_t(p)] >= te || t + float(d) > te + float(h)) {
                ended = true;
                break;
            }
            ++p;
        }
        if (ended)
            break;
        ++k;
        t = static_cast<float>(double(sf) * (double(startms) + double(k) * 0.1));
        while (p > 1 && m_time[size_t(p)] > t)
            --p;
        const qint64 first = fitAround(p);
        call.track.push_back({lineAt(first, t), tc * t - startms});
    }

    float tEnd = t + float(d);
    qint64 first = fitAround(p);
    float endFreq = lineAt(first, tEnd);
    call.eFreq = endFreq;
    call.size = tc * (tEnd - start);
    call.sizeSample = static_cast<qint32>(tEnd - start);
    if (tEnd < te + float(wz / 2 - d)) {
        call.track.push_back({endFreq, tc * tEnd - startms});
        tEnd += float(d);
        first = std::max<qint64>(1, bigE - 4);
        regressionFrom(first, bigE, a, b);
        call.eFreq = lineAt(first, tEnd);
        call.size = tc * (tEnd - start);
        call.sizeSample = static_cast<qint32>(tEnd - start);
    }
    calls.push_back(std::move(call));
}

} // namespace tessivar
