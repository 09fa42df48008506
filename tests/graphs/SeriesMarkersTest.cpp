/*
 * Checks SeriesMarkers. visibleMarker and excludedMarker take a QVariant holding a SpeciesElement
 * or a bool and return a QVariant with a tinted QImage. tinted recolours an image and rotated
 * turns one by a number of degrees. inkOf recovers the tint colour so the tests can compare it.
 */
#include "graphs/SeriesMarkers.h"

#include "graphs/SpeciesElement.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// The colour of the most opaque pixel: what the marker was tinted with.
QColor inkOf(const QImage &image)
{
    // The first fully opaque pixel is returned at once, else the most opaque one; the result is
    // invalid only for an image without pixels.
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255)
                return c;
            if (!ink.isValid() || c.alpha() > ink.alpha())
                ink = c;
        }
    return ink;
}

TEST(SeriesMarkers, EyesAndChecksInTheirColours)
{
    SpeciesElement series;
    series.displayColor = QColor(30, 160, 60);
    series.isHidden = false;
    const QImage visible = SeriesMarkers::visibleMarker(QVariant::fromValue(series)).value<QImage>();
    ASSERT_FALSE(visible.isNull());
    EXPECT_EQ(inkOf(visible).rgb(), QColor(30, 160, 60).rgb());
    series.displayColor = QColor();
    EXPECT_EQ(inkOf(SeriesMarkers::visibleMarker(QVariant::fromValue(series)).value<QImage>())
                  .rgb(),
              QColor(Qt::black).rgb());
    series.isHidden = true;
    const QImage grey = SeriesMarkers::visibleMarker(QVariant::fromValue(series)).value<QImage>();
    EXPECT_EQ(inkOf(grey).rgb(), QColor(128, 128, 128).rgb());
    EXPECT_NE(grey, visible);
    // A bool true gives the same grey image as a hidden series.
    EXPECT_EQ(SeriesMarkers::visibleMarker(QVariant(true)).value<QImage>(), grey);

    EXPECT_EQ(inkOf(SeriesMarkers::excludedMarker(QVariant(false)).value<QImage>()).rgb(),
              QColor(Qt::red).rgb());
    EXPECT_EQ(inkOf(SeriesMarkers::excludedMarker(QVariant(true)).value<QImage>()).rgb(),
              QColor(170, 170, 170).rgb());
    // A string or a double gives an invalid result.
    EXPECT_FALSE(SeriesMarkers::visibleMarker(QVariant(QStringLiteral("x"))).isValid());
    EXPECT_FALSE(SeriesMarkers::excludedMarker(QVariant(3.5)).isValid());
}

TEST(SeriesMarkers, TintKeepsTransparencyAndRotationsTurnTheSize)
{
    QImage image(40, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int x = 5; x < 35; ++x)
        image.setPixelColor(x, 5, QColor(0, 0, 0, 128));
    // Tinting replaces the colour and keeps each pixel's alpha; the premultiplied format may round
    // 128 by one.
    const QImage blue = SeriesMarkers::tinted(image, Qt::blue);
    EXPECT_EQ(blue.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(blue.pixelColor(39, 9).alpha(), 0);
    EXPECT_EQ(blue.pixelColor(10, 5).blue(), 255);
    EXPECT_NEAR(blue.pixelColor(10, 5).alpha(), 128, 1);

    // Full turns return the very same image, as the equal cache keys show.
    EXPECT_EQ(SeriesMarkers::rotated(image, 360).cacheKey(), image.cacheKey());
    EXPECT_EQ(SeriesMarkers::rotated(image, 720).cacheKey(), image.cacheKey());
    EXPECT_EQ(SeriesMarkers::rotated(image, 90).size(), QSize(10, 40));
    EXPECT_EQ(SeriesMarkers::rotated(image, -270).size(), QSize(10, 40));
    EXPECT_EQ(SeriesMarkers::rotated(image, 180).size(), QSize(40, 10));
    // Quarter turns swap width and height, a half turn keeps them, and 45 degrees gives a 60 × 60
    // image.
    EXPECT_EQ(SeriesMarkers::rotated(image, 45).size(), QSize(60, 60));
    const QImage quarter = SeriesMarkers::rotated(image, 90);
    EXPECT_EQ(quarter.pixelColor(0, 0).alpha(), 0);
    // After a quarter turn the horizontal line runs down the narrow image, through pixel (4, 20).
    EXPECT_GT(quarter.pixelColor(4, 20).alpha(), 0) << "the line now runs down";
}

} // namespace
} // namespace tessivar::test
