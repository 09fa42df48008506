#include "platform/RectFill.h"

#include <QColor>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace tessivar {

namespace {

// The raster engine splits a fill of 96 rows or more among its threads; 64 stays below.
constexpr int SliceRows = 64;

} // namespace

void fillRect(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPaintEngine *engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    if (color.alpha() == 255 || !engine || engine->type() != QPaintEngine::Raster
        || painter.testRenderHint(QPainter::Antialiasing)
        || device.type() > QTransform::TxScale || device.m22() == 0) {
        painter.fillRect(rect, color);
        return;
    }
    // The engine rounds the rectangle's edges in device space to whole rows; the slices'
    // borders are whole device rows mapped back, so they tile those rows without a gap or
    // an overlap (a row filled twice would come out darker).
    const QRectF onDevice = device.mapRect(rect.normalized());
    const int top = qRound(onDevice.top());
    const int bottom = qRound(onDevice.bottom());
    if (bottom - top < SliceRows * 3 / 2) {
        painter.fillRect(rect, color);
        return;
    }
    const double sy = device.m22();
    const double dy = device.dy();
    const QRectF r = rect.normalized();
    const auto logical = [&](int row) { return (double(row) - dy) / sy; };
    for (int row = top; row < bottom; row += SliceRows) {
        const int end = std::min(row + SliceRows, bottom);
        // Map the slice's rows back; a mirrored scale turns them around.
        double a = row == top ? (sy > 0 ? r.top() : r.bottom()) : logical(row);
        double b = end == bottom ? (sy > 0 ? r.bottom() : r.top()) : logical(end);
        if (a > b)
            std::swap(a, b);
        painter.fillRect(QRectF(r.left(), a, r.width(), b - a), color);
    }
}

} // namespace tessivar
