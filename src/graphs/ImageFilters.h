#pragma once

#include <QImage>

namespace tessivar {

// The colour controls of the yearly activity image, as the window's sliders set them.
// The defaults leave an image as it is.
struct ColourControls {
    double saturation = 1.0;  // 0 grey .. 2
    double brightness = 0.0;  // -1 .. 1, added
    double contrast = 1.0;    // 0.25 .. 4, around mid grey
    bool isIdentity() const { return saturation == 1.0 && brightness == 0.0 && contrast == 1.0; }
};

// The filters of the yearly activity image and its legend, each on a whole QImage (any
// format in, RGBA8888 out, alpha kept). Pure functions; any thread.
namespace ImageFilters {

QImage colourControls(const QImage &image, const ColourControls &controls);
// Each pixel's luminance picks the colour at that fraction of the gradient's width (its
// middle row); alpha is kept. A null gradient leaves the image as it is.
QImage colourMap(const QImage &image, const QImage &gradient);
// The inverted look: red 1 - 0.7 v, green and blue 1 - 0.4 v, alpha kept (an empty cell
// shows white, a full one dark cyan).
QImage invert(const QImage &image);

} // namespace ImageFilters
} // namespace tessivar
