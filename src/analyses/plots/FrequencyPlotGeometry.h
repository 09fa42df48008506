#pragma once

#include <QRectF>
#include <QSizeF>

namespace tessivar {

// Where the frequency plot's data layer lies on screen. Zooming to a band scales the
// layer horizontally about an anchor (a fraction of the width) that is kept at the view's
// centre, so that the band fills the view; dots are drawn narrower in layer units by the
// same factor and so stay 4 pixels wide. Plain value; any thread.
struct FrequencyPlotZoom {
    // Bands this wide or narrower only select nothing and zoom nothing.
    static constexpr double MinimumBand = 10.0;
    static constexpr double DotSize = 4.0;

    double anchorX = 0.5;
    double scale = 1.0;

    bool isZoomed() const { return scale != 1.0; }

    // The band dragged from one corner to the other, whichever way, with a positive size.
    static QRectF normalizedBand(const QRectF &band);
    // Whether a dragged band zooms in: wider than MinimumBand.
    static bool zoomsIn(const QRectF &band);
    // The zoom that makes `band` (view units) fill a view `viewWidth` wide.
    static FrequencyPlotZoom forBand(const QRectF &band, double viewWidth);

    // Dot width in layer units.
    double dotWidth() const { return DotSize / scale; }
    // A layer x in view units and back.
    double toView(double layerX, double viewWidth) const;
    double toLayer(double viewX, double viewWidth) const;
    // The layer's frame in view units (its origin moves left as it widens).
    QRectF layerFrame(QSizeF viewSize) const;
};

} // namespace tessivar
