/*
 * Three filters for the yearly activity image: colour controls, a gradient colour map and an
 * inverted look. Each converts its input to RGBA8888 and rewrites only the first three bytes of
 * each pixel, so alpha is kept. Where a channel's result depends only on its own value, a
 * 256-entry table is built once and then looked up per pixel. colourControls mixes the channels
 * for saturation, so it computes that mix per pixel and uses a table only for the tone step.
 */
#include "graphs/ImageFilters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessivar::ImageFilters {

namespace {

// Rounds to the nearest integer before clamping, so 255.4 gives 255 and -3 gives 0; every table
// entry goes through here.
uchar clampByte(double v)
{
    return uchar(std::clamp(int(std::lround(v)), 0, 255));
}

// Per-channel tables spare the per-pixel arithmetic on a 1600 x 900 frame.
using Table = std::array<uchar, 256>;

// Bytes 0 to 2 are red, green and blue because RGBA8888 stores its bytes in that order on any byte
// order; byte 3, alpha, is stepped over.
QImage applyTables(const QImage &image, const Table &r, const Table &g, const Table &b)
{
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            p[0] = r[p[0]];
            p[1] = g[p[1]];
            p[2] = b[p[2]];
        }
    }
    return out;
}

} // namespace

QImage colourControls(const QImage &image, const ColourControls &c)
{
    if (c.isIdentity())
        return image.convertToFormat(QImage::Format_RGBA8888);
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    // Tone curve: brightness is added on the 0..1 scale and contrast scales around 0.5. With
    // brightness 0 and contrast 1.5, value 100 gives 1.5 * 100 - 63.75 = 86.25, so 86, and 250
    // gives 311.25, clamped to 255.
    Table tone{};
    for (int v = 0; v < 256; ++v)
        tone[std::size_t(v)] = clampByte(((v / 255.0 + c.brightness - 0.5) * c.contrast + 0.5) * 255.0);
    const double s = c.saturation;
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            // Saturation pulls each channel toward its pixel's Rec. 709 luminance (s below 1) or
            // away from it (s above 1); s = 0 sets all three to the luminance. The mix is clamped
            // to a byte before it indexes the tone table, so tone is applied after saturation.
            const double lum = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            for (int i = 0; i < 3; ++i)
                p[i] = tone[clampByte(lum + (p[i] - lum) * s)];
        }
    }
    return out;
}

QImage colourMap(const QImage &image, const QImage &gradient)
{
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    // A gradient without width has no colour to sample, so the image is only converted.
    if (gradient.isNull() || gradient.width() < 1)
        return out;
    const QImage g = gradient.convertToFormat(QImage::Format_RGBA8888);
    const uchar *row = g.constScanLine(g.height() / 2);
    std::array<std::array<uchar, 3>, 256> lookup{};
    for (int v = 0; v < 256; ++v) {
        // Value v takes column round(v / 255 * (width - 1)): 0 takes the first column and 255 the
        // last; with a 101-pixel gradient, v = 128 takes column round(50.2) = 50.
        const int x = int(std::lround(v / 255.0 * (g.width() - 1)));
        for (int i = 0; i < 3; ++i)
            lookup[std::size_t(v)][std::size_t(i)] = row[4 * x + i];
    }
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            // Integer weights summing to 256, so the shift by 8 keeps the luminance in 0..255 for
            // the 256-entry lookup; white gives 256 * 255 >> 8 = 255.
            const int lum = (54 * p[0] + 183 * p[1] + 19 * p[2]) >> 8;
            const auto &c = lookup[std::size_t(lum)];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }
    return out;
}

QImage invert(const QImage &image)
{
    Table r{};
    Table gb{};
    for (int v = 0; v < 256; ++v) {
        // Red falls faster than green and blue: v = 100 gives red 185 and green and blue 215.
        r[std::size_t(v)] = clampByte(255.0 - 0.7 * v);
        gb[std::size_t(v)] = clampByte(255.0 - 0.4 * v);
    }
    return applyTables(image, r, gb, gb);
}

} // namespace tessivar::ImageFilters
