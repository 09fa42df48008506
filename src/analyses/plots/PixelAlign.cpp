/*
 * Snaps stroke widths, points and rectangles to the pixel grid, with the offset taken from
 * pixelAlignPixelizedHalfStroke.
 */
#include "analyses/plots/PixelAlign.h"

#include <cmath>

namespace tessivar::PixelAlign {

double pixelAlignStroke(double width)
{
    return width < 1.0 ? std::ceil(width) : std::round(width);
}

double pixelAlignPixelizedHalfStroke(double width)
{
    if (width != std::floor(width))
        return 0.0;
    double whole = 0;
    // Width 3 gives a fraction of 0.5 and width 2 gives 0.
    return std::modf(width * 0.5, &whole);
}

QPointF pixelAlignPoint(QPointF point, double width)
{
    const double half = pixelAlignPixelizedHalfStroke(width);
    // Example with width 1: x = 10.2 becomes round(9.7) + 0.5 = 10.5, which is a pixel centre.
    return {std::round(point.x() - half) + half, std::round(point.y() - half) + half};
}

QRectF pixelAlignRect(const QRectF &rect, double width)
{
    return {pixelAlignPoint(rect.topLeft(), width),
            QSizeF(std::round(rect.width()), std::round(rect.height()))};
}

} // namespace tessivar::PixelAlign
