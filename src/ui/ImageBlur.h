#pragma once

#include <QImage>

namespace tessivar {

// The Gaussian blur of the chart windows: separable (one pass along rows, one along
// columns), on premultiplied colours so that transparent cells do not darken their
// neighbours; the kernel is normalised, so the image's sum stays (edges are clamped).
// Pure; any thread.
namespace ImageBlur {

// `radius` is the Gaussian's standard deviation in pixels; 0 or less: the image as it is.
// The answer has the input's size, in RGBA8888 (not premultiplied).
QImage gaussian(const QImage &image, double radius);

} // namespace ImageBlur
} // namespace tessivar
