#include "analyses/environment/BoxPlotGeometry.h"

namespace tessivar {

double BoxPlotGeometry::heightOf(float value, const BoxPlotValues &values, double height)
{
    // Example: drawMin 0, drawMax 10, value 2.5 and height 200 give 2.5 / 10 × 200 = 50.
    const double range = double(values.drawMax) - double(values.drawMin);
    if (range == 0)
        return height / 2;
    return (double(value) - double(values.drawMin)) / range * height;
}

BoxPlotGeometry BoxPlotGeometry::of(const BoxPlotValues &values, const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    // Heights above the bottom turned into view rows.
    const auto y = [&](float v) { return h - heightOf(v, values, h); };
    BoxPlotGeometry g;
    g.upperWhisker = QLineF(w / 2, y(values.maximum), w / 2, y(values.upper));
    g.lowerWhisker = QLineF(w / 2, y(values.minimum), w / 2, y(values.lower));
    // The upper quartile gives the box's top row and the lower quartile its bottom row, so the
    // rectangle is normalised while upper ≥ lower.
    g.box = QRectF(QPointF(0.2 * w, y(values.upper)), QPointF(0.8 * w, y(values.lower)));
    g.median = QLineF(0.2 * w + 1, y(values.median), 0.8 * w - 1, y(values.median));
    return g;
}

} // namespace tessivar
