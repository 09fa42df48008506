/*
 * Converts horizontal positions between the data layer and the view: forBand() derives the anchor
 * and scale from a dragged band, toView() and toLayer() undo each other, and layerFrame() places
 * the whole layer in view units.
 */
#include "analyses/plots/FrequencyPlotGeometry.h"

namespace tessivar {

QRectF FrequencyPlotZoom::normalizedBand(const QRectF &band)
{
    return band.normalized();
}

bool FrequencyPlotZoom::zoomsIn(const QRectF &band)
{
    return normalizedBand(band).width() > MinimumBand;
}

FrequencyPlotZoom FrequencyPlotZoom::forBand(const QRectF &band, double viewWidth)
{
    const QRectF b = normalizedBand(band);
    FrequencyPlotZoom zoom;
    // An empty band or view keeps the unzoomed default.
    if (!(b.width() > 0) || !(viewWidth > 0))
        return zoom;
    // e.g. a band from x 200 to 300 in a 1000-wide view gives anchor 0.25 and scale 10, and
    // toView(250) is then 500, the view's centre.
    zoom.anchorX = (b.x() + b.width() * 0.5) / viewWidth;
    zoom.scale = viewWidth / b.width();
    return zoom;
}

double FrequencyPlotZoom::toView(double layerX, double viewWidth) const
{
    return viewWidth * 0.5 + (layerX - anchorX * viewWidth) * scale;
}

double FrequencyPlotZoom::toLayer(double viewX, double viewWidth) const
{
    return (viewX - viewWidth * 0.5) / scale + anchorX * viewWidth;
}

QRectF FrequencyPlotZoom::layerFrame(QSizeF viewSize) const
{
    const double left = toView(0, viewSize.width());
    return {left, 0, viewSize.width() * scale, viewSize.height()};
}

} // namespace tessivar
