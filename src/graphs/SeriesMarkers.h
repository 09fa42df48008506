#pragma once

#include <QColor>
#include <QImage>
#include <QVariant>

namespace tessivar {

// The two markers of a series in the nightly window's table: an eye telling whether the
// series is drawn (in its own colour when it is, a grey outline when it is hidden) and a
// check telling whether it counts towards "All" (a red check, or a light grey dash when it
// is excluded); with the tint and the rotation of marker images. Pure; GUI thread (it
// loads the images from the application's resources).
namespace SeriesMarkers {

// A copy whose every opaque or partly opaque pixel takes `colour`, transparency kept.
QImage tinted(const QImage &image, const QColor &colour);
// The image turned by `degrees` about its centre: the same image for whole turns, width
// and height swapped for quarter turns, otherwise a square of the larger side plus 20.
QImage rotated(const QImage &image, double degrees);

// "VisibleValueTransformer": a boolean (hidden) or a SpeciesElement to its eye; nothing
// for anything else.
QVariant visibleMarker(const QVariant &value);
// "ExcludedValueTransformer": a boolean (excluded) to its check or dash.
QVariant excludedMarker(const QVariant &value);

} // namespace SeriesMarkers
} // namespace tessivar
