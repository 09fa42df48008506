#include "platform/RectFill.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

struct FillCase {
    const char *name;
    QRectF rect;
    QTransform transform;
    QColor color;
};

QImage painted(const FillCase &c, bool sliced)
{
    QImage image(300, 900, QImage::Format_ARGB32_Premultiplied);
    // A pattern under the fill, so that a row filled twice or left out changes a pixel.
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 7)
        painter.fillRect(QRect(0, y, image.width(), 3), QColor(30, 140, 200));
    painter.setTransform(c.transform);
    if (sliced)
        fillRect(painter, c.rect, c.color);
    else
        painter.fillRect(c.rect, c.color);
    painter.end();
    return image;
}

// Slicing must give exactly the pixels of one plain fill: tall translucent rectangles at
// fractional edges, under translations and scales, mirrored, and the short and opaque ones
// that take the plain call.
TEST(RectFill, SlicedFillsMatchThePlainFillPixelForPixel)
{
    const QColor shadow(0, 0, 0, 60);
    const QTransform none;
    const FillCase cases[] = {
        {"tall, fractional edges", QRectF(10.5, 3.4, 7.25, 811.6), none, shadow},
        {"exactly on rows", QRectF(0, 0, 300, 900), none, shadow},
        {"half rows", QRectF(20.5, 10.5, 2, 640.5), none, QColor(255, 0, 0, 128)},
        {"translated", QRectF(4, 2.7, 30, 700), QTransform::fromTranslate(0.3, 10.5), shadow},
        {"scaled", QRectF(2, 1.1, 20, 350.3), QTransform::fromScale(1.5, 2.25), shadow},
        {"mirrored", QRectF(5, -880.2, 40, 860.9),
         QTransform(1, 0, 0, -1, 0, 0), QColor(0, 200, 0, 90)},
        {"negative height", QRectF(60, 850, 12, -700.5), none, shadow},
        {"short", QRectF(1, 1, 50, 90), none, shadow},
        {"opaque", QRectF(1, 1, 50, 800), none, QColor(10, 20, 30)},
        {"rotated", QRectF(100, 100, 20, 500), QTransform().rotate(3), shadow},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(painted(c, true), painted(c, false));
    }
}

TEST(RectFill, AVectorDeviceGetsOneRectangle)
{
    // A PDF keeps the rectangle whole rather than as slices; here only that it paints.
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("fill.pdf")));
    QPainter painter(&pdf);
    fillRect(painter, QRectF(0, 0, 100, 5000), QColor(0, 0, 0, 60));
    EXPECT_TRUE(painter.end());
}

} // namespace
} // namespace tessivar
