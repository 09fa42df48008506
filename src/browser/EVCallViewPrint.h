#pragma once

#include "base/Result.h"
#include "browser/CallDisplayLayout.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tessivar {

// The PDF page of the calls visible in the call browser: a frame over 15 to 150 kHz with
// the kHz grid and labels, a 5 ms bar, the calls whose column starts within the printed
// stretch (drawn at the print scale, clipped to the frame) and their grey labels. Reads
// the call display's layout; no state of its own. Any thread that owns the layout.
namespace EVCallViewPrint {

// The printed rectangle for a page's imageable size and the call view's height Hc:
// width W x H / Hc, height H / 1.5.
QSizeF pageRect(const QSizeF &imageable, double callViewHeight);
// The print scale: the display's pixelPerMS x (rectangle height / Hc).
double printPixelPerMS(double displayPixelPerMS, double rectHeight, double callViewHeight);
// Where printing starts on the display: the visible left edge minus the 30-pixel gap.
double startAt(double visibleLeft);

// Draws into `painter` (y down, `size` large, origin top left). Calls whose column starts
// at x with startAt <= x <= startAt + width are drawn; answers how many.
int paint(QPainter &painter, const QSizeF &size, const CallDisplayLayout &layout,
          double pixelPerMS, double startAt);

// Writes one PDF page of `size` points with `title` and the creator "Tessivar 2" to
// `path` through a temporary file renamed when complete; an older file stays on failure,
// and the error names the file and the reason.
Status writePdf(const QString &path, const QString &title, const QSizeF &size,
                const CallDisplayLayout &layout, double pixelPerMS, double startAt);

} // namespace EVCallViewPrint
} // namespace tessivar
