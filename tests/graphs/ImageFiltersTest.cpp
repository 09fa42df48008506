/*
 * Checks three image filters on a small 4 × 2 sample with opaque, transparent and half-transparent
 * pixels: colour controls, inversion and mapping onto a gradient. Each filter takes an image and
 * returns the filtered result. Each test compares single pixels of that result, including that
 * alpha passes through unchanged.
 */
#include "graphs/ImageFilters.h"

#include <QColor>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Pixel i goes to column i % 4 and row i / 4. Row 0 holds transparent black, near-black 4, grey
// 127 and white. Row 1 holds a red, a green at alpha 128, black at alpha 200 and a blue.
QImage sample()
{
    QImage image(4, 2, QImage::Format_RGBA8888);
    const QColor colours[] = {QColor(0, 0, 0, 0),      QColor(4, 4, 4, 255),
                              QColor(127, 127, 127, 255), QColor(255, 255, 255, 255),
                              QColor(200, 40, 10, 255), QColor(10, 200, 40, 128),
                              QColor(0, 0, 0, 200),    QColor(90, 90, 200, 255)};
    for (int i = 0; i < 8; ++i)
        image.setPixelColor(i % 4, i / 4, colours[i]);
    return image;
}

TEST(ImageFilters, DefaultColourControlsLeaveTheImage)
{
    // Default ColourControls give back an image equal to the sample.
    EXPECT_EQ(ImageFilters::colourControls(sample(), {}), sample());
}

TEST(ImageFilters, NoSaturationGivesGreyAndKeepsAlpha)
{
    ColourControls controls;
    controls.saturation = 0;
    const QImage grey = ImageFilters::colourControls(sample(), controls);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const QColor c = grey.pixelColor(x, y);
            EXPECT_EQ(c.red(), c.green());
            EXPECT_EQ(c.green(), c.blue());
            EXPECT_EQ(c.alpha(), sample().pixelColor(x, y).alpha());
        }
    // Brightness adds, contrast spreads around mid grey.
    ColourControls brighter;
    brighter.brightness = 0.2;
    // Brightness 0.2 adds 0.2 × 255 = 51 to the channel, so the near-black 4 becomes 55.
    EXPECT_EQ(ImageFilters::colourControls(sample(), brighter).pixelColor(1, 0).red(), 55);
    ColourControls steeper;
    steeper.contrast = 2;
    // Contrast 2 pushes 4 below 0 and white above 255, and the results are clamped to 0 and 255.
    EXPECT_EQ(ImageFilters::colourControls(sample(), steeper).pixelColor(1, 0).red(), 0);
    EXPECT_EQ(ImageFilters::colourControls(sample(), steeper).pixelColor(3, 0).red(), 255);
}

TEST(ImageFilters, InvertMapsEachChannelAndKeepsAlpha)
{
    const QImage inverted = ImageFilters::invert(sample());
    // Transparent black turns white with alpha still 0; the opaque pixels keep alpha 255.
    EXPECT_EQ(inverted.pixelColor(0, 0), QColor(255, 255, 255, 0));
    EXPECT_EQ(inverted.pixelColor(3, 0), QColor(77, 153, 153, 255));
    EXPECT_EQ(inverted.pixelColor(2, 0), QColor(166, 204, 204, 255));
}

TEST(ImageFilters, ColourMapPicksTheGradientByLuminance)
{
    QImage gradient(3, 1, QImage::Format_RGBA8888);
    gradient.setPixelColor(0, 0, QColor(0, 0, 255));
    gradient.setPixelColor(1, 0, QColor(0, 255, 0));
    gradient.setPixelColor(2, 0, QColor(255, 0, 0));
    // The gradient is picked by luminance: dark 4 takes the blue end, grey 127 the green middle
    // and white the red end. Source alpha values of 0 and 200 carry over.
    const QImage mapped = ImageFilters::colourMap(sample(), gradient);
    EXPECT_EQ(mapped.pixelColor(1, 0), QColor(0, 0, 255, 255));
    EXPECT_EQ(mapped.pixelColor(2, 0), QColor(0, 255, 0, 255));
    EXPECT_EQ(mapped.pixelColor(3, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(mapped.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(mapped.pixelColor(2, 1).alpha(), 200);
    // An empty gradient leaves the image unchanged.
    EXPECT_EQ(ImageFilters::colourMap(sample(), QImage()), sample());
}

} // namespace
} // namespace tessivar::test
