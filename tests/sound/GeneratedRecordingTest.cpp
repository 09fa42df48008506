/*
 * Generates recordings of known calls, runs the 16-bit raw finder and the float finder on them,
 * and checks starts, durations, frequencies, intervals and finiteness against what was generated.
 * The raw finder reads a file or a vector of 16-bit samples; the float finder takes a float vector
 * with a start offset and a sample count, and gets its sample rate and delay factor from setters.
 * Further cases cover the dropping of calls that follow too closely, inputs without calls,
 * clipping, infinite and NaN samples, one finder shared by several threads, and a golden file that
 * both finders' measures must match byte for byte.
 */
#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "support/SignalGenerator.h"
#include "support/TempHome.h"

#include <sndfile.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace tessivar;
using test::GeneratedCall;
using test::SignalPlan;

namespace {

// Most tests measure with the startup settings; ParameterSetsAgreeOnAClearTrain sets them against
// a default-constructed set.
const CallFinderSettings kStartup = CallFinderSettings::startupDefaults();

// Every number of every call is finite.
void expectFinite(const CallList &calls)
{
    // Start, start and end frequency, size and every track point are checked, so a NaN or infinity
    // anywhere in a call fails the test.
    for (const CallMeasures &c : calls) {
        EXPECT_TRUE(std::isfinite(c.start) && std::isfinite(c.sFreq) && std::isfinite(c.eFreq)
                    && std::isfinite(c.size));
        for (const CallTrackPoint &p : c.track)
            EXPECT_TRUE(std::isfinite(p.freq) && std::isfinite(p.time));
    }
}

// The calls found match the generated ones: start within 0.2 ms, duration within 0.3 ms,
// start and end frequency within 2 kHz of the generated sweep at the measured start and
// end (the finder reads the end frequency off a line fit about 0.1 ms past the last track
// point, where a steep sweep has moved on by a kHz or two).
void expectCallsMatch(const CallList &found, const std::vector<GeneratedCall> &made)
{
    expectFinite(found);
    ASSERT_EQ(found.size(), made.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        const GeneratedCall &m = made[i];
        // For the 80 to 30 kHz sweep over 5 ms the slope is -10 kHz per ms: a start measured at
        // 30.1 ms expects sFreq near 79 kHz, and an end at 35.1 ms expects eFreq near 29 kHz.
        const double slope = (m.endKHz - m.startKHz) / m.durationMs;  // kHz per ms
        // Calls are numbered from 1 in order, so found[i] must be the (i+1)-th generated call; the
        // size assertion above has already stopped the test if a call was missed or split.
        EXPECT_EQ(found[i].call, int(i + 1));
        EXPECT_NEAR(found[i].start, m.startMs, 0.2);
        EXPECT_NEAR(found[i].size, m.durationMs, 0.3);
        EXPECT_NEAR(found[i].sFreq, m.startKHz + slope * (found[i].start - m.startMs), 2.0);
        EXPECT_NEAR(found[i].eFreq,
                    m.startKHz + slope * (found[i].start + found[i].size - m.startMs), 2.0);
    }
}

// Ten sweeps of 5 ms, one every 100 ms, 64 dB over the noise.
SignalPlan fmTrain(qint64 rate = 500000, double startKHz = 80.0, double endKHz = 30.0)
{
    // Calls start at 30, 130, ..., 930 ms, so the last one ends at 935 ms, well before the 1100 ms
    // end.
    SignalPlan plan;
    plan.sampleRate = rate;
    plan.durationMs = 1100.0;
    plan.noiseLevel = 0.0003;
    plan.calls = test::callTrain(10, 30.0, 100.0,
                                 GeneratedCall{0, 5.0, startKHz, endKHz, 0.5});
    return plan;
}

// Reads a WAV file as floats (channels one after the other), as the sound container does.
std::vector<float> readWav(const QString &path, int *channels)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // When the file cannot be opened, an empty vector is returned and channels is left untouched.
    if (!file)
        return {};
    std::vector<float> interleaved(size_t(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // The planar layout puts channel c at offset c*frames: with 2 channels and 3 frames, L0 R0 L1
    // R1 L2 R2 becomes L0 L1 L2 R0 R1 R2, which matches the offset and count that
    // getMeasuresFromData takes.
    std::vector<float> planar(interleaved.size());
    for (sf_count_t f = 0; f < info.frames; ++f)
        for (int c = 0; c < info.channels; ++c)
            planar[size_t(c * info.frames + f)] = interleaved[size_t(f * info.channels + c)];
    *channels = info.channels;
    return planar;
}

TEST(GeneratedRecording, TrainOfTenFmCallsInARawFile)
{
    test::TempHome home;
    const SignalPlan plan = fmTrain();
    const QString path = home.file(QStringLiteral("train.raw"));
    ASSERT_TRUE(test::writeRaw(path, test::toRawSamples(test::generateSignal(plan))).ok());
    // getMeasuresFromFile returns a result that holds either the call list or an error message.
    auto calls = EVFindCalls(kStartup).getMeasuresFromFile(path);
    ASSERT_TRUE(calls.ok()) << calls.errorMessage().toStdString();
    expectCallsMatch(*calls, plan.calls);
    // This finder leaves ipi unset on every call, while the float finder in the next test sets it.
    for (const CallMeasures &c : *calls)
        EXPECT_FALSE(c.ipi.has_value());
}

TEST(GeneratedRecording, TrainOfTenFmCallsInAWavFileAtSeveralRates)
{
    test::TempHome home;
    // At least five samples per period at the top of each sweep.
    const struct {
        qint64 rate;
        double startKHz;
        double endKHz;
    } rates[] = {{500000, 80.0, 30.0}, {384000, 70.0, 30.0}, {250000, 50.0, 25.0}};
    // Each rate overwrites the same train.wav, and a new finder is given that rate before
    // measuring; the sweeps are lowered along with the rate, so 250 kHz still has 5 samples per
    // period at 50 kHz.
    for (const auto &r : rates) {
        const qint64 rate = r.rate;
        SCOPED_TRACE(rate);
        const SignalPlan plan = fmTrain(rate, r.startKHz, r.endKHz);
        const QString path = home.file(QStringLiteral("train.wav"));
        ASSERT_TRUE(test::writeWav(path, test::generateSignal(plan), rate).ok());
        int channels = 0;
        const std::vector<float> samples = readWav(path, &channels);
        ASSERT_EQ(channels, 1);
        EVFindCallsCA finder(kStartup);
        finder.setSamplerate(rate);
        const CallList calls = finder.getMeasuresFromData(samples, 0, samples.size());
        expectCallsMatch(calls, plan.calls);
        ASSERT_EQ(calls.size(), 10u);
        // The first call has an interval of 0, and each later one about 100 ms, the spacing of the
        // train.
        EXPECT_EQ(calls[0].ipi, 0);
        for (size_t i = 1; i < calls.size(); ++i)
            EXPECT_NEAR(*calls[i].ipi, 100, 1);
    }
}

TEST(GeneratedRecording, SecondChannelIsMeasuredFromItsOwnStart)
{
    // The plan's channel goes second: the other channel's five 3 ms calls at 10, 210, ... ms come
    // first, so the second channel begins at index channel.size() of stereo.
    const SignalPlan plan = fmTrain();
    const std::vector<float> channel = test::generateSignal(plan);
    SignalPlan other = plan;
    other.calls = test::callTrain(5, 10.0, 200.0, GeneratedCall{0, 3.0, 60.0, 40.0, 0.5});
    std::vector<float> stereo = test::generateSignal(other);
    stereo.insert(stereo.end(), channel.begin(), channel.end());

    const EVFindCallsCA finder(kStartup);
    const CallList mono = finder.getMeasuresFromData(channel, 0, channel.size());
    // Measuring from offset channel.size() must give times relative to that offset rather than to
    // the start of the buffer, so the results agree with the mono run to within one sample.
    const CallList second = finder.getMeasuresFromData(stereo, channel.size(), channel.size());
    expectCallsMatch(second, plan.calls);
    ASSERT_EQ(second.size(), mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        EXPECT_NEAR(second[i].startSample, mono[i].startSample, 1);
        EXPECT_NEAR(second[i].start, mono[i].start, 0.005);
        EXPECT_EQ(second[i].ipi, mono[i].ipi);
    }
    // A range outside the samples finds nothing.
    EXPECT_TRUE(finder.getMeasuresFromData(channel, channel.size(), 1).empty());
    // Here the start lies inside the samples but start plus count runs 10 past the end, and that
    // too yields nothing instead of a partial result.
    EXPECT_TRUE(finder.getMeasuresFromData(channel, 10, channel.size()).empty());
}

TEST(GeneratedRecording, TimeExpandedRecordingGivesRealTimeFrequencies)
{
    // Recorded at 500 kHz and stored ten times slower: 50 kHz samples, delay factor 10.
    const SignalPlan plan = fmTrain();
    const std::vector<float> samples = test::generateSignal(plan);
    EVFindCallsCA finder(kStartup);
    // The finder is told 50 kHz with delay factor 10; 50 kHz × 10 gives back the 500 kHz the train
    // was generated at, so expectCallsMatch checks real-time starts, durations and frequencies
    // unchanged.
    finder.setSamplerate(50000);
    finder.setDelayFactor(10);
    const CallList calls = finder.getMeasuresFromData(samples, 0, samples.size());
    expectCallsMatch(calls, plan.calls);
}

TEST(GeneratedRecording, CloseCallsMergeOrDrop)
{
    struct Case {
        const char *name;
        double intervalMs;
        double durationMs;
        bool adaptive;
        std::vector<double> keptMs;
    };
    // Five calls each.
    const Case cases[] = {
        // 15 ms from a call's end to the next start is the least distance kept.
        {"16 ms apart: every second call dropped", 16.0, 3.0, false, {30, 62, 94}},
        {"20 ms apart: all kept", 20.0, 3.0, false, {30, 50, 70, 90, 110}},
        // Adaptive, factor 5: after a 2 ms call 10 ms must pass.
        {"adaptive, 11 ms apart: every second dropped", 11.0, 2.0, true, {30, 52, 74}},
        {"adaptive, 14 ms apart: all kept", 14.0, 2.0, true, {30, 44, 58, 72, 86}},
    };
    // At 16 ms spacing a 3 ms call leaves 13 ms to the next start, under 15, so that call goes;
    // the one after starts 29 ms after the kept start, 26 after its end, and stays: 30, 62, 94. At
    // 20 ms the gap is 17. In adaptive mode, 11 ms spacing leaves 9 ms after a 2 ms call, under
    // 10, while 14 ms spacing leaves 12.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignalPlan plan;
        plan.durationMs = 200.0;
        plan.noiseLevel = 0.002;
        plan.calls = test::callTrain(5, 30.0, c.intervalMs,
                                     GeneratedCall{0, c.durationMs, 70.0, 35.0, 0.3});
        std::vector<qint16> samples = test::toRawSamples(test::generateSignal(plan));
        // Only adaptiveInterval differs from the startup settings; each case runs the raw finder
        // on 16-bit samples.
        CallFinderSettings settings = kStartup;
        settings.adaptiveInterval = c.adaptive;
        const CallList calls = EVFindCalls(settings).getMeasuresFromSamples(samples);
        expectFinite(calls);
        ASSERT_EQ(calls.size(), c.keptMs.size());
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_NEAR(calls[i].start, c.keptMs[i], 0.2);
    }
}

TEST(GeneratedRecording, ConstantToneMeasures40kHz)
{
    // Longer than 550 ms, so that the hysteresis follows the noise.
    SignalPlan plan;
    plan.durationMs = 600.0;
    plan.noiseLevel = 0.002;
    plan.calls = {GeneratedCall{50.0, 20.0, 40.0, 40.0, 0.3}};
    // Both finders measure the same signal, the raw one after its conversion to 16 bits.
    std::vector<float> floats = test::generateSignal(plan);
    std::vector<qint16> samples = test::toRawSamples(floats);
    const CallList raw = EVFindCalls(kStartup).getMeasuresFromSamples(samples);
    const CallList flt = EVFindCallsCA(kStartup).getMeasuresFromData(floats, 0, floats.size());
    for (const CallList *calls : {&raw, &flt}) {
        ASSERT_EQ(calls->size(), 1u);
        const CallMeasures &c = calls->front();
        // The track inside the call; its first and last points are line fits that reach
        // past the ends of the tone.
        for (const CallTrackPoint &p : c.track) {
            // Points within 0.3 ms of either end are skipped: with a size of 20 ms only points
            // between 0.3 and 19.7 ms are held to 40 ± 0.5 kHz.
            if (p.time > 0.3f && p.time < c.size - 0.3f) {
                EXPECT_NEAR(p.freq, 40.0, 0.5) << p.time;
            }
        }
        EXPECT_NEAR(c.sFreq, 40.0, 1.0);
        EXPECT_NEAR(c.eFreq, 40.0, 1.0);
        EXPECT_NEAR(c.start, 50.0, 0.2);
        EXPECT_NEAR(c.size, 20.0, 0.3);
    }
}

TEST(GeneratedRecording, InputsWithoutCalls)
{
    struct Case {
        const char *name;
        SignalPlan plan;
    };
    SignalPlan noise;
    noise.durationMs = 3000.0;
    noise.noiseLevel = 0.05;
    SignalPlan loudNoise = noise;
    loudNoise.noiseLevel = 0.4;  // clips now and then
    SignalPlan silence;
    silence.durationMs = 1000.0;
    SignalPlan offset = silence;
    offset.dcOffset = 0.2;
    SignalPlan shortTone;
    shortTone.durationMs = 0.4;
    shortTone.calls = {GeneratedCall{0.0, 0.4, 40.0, 40.0, 0.5}};
    SignalPlan lowTone;
    lowTone.durationMs = 500.0;
    lowTone.calls = test::callTrain(4, 50.0, 100.0, GeneratedCall{0, 10.0, 6.0, 6.0, 0.5});
    // Each case must give no calls from either finder: noise at two levels, digital silence, a
    // flat offset of 0.2, a single 0.4 ms tone filling the whole recording, and four 10 ms tones
    // at 6 kHz.
    const Case cases[] = {
        {"noise alone", noise},
        {"loud noise", loudNoise},
        {"silence", silence},
        {"a constant offset", offset},
        {"shorter than one window", shortTone},
        {"tones below 8.33 kHz", lowTone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> floats = test::generateSignal(c.plan);
        std::vector<qint16> samples = test::toRawSamples(floats);
        EXPECT_TRUE(EVFindCalls(kStartup).getMeasuresFromSamples(samples).empty());
        EXPECT_TRUE(EVFindCallsCA(kStartup).getMeasuresFromData(floats, 0, floats.size())
                        .empty());
    }
}

TEST(GeneratedRecording, FullScaleClippingStaysFinite)
{
    SignalPlan plan = fmTrain();
    // Amplitude 4 is eight times fmTrain's 0.5, so every sweep overshoots full scale.
    for (GeneratedCall &c : plan.calls)
        c.amplitude = 4.0;  // clipped into a square wave
    const std::vector<float> floats = test::generateSignal(plan);
    std::vector<qint16> samples = test::toRawSamples(floats);
    const CallList raw = EVFindCalls(kStartup).getMeasuresFromSamples(samples);
    const CallList flt = EVFindCallsCA(kStartup).getMeasuresFromData(floats, 0, floats.size());
    expectFinite(raw);
    expectFinite(flt);
    // A clipped sweep keeps its crossings, so its calls are still found where they are.
    ASSERT_EQ(raw.size(), 10u);
    ASSERT_EQ(flt.size(), 10u);
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_NEAR(raw[i].start, plan.calls[i].startMs, 0.2);
        EXPECT_NEAR(flt[i].start, plan.calls[i].startMs, 0.2);
    }
    // Every sample at the negative limit, or at the positive one.
    for (qint16 level : {qint16(-32768), qint16(32767)}) {
        // A constant signal at either 16-bit limit, 600000 samples long, must give no calls.
        std::vector<qint16> flat(600000, level);
        EXPECT_TRUE(EVFindCalls(kStartup).getMeasuresFromSamples(flat).empty());
    }
}

TEST(GeneratedRecording, ParameterSetsAgreeOnAClearTrain)
{
    // Without any key stored (wider regression window, looser fits) the finders still find
    // the train where it is.
    const SignalPlan plan = fmTrain();
    const std::vector<float> floats = test::generateSignal(plan);
    std::vector<qint16> samples = test::toRawSamples(floats);
    // A default-constructed set, checked with a looser 0.5 ms duration tolerance instead of 0.3.
    const CallFinderSettings none;
    const CallList raw = EVFindCalls(none).getMeasuresFromSamples(samples);
    const CallList flt = EVFindCallsCA(none).getMeasuresFromData(floats, 0, floats.size());
    for (const CallList *calls : {&raw, &flt}) {
        expectFinite(*calls);
        ASSERT_EQ(calls->size(), plan.calls.size());
        for (size_t i = 0; i < calls->size(); ++i) {
            EXPECT_NEAR((*calls)[i].start, plan.calls[i].startMs, 0.2);
            EXPECT_NEAR((*calls)[i].size, plan.calls[i].durationMs, 0.5);
        }
    }
}

TEST(GeneratedRecording, BrokenFloatSamplesGiveFiniteCalls)
{
    // A decoder that lets through infinities and NaNs must not poison the measures.
    const SignalPlan plan = fmTrain();
    std::vector<float> floats = test::generateSignal(plan);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starting at sample 1000, every 7919th sample is replaced, and i % 3 chooses +inf, -inf or
    // NaN: 1000 gives -inf and 8919 gives +inf, so all three kinds occur.
    for (size_t i = 1000; i < floats.size(); i += 7919)
        floats[i] = (i % 3 == 0) ? inf : (i % 3 == 1) ? -inf : nan;
    const CallList calls = EVFindCallsCA(kStartup).getMeasuresFromData(floats, 0,
                                                                      floats.size());
    expectFinite(calls);
    // Only five of the ten calls are required, but every measure that comes out must be finite.
    EXPECT_GE(calls.size(), 5u);
}

TEST(GeneratedRecording, OneFinderServesManyThreads)
{
    std::vector<std::vector<qint16>> recordings;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        // Each recording gets its own seed and has its calls moved seed ms later, so no two of the
        // eight are alike.
        SignalPlan plan = fmTrain();
        plan.seed = seed;
        for (GeneratedCall &c : plan.calls)
            c.startMs += seed;
        recordings.push_back(test::toRawSamples(test::generateSignal(plan)));
    }
    const EVFindCalls finder(kStartup);
    std::vector<CallList> alone;
    // The loop variable is a copy, as is samples in each thread, so every call gets its own
    // buffer; these sequential results are the reference for the threaded ones.
    for (std::vector<qint16> samples : recordings)
        alone.push_back(finder.getMeasuresFromSamples(samples));
    std::vector<CallList> together(recordings.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < recordings.size(); ++i) {
        // All eight threads share the one const finder, and each writes only its own slot of
        // together, so the slots need no lock.
        threads.emplace_back([&, i] {
            std::vector<qint16> samples = recordings[i];
            together[i] = finder.getMeasuresFromSamples(samples);
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < recordings.size(); ++i) {
        ASSERT_EQ(together[i].size(), 10u);
        ASSERT_EQ(together[i].size(), alone[i].size());
        for (size_t c = 0; c < alone[i].size(); ++c)
            EXPECT_EQ(together[i][c].toVariantMap(), alone[i][c].toVariantMap());
    }
}

} // namespace

// Both finders' measures of a recording of many call shapes and levels over noise with a
// DC offset, every value written out in full: the finders' vector code must give exactly
// what their plain loops gave, which wrote the golden file.
TEST(GeneratedRecording, MeasuresMatchTheirGoldenFileBitForBit)
{
    test::TempHome home;
    SignalPlan plan;
    plan.durationMs = 1000.0;
    plan.noiseLevel = 0.004;
    plan.dcOffset = 0.003;
    plan.seed = 29;
    // The eight calls start 115 ms apart from 40 ms. Calls 3 and 7 are 12 ms tones at 42 kHz, and
    // the others sweep: call 0 lasts 2 ms from 115 to 22 kHz at amplitude 0.02, and call 5 lasts 2
    // ms from 80 to 28 kHz at 0.67.
    for (int i = 0; i < 8; ++i) {
        const bool constant = i % 4 == 3;
        plan.calls.push_back(GeneratedCall{40.0 + 115.0 * i, constant ? 12.0 : 2.0 + i % 5,
                                           constant ? 42.0 : 115.0 - 7.0 * i,
                                           constant ? 42.0 : 22.0 + 3.0 * (i % 3),
                                           0.02 + 0.13 * i});
    }
    const std::vector<float> signal = test::generateSignal(plan);
    const QString raw = home.file(QStringLiteral("varied.raw"));
    ASSERT_TRUE(test::writeRaw(raw, test::toRawSamples(signal)).ok());
    const CallFinderSettings settings = CallFinderSettings::startupDefaults();
    const auto fromRaw = EVFindCalls(settings).getMeasuresFromFile(raw);
    ASSERT_TRUE(fromRaw.ok());
    // The float finder gets the unquantised floats while the raw finder reads the 16-bit file;
    // both lists go into the output under their own keys.
    const CallList fromFloats =
        EVFindCallsCA(settings).getMeasuresFromData(signal, 0, quint64(signal.size()));
    const auto toJson = [](const CallList &calls) {
        QJsonArray array;
        for (const CallMeasures &c : calls)
            array.append(c.toJson());
        return array;
    };
    // The indented JSON is compared as bytes, so any change to a value's last digit or to the
    // order of calls or keys fails the test.
    const QByteArray measured = QJsonDocument(QJsonObject{{"raw", toJson(*fromRaw)},
                                                          {"float", toJson(fromFloats)}})
                                    .toJson(QJsonDocument::Indented);
    // At least five of the eight calls must be found by each finder, so the golden file cannot
    // capture a nearly empty result.
    EXPECT_GE(fromRaw->size(), 5u);
    EXPECT_GE(fromFloats.size(), 5u);
    const QString golden =
        QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/sound/finder-measures.json");
    // With TESSIVAR_REGENERATE_GOLDEN set, the file is rewritten before it is read back, so the
    // comparison below passes and only records the new measures.
    if (qEnvironmentVariableIsSet("TESSIVAR_REGENERATE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(measured);
    }
    QFile expected(golden);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(measured, expected.readAll());
}
