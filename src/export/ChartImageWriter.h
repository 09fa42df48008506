#pragma once

#include "base/Result.h"
#include "export/EVImageSaveOptions.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace tessivar {

// Writes a chart's picture in the format of the image options: PDF as vector drawing,
// PNG and JPEG through Qt's image writer, TIFF through libtiff (with PackBits). Every file
// goes to a temporary name beside the target and is renamed only when complete, so a
// failed write leaves no partial file and keeps what was there. Any thread.
namespace ChartImageWriter {

// Paints the chart into `painter`, whose device is `size` (view units) large.
using PaintFunction = std::function<void(QPainter &painter, const QSizeF &size)>;

// The pixel size of the bitmap for a view of `viewSize`: the view's whole size, or with
// `userSize` the options' user size worked out by updateOutputSize (which changes the
// options' output size). An error when the size is below 1 x 1.
Result<QSize> bitmapSize(EVImageSaveOptions &options, const QSizeF &viewSize, bool userSize);

// The picture as an 8-bit RGBA bitmap of `pixels`, the drawing scaled to fill it.
QImage renderBitmap(const QSize &pixels, const QSizeF &viewSize, const PaintFunction &paint);

// Writes `path` in the options' format. PDF: one page of the view's size, vector drawing.
// Bitmaps at `pixels`. (writeChart() decides the size and the kind of PDF.)
Result<void> write(const QString &path, const EVImageSaveOptions &options,
                   const QSizeF &viewSize, const QSize &pixels, const PaintFunction &paint);

// One PDF page of `pageSize` points (the view's size when empty) with the drawing as vector
// paths, scaled from the view's size to the page.
Result<void> writePdf(const QString &path, const QSizeF &viewSize, const PaintFunction &paint,
                      const QSizeF &pageSize = QSizeF());
// One PDF page of `pageSize` points holding `image` stretched over it.
Result<void> writePdfImage(const QString &path, const QImage &image, const QSizeF &pageSize);
// The save of every chart window: the output size is the view's, or the options' user size
// when they ask for it (a PDF page gets that many points). PDF is vector drawing when
// `vectorPdf`, otherwise the bitmap on a page; other formats are bitmaps.
Result<void> writeChart(const QString &path, EVImageSaveOptions &options,
                        const QSizeF &viewSize, bool vectorPdf, const PaintFunction &paint);
// compressionTag: 0 (none), 5 (LZW) or 32773 (PackBits).
Result<void> writeTiff(const QString &path, const QImage &image, int compressionTag);
// format "png" or "jpg"; quality 0 to 1 for JPEG, ignored for PNG.
Result<void> writeBitmap(const QString &path, const QImage &image, const char *format,
                         float quality);

} // namespace ChartImageWriter
} // namespace tessivar
