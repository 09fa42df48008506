/*
 * Checks SampleWindow::read, which returns a run of float samples from a given offset and length.
 * The window must match, float for float, what EVSoundContainerLight loads from the whole file.
 * This holds for raw files, 16-bit WAV and 32-bit float WAV, mono and stereo, with channel 0 taken
 * from stereo. A second test requires files too short for the window, or not readable as sound, to
 * fail with a matching code and a message naming the path.
 */
#include "sound/EVSoundContainerLight.h"
#include "sound/SampleWindow.h"

#include "support/SignalGenerator.h"

#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessivar;

namespace {

// Fills n values of scale × sin(0.01 i), so every value lies within ±scale.
std::vector<float> ramp(std::size_t n, float scale)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * float(std::sin(double(i) * 0.01));
    return v;
}

// A 32-bit float WAV file, which the library converts itself.
bool writeFloatWav(const QString &path, const std::vector<float> &samples, int channels)
{
    SF_INFO info = {};
    info.samplerate = 500000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Only whole frames are written. Success means the library wrote every frame.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

} // namespace

// The window holds the same floats as the whole file loaded into the container, for each
// way of reading; of a stereo file, channel 0.
TEST(SampleWindowTest, SameSamplesAsTheContainer)
{
    QTemporaryDir dir;
    const std::vector<float> mono = ramp(60000, 0.6f);
    // Channel 0 carries the mono signal and channel 1 a constant -0.25, so reading the wrong
    // channel would give different floats.
    std::vector<float> stereo(120000);
    for (std::size_t i = 0; i < 60000; ++i) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = -0.25f;
    }
    // The raw files store the same signal as 16-bit integers.
    const std::vector<qint16> raw = test::toRawSamples(mono);
    const struct {
        const char *name;
        std::function<bool(const QString &)> write;
    } files[] = {
        {"a.raw", [&](const QString &p) { return test::writeRaw(p, raw).ok(); }},
        {"b.RAW", [&](const QString &p) { return test::writeRaw(p, raw).ok(); }},
        {"c.wav", [&](const QString &p) { return test::writeWav(p, mono, 500000).ok(); }},
        {"d.wav", [&](const QString &p) { return test::writeWav(p, stereo, 500000, 2).ok(); }},
        {"e.wav", [&](const QString &p) { return writeFloatWav(p, mono, 1); }},
        {"f.wav", [&](const QString &p) { return writeFloatWav(p, stereo, 2); }},
    };
    // b.RAW requires an upper-case extension to be read like a.raw.
    for (const auto &f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(f.write(path)) << f.name;
        EVSoundContainerLight whole(path);
        ASSERT_TRUE(whole.loadStatus().ok()) << f.name;
        const auto window = SampleWindow::read(path, 31250, 25000);
        ASSERT_TRUE(window.ok()) << f.name << window.errorMessage().toStdString();
        ASSERT_EQ(window->size(), 25000u);
        // The comparison is exact, so the window must convert samples the same way as the
        // container. rawSoundBytes + 31250 is the container's float at the window's start.
        EXPECT_TRUE(std::equal(window->begin(), window->end(), whole.rawSoundBytes() + 31250))
            << f.name;
    }
}

TEST(SampleWindowTest, ShortAndUnreadableFilesAreNamed)
{
    QTemporaryDir dir;
    const QString shortRaw = dir.filePath(QStringLiteral("short.raw"));
    // The window needs 31250 + 25000 = 56250 samples, so 56249 is one short, while exact.raw with
    // 56250 must succeed.
    ASSERT_TRUE(test::writeRaw(shortRaw, std::vector<qint16>(56249, 100)).ok());
    const QString shortWav = dir.filePath(QStringLiteral("short.wav"));
    // 40000 samples also fall short of 56250.
    ASSERT_TRUE(test::writeWav(shortWav, std::vector<float>(40000, 0.1f), 500000).ok());
    const QString exact = dir.filePath(QStringLiteral("exact.raw"));
    ASSERT_TRUE(test::writeRaw(exact, std::vector<qint16>(56250, 100)).ok());
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    // Text saved under a .wav name and under a .txt name must both be unreadable.
    for (const QString &p : {text, other}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a sound at all");
    }
    const struct {
        QString path;
        int code;
    } cases[] = {{shortRaw, SampleWindow::TooShort},
                 {shortWav, SampleWindow::TooShort},
                 {text, SampleWindow::Unreadable},
                 {other, SampleWindow::Unreadable},
                 {dir.filePath(QStringLiteral("missing.raw")), SampleWindow::Unreadable},
                 {exact, 0}};
    for (const auto &c : cases) {
        const auto window = SampleWindow::read(c.path, 31250, 25000);
        // Code 0 marks the one case expected to succeed.
        if (c.code == 0) {
            EXPECT_TRUE(window.ok()) << c.path.toStdString();
            continue;
        }
        ASSERT_FALSE(window.ok()) << c.path.toStdString();
        EXPECT_EQ(window.error().code, c.code) << c.path.toStdString();
        // Every error message names the file.
        EXPECT_TRUE(window.errorMessage().contains(c.path))
            << window.errorMessage().toStdString();
    }
}
