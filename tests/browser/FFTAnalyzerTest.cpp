/*
 * Tests the sonagram pipeline. FFTAnalyzer's column arithmetic and its greyscale image are checked
 * byte for byte against an independent FFT. The analysis windows are checked at known points, and
 * the preview request helpers at known counts and scales. SonagramPreviewer is run end to end on a
 * WAV file. The helpers sine and darkestRow make test tones and find where a column is blackest.
 */
#include "browser/FFTAnalyzer.h"
#include "browser/SonaPreviewRequest.h"
#include "browser/SonagramPreviewer.h"
#include "dsp/AnalysisWindow.h"
#include "dsp/RealFft.h"
#include "support/SignalGenerator.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace tessivar;

namespace {

// Makes count samples of a sine at kHz for the given rate; the default amplitude 0.5 is half
// scale.
std::vector<float> sine(double kHz, double rate, std::int64_t count, double amplitude = 0.5)
{
    std::vector<float> s(static_cast<size_t>(count));
    for (std::int64_t n = 0; n < count; ++n)
        s[size_t(n)] = float(amplitude * std::sin(2.0 * M_PI * kHz * 1000.0 * n / rate));
    return s;
}

// Returns the row with the lowest byte in a column, skipping the last row, which is the black base
// line in every analysed image. The strict comparison keeps the topmost row on ties.
int darkestRow(const QImage &image, int column)
{
    int row = 0;
    for (int r = 0; r < image.height() - 1; ++r)
        if (image.constScanLine(r)[column] < image.constScanLine(row)[column])
            row = r;
    return row;
}

} // namespace

TEST(FFTAnalyzer, HopAndColumnsFollowTheOverlap)
{
    struct Case {
        double overlap;
        std::int64_t hop;
    };
    // In these cases an overlap of 0 or 20 gives a hop of 512, 15 gives 32, and 7.5 gives 256.
    for (const Case c : {Case{0.0, 512}, Case{15.0, 32}, Case{20.0, 512}, Case{7.5, 256}})
        EXPECT_EQ(FFTAnalyzer::hopForOverlap(c.overlap), c.hop) << c.overlap;
    // The cases fit width = floor((count − 512) / hop). For 1536 at hop 512 that is 1024 / 512 =
    // 2, and any count below 512 + hop gives 0.
    EXPECT_EQ(FFTAnalyzer::columns(1536, 0.0).width, 2);
    EXPECT_EQ(FFTAnalyzer::columns(511, 0.0).width, 0);
    EXPECT_EQ(FFTAnalyzer::columns(512 + 255, 7.5).width, 0);
    // At most 32500 columns; the hop then spreads them over the whole stretch.
    const std::int64_t many = 512 + std::int64_t(32500) * 100 + 99;
    // Hop 32 would give about 101,000 columns, so the width is capped at 32500. The hop then
    // becomes floor((many − 512) / 32500) = floor(3250099 / 32500) = 100.
    const auto capped = FFTAnalyzer::columns(many, 15.0);
    EXPECT_EQ(capped.width, 32500);
    EXPECT_EQ(capped.hop, 100);
}

TEST(FFTAnalyzer, NoPictureWithoutAWholeColumn)
{
    const FFTAnalyzer analyzer;
    const std::vector<float> samples(1000, 0.1f);
    EXPECT_TRUE(analyzer.analyse(samples.data(), 511, 0.0).isNull());
    // Hop 256 needs 768 samples for one column, and 600 falls short.
    EXPECT_TRUE(analyzer.analyse(samples.data(), 600, 7.5).isNull()); // 512 <= to < 512 + h
    const QImage image = analyzer.analyse(samples.data(), 1000, 15.0);
    ASSERT_FALSE(image.isNull());
    // (1000 − 512) / 32 = 15.25, truncated to 15 columns.
    EXPECT_EQ(image.width(), (1000 - 512) / 32);
}

TEST(FFTAnalyzer, SilenceIsWhiteOverABlackBaseLine)
{
    const FFTAnalyzer analyzer;
    const std::vector<float> silence(4096, 0.0f);
    const QImage image = analyzer.analyse(silence.data(), 4096, 0.0);
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    // Row 127 − k shows bin k. Bins 1 to 127 fill rows 126 to 0, and row 127 holds bin 0.
    ASSERT_EQ(image.height(), 128);
    ASSERT_EQ(image.width(), 7);
    // Rows are packed with no padding, although a QImage allocated by width alone pads each row to
    // a multiple of four bytes.
    EXPECT_EQ(image.bytesPerLine(), 7);
    for (int r = 0; r < 128; ++r)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.constScanLine(r)[x], r == 127 ? 0 : 255) << r << "," << x;
}

TEST(FFTAnalyzer, ASineIsDarkestAtItsBin)
{
    // 40 kHz at 500 kHz: bin 40000 / (500000 / 512) = 40.96.
    const FFTAnalyzer analyzer;
    const auto samples = sine(40.0, 500000.0, 8192);
    const QImage image = analyzer.analyse(samples.data(), 8192, 0.0);
    ASSERT_FALSE(image.isNull());
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(127 - darkestRow(image, x), 41) << x;
    // A half-scale tone stays 7 dB below the black point (magnitude 256).
    EXPECT_LT(image.constScanLine(127 - 41)[0], 40);
    // Bin 100 lies far from the tone and stays white.
    EXPECT_EQ(image.constScanLine(127 - 100)[0], 255);
}

TEST(FFTAnalyzer, EveryByteFollowsTheLevelFormula)
{
    // Noise over a wide range of levels puts bins on every step of the grey scale.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const std::int64_t count = 512 * 64;
    std::vector<float> samples(static_cast<size_t>(count));
    for (std::int64_t n = 0; n < count; ++n)
        samples[size_t(n)] = noise(random) * std::pow(10.0f, -float(n % 4096) / 800.0f);
    const FFTAnalyzer analyzer;
    const QImage image = analyzer.analyse(samples.data(), count, 0.0);
    // 32768 samples at hop 512 give (32768 − 512) / 512 = 63 columns.
    ASSERT_EQ(image.width(), 63);

    // Recomputes every byte independently: window type 6, then a forward FFT of each 512-sample
    // frame at hop 512 because the overlap is 0.
    const RealFft &fft = RealFft::forSize(512);
    RealFft::Work work(512);
    std::vector<float> window(512);
    calculateAnalysisWindow(window.data(), 512, 6);
    std::set<int> seen;
    for (int j = 0; j < image.width(); ++j) {
        for (int n = 0; n < 512; ++n)
            work.real()[n] = samples[size_t(j * 512 + n)] * window[size_t(n)];
        fft.forward(work);
        ASSERT_EQ(image.constScanLine(127)[j], 0);
        for (int k = 1; k < 128; ++k) {
            const float re = 2.0f * work.spectrum()[k].real();
            const float im = 2.0f * work.spectrum()[k].imag();
            const float m = std::sqrt(re * re + im * im);
            // The magnitude is doubled and compared with 256 in dB. Scaling by 2.65625 maps 96 dB
            // down to 255, since 2.65625 × 96 = 255, so louder bins get darker.
            const float level = 20.0f * std::log10(m / 256.0f) * 2.65625f;
            // std::max stops a zero magnitude, whose log is minus infinity, from reaching the int
            // conversion. Negative results clamp to 0, which is black.
            const int expected = std::clamp(int(-std::max(level, -255.0f)), 0, 255);
            ASSERT_EQ(image.constScanLine(127 - k)[j], expected) << "column " << j << " bin " << k;
            seen.insert(expected);
        }
    }
    // More than 200 distinct grey values show that the formula was exercised across the whole
    // scale.
    EXPECT_GT(seen.size(), 200u);
}

TEST(AnalysisWindow, TypesAtTheirKnownPoints)
{
    // The buffer is pre-filled with −9 so that entries left unwritten would show.
    std::vector<float> w(5, -9.0f);
    calculateAnalysisWindow(w.data(), 5, 1); // Hann
    EXPECT_NEAR(w[0], 0.0f, 1e-7);
    EXPECT_NEAR(w[2], 1.0f, 1e-7);
    calculateAnalysisWindow(w.data(), 5, 3); // triangle
    EXPECT_EQ(w, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f, 0.0f}));
    calculateAnalysisWindow(w.data(), 5, 6); // Blackman-Harris: 1 in the middle
    EXPECT_NEAR(w[2], 1.0f, 2e-6);
    // At the edge every cosine term is ±1, so the value is the alternating sum of the seven
    // coefficients.
    EXPECT_NEAR(w[0], 0.27122036 - 0.4334461 + 0.2180041 - 0.0657853 + 0.010761867
                          - 0.000770012 + 0.0000136, 1e-7);
    std::vector<float> untouched(3, -9.0f);
    // A zero length and an unknown type 7 must both leave the buffer as it was.
    calculateAnalysisWindow(untouched.data(), 0, 1);
    calculateAnalysisWindow(untouched.data(), 3, 7);
    EXPECT_EQ(untouched, std::vector<float>(3, -9.0f));
}

TEST(SonaPreviewRequest, SampleCountsFromTheLengthRule)
{
    struct Case {
        const char *name;
        std::int64_t sampleCount;
        double rate;
        std::optional<int> length;
        std::int64_t expected;
    };
    // Length 1 and no preference both give 2 s: 1,000,000 samples at 500 kHz, but only 300,000 for
    // the shorter file. At 44.1 kHz time counts tenfold, giving 20 × 44100. Length 9 here covers
    // the whole 5,000,000.
    const Case cases[] = {
        {"500 kHz, length 1", 5000000, 500000.0, 1, 1000000},
        {"500 kHz, short file", 300000, 500000.0, 1, 300000},
        {"44.1 kHz counts ten times", 10000000, 44100.0, 1, 20 * 44100},
        {"no preference: 2 s", 5000000, 500000.0, std::nullopt, 1000000},
        {"length 9", 5000000, 500000.0, 9, 5000000},
    };
    for (const Case &c : cases) {
        const auto s = SonaPreviewRequest::samples(c.sampleCount, c.rate, false, c.length, 1,
                                                   1000.0);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->count, c.expected) << c.name;
        EXPECT_EQ(s->first, 0) << c.name;
        // The overlap grows with the count; 1,000,000 / 256000 = 3.90625.
        EXPECT_DOUBLE_EQ(s->overlap, double(c.expected) / 256000.0) << c.name;
    }
    const auto stereo = SonaPreviewRequest::samples(1000, 500000.0, true, 1, 1, 10.0);
    // For stereo with channel 1, reading starts one channel's sample count in. Channel 0, and any
    // mono file, start at 0.
    EXPECT_EQ(stereo->first, 1000);
    EXPECT_EQ(SonaPreviewRequest::samples(1000, 500000.0, true, 1, 0, 10.0)->first, 0);
    EXPECT_EQ(SonaPreviewRequest::samples(1000, 500000.0, false, 1, 1, 10.0)->first, 0);
    // View widths of 0 and 0.5 yield no request, while 10 does.
    EXPECT_FALSE(SonaPreviewRequest::samples(1000, 500000.0, false, 1, 0, 0.0));
    EXPECT_FALSE(SonaPreviewRequest::samples(1000, 500000.0, false, 1, 0, 0.5));
}

TEST(SonaPreviewRequest, HelpLineScaleFromTheShownRecording)
{
    // 125 pixels span 0 to 125 kHz at 500 kHz.
    EXPECT_DOUBLE_EQ(SonaPreviewRequest::pixelsPerKHz(125.0, 500000.0, 44100.0), 1.0);
    // A session rate of 0 or none: the file's rate, ten times below 192 kHz.
    EXPECT_DOUBLE_EQ(SonaPreviewRequest::pixelsPerKHz(125.0, 0.0, 50000.0), 1.0);
    EXPECT_DOUBLE_EQ(SonaPreviewRequest::pixelsPerKHz(125.0, std::nullopt, 250000.0), 2.0);
    EXPECT_DOUBLE_EQ(SonaPreviewRequest::pixelsPerKHz(125.0, std::nullopt, 0.0), 0.0);
    // Doubling the picture doubles each line's height above the bottom; halving it again
    // puts every line and label back.
    for (int kHz : SonaPreviewRequest::helpLineKHz()) {
        const double y1 = SonaPreviewRequest::helpLineY(kHz, 1.0, 125.0, 1);
        const double y2 = SonaPreviewRequest::helpLineY(kHz, 1.0, 125.0, 2);
        EXPECT_DOUBLE_EQ(125.0 - y2, 2.0 * (125.0 - y1));
        // Every label's x is 362 for a 400-wide picture, whatever its line's height.
        EXPECT_EQ(SonaPreviewRequest::helpLabelRect(y1, 400.0).x(), 362.0);
    }
    EXPECT_EQ(SonaPreviewRequest::helpLabelText(42), QStringLiteral("42 kHz"));
}

TEST(SonagramPreviewer, ShowsTheActiveChannelOfAStereoFile)
{
    test::TempHome home;
    const std::int64_t frames = 50000;
    const auto tone = sine(40.0, 500000.0, frames);
    // Frames are interleaved: frame n is stored at indices 2n and 2n + 1.
    std::vector<float> interleaved(size_t(frames) * 2, 0.0f);
    for (std::int64_t n = 0; n < frames; ++n)
        interleaved[size_t(n) * 2 + 1] = tone[size_t(n)]; // second channel only
    const QString path = home.file(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(test::writeWav(path, interleaved, 500000, 2));
    const FFTAnalyzer analyzer;
    SonagramPreviewer::Parameters p;
    p.soundPath = path;
    p.previewLength = 1;
    p.viewWidth = 100.0;
    p.activeChannel = 1;
    const auto second = SonagramPreviewer::compute(analyzer, p);
    ASSERT_FALSE(second.image.isNull());
    EXPECT_DOUBLE_EQ(second.fileRate, 500000.0);
    // The second channel carries the 40 kHz tone, so bin 41 is darkest, as in the mono test.
    EXPECT_EQ(127 - darkestRow(second.image, 3), 41);
    p.activeChannel = 0;
    const auto first = SonagramPreviewer::compute(analyzer, p);
    ASSERT_FALSE(first.image.isNull());
    EXPECT_GT(first.image.constScanLine(127 - 41)[3], 200); // near silence
    p.soundPath = home.file(QStringLiteral("missing.wav"));
    // An unreadable file yields a null image rather than an error.
    EXPECT_TRUE(SonagramPreviewer::compute(analyzer, p).image.isNull());
}
