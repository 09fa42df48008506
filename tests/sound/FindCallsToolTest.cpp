/*
 * Runs the call-finding command-line tool as a separate process on generated recordings and checks
 * the JSON it prints, one object per input file in argument order. A readable file yields the
 * finder used, the channel and a calls array with numbered calls, start, size, start frequency,
 * track and interval. A file that cannot be read yields its name and an error, and makes the exit
 * code 1. A --float argument sends a raw file to the float finder, and a stereo WAV file is
 * measured on its second channel.
 */
#include "support/SignalGenerator.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tessivar;
using test::GeneratedCall;
using test::SignalPlan;

namespace {

// One JSON object per line of the tool's output.
std::vector<QJsonObject> runTool(const QStringList &args, int *exitCode)
{
    // The tool path comes from the TESSIVAR_FINDCALLS macro; the wait allows up to 60 s, and the
    // exit code is read whether or not the wait succeeded.
    QProcess tool;
    tool.start(QStringLiteral(TESSIVAR_FINDCALLS), args);
    EXPECT_TRUE(tool.waitForFinished(60000));
    *exitCode = tool.exitCode();
    std::vector<QJsonObject> lines;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        // Blank lines, including the one after the final newline, are skipped; a line that is not
        // a JSON object parses to an empty object, so later value() lookups return empty values
        // instead of failing here.
        if (!line.isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

TEST(FindCallsTool, PrintsTheCallsOfRawAndWavFiles)
{
    test::TempHome home;
    SignalPlan plan;
    plan.durationMs = 700.0;
    plan.noiseLevel = 0.0003;
    // Three 5 ms sweeps from 80 to 30 kHz start at 50, 250 and 450 ms; the same floats go into a
    // 16-bit raw file and a 500 kHz WAV, while missing.wav is only named, never written.
    plan.calls = test::callTrain(3, 50.0, 200.0, GeneratedCall{0, 5.0, 80.0, 30.0, 0.5});
    const std::vector<float> floats = test::generateSignal(plan);
    const QString raw = home.file(QStringLiteral("three.raw"));
    const QString wav = home.file(QStringLiteral("three.wav"));
    const QString missing = home.file(QStringLiteral("missing.wav"));
    ASSERT_TRUE(test::writeRaw(raw, test::toRawSamples(floats)).ok());
    ASSERT_TRUE(test::writeWav(wav, floats, 500000).ok());

    int exitCode = -1;
    const auto lines = runTool({raw, wav, missing}, &exitCode);
    EXPECT_EQ(exitCode, 1);  // one file failed
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].value("finder").toString(), "raw");
    // The file type chooses the finder: the raw file is measured by the "raw" finder and the WAV
    // by the "float" one.
    EXPECT_EQ(lines[1].value("finder").toString(), "float");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonArray calls = lines[size_t(i)].value("calls").toArray();
        ASSERT_EQ(calls.size(), 3);
        for (int c = 0; c < 3; ++c) {
            const QJsonObject call = calls[c].toObject();
            EXPECT_EQ(call.value("Call").toInt(), c + 1);
            EXPECT_NEAR(call.value("Start").toDouble(), 50.0 + 200.0 * c, 0.2);
            EXPECT_NEAR(call.value("Size").toDouble(), 5.0, 0.3);
            EXPECT_NEAR(call.value("SFreq").toDouble(), 80.0, 2.0);
            EXPECT_FALSE(call.value("Track").toArray().isEmpty());
        }
    }
    // Only the float finder's output is checked for intervals: its third call starts 200 ms after
    // the second.
    EXPECT_EQ(lines[1].value("calls").toArray()[2].toObject().value("IPI").toInt(), 200);
    EXPECT_EQ(lines[2].value("file").toString(), missing);
    EXPECT_TRUE(lines[2].value("error").toString().contains(missing));

    // With --float first, the raw file goes to the float finder, and with no failing file the exit
    // code is 0.
    const auto forced = runTool({QStringLiteral("--float"), raw}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].value("finder").toString(), "float");
    EXPECT_EQ(forced[0].value("calls").toArray().size(), 3);
}

TEST(FindCallsTool, StereoWavIsAnalysedOnTheSecondChannel)
{
    // "ActiveStereoChannel" starts as 1: the second channel.
    test::TempHome home;
    SignalPlan calls;
    calls.durationMs = 700.0;
    calls.noiseLevel = 0.0003;
    calls.calls = test::callTrain(3, 50.0, 200.0, GeneratedCall{0, 5.0, 80.0, 30.0, 0.5});
    // The first channel carries two 8 ms calls at 45 kHz starting at 100 and 400 ms, unlike the
    // second channel's three sweeps, so the starts found show which channel was measured.
    SignalPlan other = calls;
    other.calls = test::callTrain(2, 100.0, 300.0, GeneratedCall{0, 8.0, 45.0, 45.0, 0.5});
    const std::vector<float> first = test::generateSignal(other);
    const std::vector<float> second = test::generateSignal(calls);
    std::vector<float> interleaved;
    // Both plans share duration, rate and noise, so the channels have equal length; samples are
    // interleaved frame by frame, first channel then second, as a WAV file stores them.
    for (size_t i = 0; i < first.size(); ++i) {
        interleaved.push_back(first[i]);
        interleaved.push_back(second[i]);
    }
    const QString wav = home.file(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(test::writeWav(wav, interleaved, 500000, 2).ok());
    int exitCode = -1;
    const auto lines = runTool({wav}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value("channel").toInt(), 1);
    const QJsonArray found = lines[0].value("calls").toArray();
    ASSERT_EQ(found.size(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(found[c].toObject().value("Start").toDouble(), 50.0 + 200.0 * c, 0.2);
}

} // namespace
