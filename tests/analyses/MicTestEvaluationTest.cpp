/*
 * Tests that measure the level of MicTest sound files, turn recording sessions into level entries,
 * and lay out the chart of those entries. Level files are made from generated signals, written as
 * raw or wav, and read back. A run walks the sessions in date order, reads the MicTest files in
 * each session's folder, and lists by name the files it cannot use. The chart tests use entries
 * one day apart and check the axis steps, labels and tolerance bands drawn from them.
 */
#include "analyses/mictest/MicTestEvaluation.h"
#include "sound/SampleWindow.h"

#include "support/SignalGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// A constant 40 kHz tone of `amplitude` over the first 200 ms (the window lies inside).
std::vector<float> tone(double amplitude, double durationMs = 200)
{
    // A single call from 40 to 40 kHz over the whole duration keeps the tone steady.
    test::SignalPlan plan;
    plan.durationMs = durationMs;
    plan.calls = {test::GeneratedCall{0, durationMs, 40, 40, amplitude}};
    return test::generateSignal(plan);
}

// A full-scale square wave that changes sign every 10 samples, so its level is 1.
std::vector<float> square(std::size_t n)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = (i / 10) % 2 ? -1.0f : 1.0f;
    return v;
}

// n entries at noon UTC on successive days, each with level 0.5 and an empty text.
QList<MicTestEntry> nights(int n)
{
    QList<MicTestEntry> entries;
    const QDateTime first(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    for (int i = 0; i < n; ++i)
        entries.append({first.addDays(i), 0.5f, QString()});
    return entries;
}

} // namespace

// A 0.5 tone reads as 0.5 and a ±1 square reads as 1, within 0.002, in either file format.
TEST(MicTestLevel, SineAndSquareInRawAndWav)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        std::vector<float> samples;
        float level;
    } cases[] = {{"MicTest-sine.raw", tone(0.5), 0.5f},
                 {"MicTest-sine.wav", tone(0.5), 0.5f},
                 {"MicTest-square.raw", square(100000), 1.0f},
                 {"MicTest-square.wav", square(100000), 1.0f}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The extension picks the writer: raw samples or a wav file.
        const Status written = path.endsWith(QLatin1String(".raw"))
                                   ? test::writeRaw(path, test::toRawSamples(c.samples))
                                   : test::writeWav(path, c.samples, 500000);
        ASSERT_TRUE(written.ok());
        const auto level = MicTestEvaluation::levelOf(path);
        ASSERT_TRUE(level.ok()) << c.name;
        EXPECT_NEAR(*level, c.level, 0.002) << c.name;
        // No level exceeds 1, not even for the full-scale square.
        EXPECT_LE(*level, 1.0f);
    }
}

// Sessions in date order, their own "MicTest" files by name, two files of one night at one
// x, short and unreadable test files named, subfolders and invalid folders passed over.
TEST(MicTestEvaluationRun, FoldersDatesAndSkippedFiles)
{
    QTemporaryDir dir;
    const QString early = dir.filePath(QStringLiteral("early"));
    const QString late = dir.filePath(QStringLiteral("late"));
    QDir().mkpath(early);
    // MicTest-folder is a subfolder named like a test file; its MicTest-c.raw yields no entry,
    // since only three entries result.
    QDir().mkpath(late + QStringLiteral("/MicTest-folder"));
    ASSERT_TRUE(test::writeRaw(late + QStringLiteral("/MicTest-b.raw"),
                               test::toRawSamples(tone(0.25))).ok());
    ASSERT_TRUE(test::writeWav(late + QStringLiteral("/MicTest-a.wav"), tone(0.5), 500000).ok());
    ASSERT_TRUE(test::writeRaw(late + QStringLiteral("/MicTest-folder/MicTest-c.raw"),
                               test::toRawSamples(tone(0.9))).ok());
    // A file without the MicTest prefix yields no entry.
    ASSERT_TRUE(test::writeRaw(late + QStringLiteral("/rec-1.raw"),
                               test::toRawSamples(tone(0.9))).ok());
    ASSERT_TRUE(test::writeRaw(early + QStringLiteral("/MicTest-1.raw"),
                               test::toRawSamples(tone(0.75))).ok());
    // 100 ms of sound is too short and the text file holds no sound; both show up in skipped.
    ASSERT_TRUE(test::writeRaw(early + QStringLiteral("/MicTest-short.raw"),
                               test::toRawSamples(tone(0.75, 100))).ok());
    QFile notes(early + QStringLiteral("/MicTest-notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("no sound");
    notes.close();

    const QDateTime d1(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    // The middle session has no folder and adds nothing.
    const QList<MicTestSession> sessions{{d1.addDays(2), late},
                                         {d1.addDays(1), QString()},
                                         {d1, early}};
    QList<MicTestSession> sorted = sessions;
    // Stable sorting by sample date gives early, empty, late, the order evaluate receives.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.sampledate < b.sampledate;
    });
    QList<double> shares;
    // The callback collects progress shares, and the last share is 1.0.
    const MicTestRun run = MicTestEvaluation::evaluate(sorted, {}, [&](double s) {
        shares.append(s);
    });
    ASSERT_EQ(run.entries.size(), 3);
    EXPECT_NEAR(run.entries[0].rms, 0.75, 0.002);
    EXPECT_NEAR(run.entries[1].rms, 0.5, 0.002);   // MicTest-a.wav before MicTest-b.raw
    EXPECT_NEAR(run.entries[2].rms, 0.25, 0.002);
    // x is seconds after the first entry: the late session lies two days on, and both of its files
    // share that x.
    const QList<QPointF> points = MicTestEvaluation::points(run.entries);
    EXPECT_EQ(points[0].x(), 0);
    EXPECT_EQ(points[1].x(), 2 * 86400);
    EXPECT_EQ(points[2].x(), points[1].x());
    ASSERT_EQ(run.skipped.size(), 2);
    EXPECT_TRUE(run.skipped.join(u'\n').contains(QStringLiteral("MicTest-short.raw")));
    EXPECT_TRUE(run.skipped.join(u'\n').contains(QStringLiteral("MicTest-notes.txt")));
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_EQ(shares.last(), 1.0);

    // A token cancelled before the run starts yields no entries.
    CancellationSource cancel;
    cancel.cancel();
    EXPECT_TRUE(MicTestEvaluation::evaluate(sorted, cancel.token()).entries.isEmpty());
}

// Up to 20 entries the major step is a day; up to 40 it is two days with one minor tick; up to 60
// a week with six. Beyond that the labels turn, with two days at 61 and three at 81. The axis
// starts 21600 s before the first entry and ends 21600 s after the last, so its length is (n − 1)
// days plus 43200 s.
TEST(MicTestChart, AxisByNumberOfEntries)
{
    const struct {
        int n;
        double major;
        int minor;
        bool turned;
    } cases[] = {{1, 86400, 0, false},      {20, 86400, 0, false},      {21, 172800, 1, false},
                 {40, 172800, 1, false},    {41, 604800, 6, false},     {60, 604800, 6, false},
                 {61, 2 * 86400, 1, true},  {81, 3 * 86400, 2, true}};
    for (const auto &c : cases) {
        const MicTestAxis axis = MicTestEvaluation::axis(nights(c.n));
        EXPECT_EQ(axis.major, c.major) << c.n;
        EXPECT_EQ(axis.minorTicks, c.minor) << c.n;
        EXPECT_EQ(axis.labelsTurned, c.turned) << c.n;
        EXPECT_EQ(axis.location, -21600) << c.n;
        EXPECT_EQ(axis.length, (c.n - 1) * 86400.0 + 43200) << c.n;
    }
}

TEST(MicTestChart, LabelsAndBands)
{
    const QList<MicTestEntry> entries = nights(3);
    const QTimeZone utc = QTimeZone::utc();
    // 86400 s after 1 May reads as 2 May.
    EXPECT_EQ(MicTestEvaluation::dayLabel(86400, entries.first().sampledate, utc),
              QStringLiteral("02.05."));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(MicTestEvaluation::percentLabel(0.1, english), QStringLiteral("10%"));
    EXPECT_EQ(MicTestEvaluation::percentLabel(1.0, english), QStringLiteral("100%"));
    // The title spans the dates of the first and last entries.
    EXPECT_EQ(MicTestEvaluation::axisTitle(entries, english, utc),
              QStringLiteral("Sampling from May 1, 2026 to May 3, 2026"));
    // Around 0.4 the outer band is ±50%, 0.2 to 0.6, and the inner band ±29%, 0.284 to 0.516.
    const MicTestBands bands = MicTestEvaluation::bands(0.4);
    EXPECT_NEAR(bands.outerLow, 0.2, 1e-12);
    EXPECT_NEAR(bands.outerHigh, 0.6, 1e-12);
    EXPECT_NEAR(bands.innerLow, 0.284, 1e-12);
    EXPECT_NEAR(bands.innerHigh, 0.516, 1e-12);
}
