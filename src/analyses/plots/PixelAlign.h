#pragma once

#include <QPointF>
#include <QRectF>

namespace tessivar {

// Keeps thin lines sharp: a line of odd whole width is drawn through pixel centres, one of
// even width along pixel edges, so that neither is smeared over two pixels. Pure functions
// of their arguments, in the drawing's own units; any thread.
namespace PixelAlign {

// The width a requested stroke is drawn with: below 1 rounded up, else to the nearest
// whole number (0.5 and 1.4 give 1, 2.6 gives 3).
double pixelAlignStroke(double width);
// Where a stroke of `width` sits within a pixel: 0.5 for odd whole widths, 0 for even ones
// and for widths that are no whole number.
double pixelAlignPixelizedHalfStroke(double width);
// Both coordinates on the grid that suits a stroke of `width`.
QPointF pixelAlignPoint(QPointF point, double width);
// The origin aligned as a point, width and height rounded.
QRectF pixelAlignRect(const QRectF &rect, double width);

} // namespace PixelAlign
} // namespace tessivar
