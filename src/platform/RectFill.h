#pragma once

class QColor;
class QPainter;
class QRectF;

namespace tessivar {

// Fills an upright rectangle exactly as QPainter::fillRect does. A translucent fill on a
// raster device is handed to the engine in slices of fewer rows than it farms out to its
// thread pool: charts of thousands of tall translucent bars or bands otherwise pay a thread
// hand-off for each, which on a busy machine costs more than the filling itself. Other
// devices (PDF, printer), opaque colours, antialiased painters and rotated transforms take
// the plain call.
void fillRect(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace tessivar
