/*
 * Builds synthetic bat-call audio for tests. callTrain() repeats one call shape at a fixed
 * spacing. generateSignal() lays a DC offset, seeded Gaussian noise and linear frequency sweeps
 * with raised-cosine edges onto one buffer, then clamps it to [-1, 1] as floats. toRawSamples()
 * turns these into 16-bit integers, which writeRaw() stores as headerless little-endian bytes.
 * writeWav() stores floats through libsndfile as 16-bit PCM WAV. The same plan and seed always
 * yield the same samples.
 */
#include "support/SignalGenerator.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tessivar::test {

namespace {

// Each call fades in and out over 0.1 ms; at 500000 Hz that is 50 samples.
constexpr double kRampMs = 0.1;

} // namespace

std::vector<GeneratedCall> callTrain(int count, double firstMs, double intervalMs,
                                     const GeneratedCall &shape)
{
    std::vector<GeneratedCall> calls;
    for (int i = 0; i < count; ++i) {
        GeneratedCall c = shape;
        // Start times are evenly spaced; for example, firstMs 10 and intervalMs 50 give calls at
        // 10, 60, 110 and so on.
        c.startMs = firstMs + i * intervalMs;
        calls.push_back(c);
    }
    return calls;
}

std::vector<float> generateSignal(const SignalPlan &plan)
{
    const double rate = double(plan.sampleRate);
    // The sample count is the duration rounded to whole samples; for example, 100 ms at 500000 Hz
    // gives 50000 samples.
    const size_t n = size_t(std::llround(plan.durationMs * rate / 1000.0));
    std::vector<double> signal(n, plan.dcOffset);
    if (plan.noiseLevel > 0.0) {
        // Noise comes from a generator seeded with plan.seed, so runs repeat exactly.
        std::mt19937 random(plan.seed);
        std::normal_distribution<double> noise(0.0, plan.noiseLevel);
        for (double &v : signal)
            v += noise(random);
    }
    for (const GeneratedCall &c : plan.calls) {
        const qint64 first = std::llround(c.startMs * rate / 1000.0);
        const qint64 length = std::llround(c.durationMs * rate / 1000.0);
        const double ramp = kRampMs * rate / 1000.0;
        double phase = 0.0;
        for (qint64 i = 0; i < length; ++i) {
            const qint64 at = first + i;
            // The fraction runs from 0 to (length-1)/length, so the sweep approaches endKHz
            // without quite reaching it.
            const double fraction = double(i) / double(length);
            const double khz = c.startKHz + (c.endKHz - c.startKHz) * fraction;
            // Phase is accumulated sample by sample from the current frequency, so the sweep has
            // no jumps. It also advances for samples outside the buffer, so a call cut off at the
            // start keeps the phase it would have had.
            phase += 2.0 * std::numbers::pi * khz * 1000.0 / rate;
            if (at < 0 || size_t(at) >= n)
                continue;
            double envelope = 1.0;
            // `edge` is the distance to the nearer end of the call. Within `ramp` samples of an
            // end, the envelope rises from 0 to 1 along half a cosine.
            const double edge = std::min(double(i), double(length - 1 - i));
            if (edge < ramp)
                envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
            signal[size_t(at)] += c.amplitude * envelope * std::sin(phase);
        }
    }
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = float(std::clamp(signal[i], -1.0, 1.0));
    return out;
}

std::vector<qint16> toRawSamples(const std::vector<float> &samples)
{
    std::vector<qint16> raw(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        raw[i] = qint16(std::clamp<long>(std::lround(double(samples[i]) * 32768.0), -32768,
                                         32767));
    return raw;
}

Status writeRaw(const QString &path, const std::vector<qint16> &samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    std::vector<char> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The cast to unsigned keeps the two's-complement bits. The low byte is written first,
        // giving little-endian samples with no header.
        const quint16 v = quint16(samples[i]);
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char(v >> 8);
    }
    // A write of fewer bytes than requested counts as failure.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

Status writeWav(const QString &path, const std::vector<float> &samples, qint64 sampleRate,
                int channels)
{
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return Error(QStringLiteral("Cannot write %1: %2")
                         .arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    // Samples are interleaved, so the frame count is samples divided by channels; for example, 10
    // samples with 2 channels give 5 frames. A trailing partial frame is not written.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    // The file is closed first; writing fewer frames than requested then becomes an error.
    if (written != frames)
        return Error(QStringLiteral("Cannot write %1: short write").arg(path));
    return {};
}

} // namespace tessivar::test
