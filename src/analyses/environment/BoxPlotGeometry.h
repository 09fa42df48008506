#pragma once

#include <QLineF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace tessivar {

// The seven numbers of a box plot: the box's minimum, quartiles, median and maximum, and
// the values at the bottom and top edge of the view.
struct BoxPlotValues {
    float minimum = 0;
    float lower = 0;
    float median = 0;
    float upper = 1;
    float maximum = 1;
    float drawMin = 0;
    float drawMax = 1;

    // From minimum, lower quartile, median, upper quartile, maximum, drawing minimum,
    // drawing maximum.
    static BoxPlotValues fromArray(const std::array<float, 7> &v)
    {
        return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    }
};

// Where a box plot's parts lie in a view, in view coordinates (y down): the whiskers on the
// middle line, the box over 0.2 … 0.8 of the width, the median one point inside the box.
// A zero drawing range puts every value at mid-height. Pure; any thread.
struct BoxPlotGeometry {
    QLineF upperWhisker;
    QLineF lowerWhisker;
    QRectF box;
    QLineF median;

    // Height of `value` above the bottom edge.
    static double heightOf(float value, const BoxPlotValues &values, double height);
    static BoxPlotGeometry of(const BoxPlotValues &values, const QSizeF &size);
};

} // namespace tessivar
