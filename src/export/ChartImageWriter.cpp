/*
 * Turns a paint function into a chart file. bitmapSize() settles the pixel size, renderBitmap()
 * paints into a transparent RGBA image scaled from view units, and write() or writeChart() choose
 * the format from the options: PDF as vector drawing or as the bitmap on a page, TIFF through
 * libtiff, JPEG or PNG through QImageWriter. PDF, PNG and JPEG go through QSaveFile and TIFF
 * through a temporary file renamed into place, so the target is replaced only after a complete
 * write.
 */
#include "export/ChartImageWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <tiffio.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessivar::ChartImageWriter {

namespace {

// Free functions have no class tr(), so messages are translated under the context
// "ChartImageWriter".
QString tr(const char *text)
{
    return QCoreApplication::translate("ChartImageWriter", text);
}

Error writeError(const QString &path, const QString &reason)
{
    return Error(tr("The image \"%1\" could not be written: %2.").arg(path, reason));
}

} // namespace

// The view size is truncated, so 640.9 x 480.2 gives 640 x 480 and a view 0.6 wide gives 0, which
// is refused; qint64 holds any user size before the range check of 1 to 32000 per side.
Result<QSize> bitmapSize(EVImageSaveOptions &options, const QSizeF &viewSize, bool userSize)
{
    qint64 w = qint64(std::trunc(viewSize.width()));
    qint64 h = qint64(std::trunc(viewSize.height()));
    if (userSize) {
        options.setOutputWidth(w);
        options.setOutputHeight(h);
        options.updateOutputSize();
        w = options.outputWidth();
        h = options.outputHeight();
    }
    if (w < 1 || h < 1 || w > 32000 || h > 32000) {
        return Error(tr("The picture measures %1 x %2 pixels; it needs at least 1 x 1 "
                        "and at most 32000 x 32000.")
                         .arg(w)
                         .arg(h));
    }
    return QSize(int(w), int(h));
}

QImage renderBitmap(const QSize &pixels, const QSizeF &viewSize, const PaintFunction &paint)
{
    // Painting happens premultiplied and is converted to straight RGBA8888 at the end, the layout
    // writeTiff() declares as unassociated alpha.
    QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales view units to pixels: a 600 x 400 view into 1200 x 800 pixels scales by 2; an
        // empty view is painted unscaled.
        if (viewSize.width() > 0 && viewSize.height() > 0)
            painter.scale(pixels.width() / viewSize.width(),
                          pixels.height() / viewSize.height());
        // The painter's scope ends before the conversion, so painting is complete when the image
        // is copied.
        paint(painter, viewSize);
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

Result<void> write(const QString &path, const EVImageSaveOptions &options,
                   const QSizeF &viewSize, const QSize &pixels, const PaintFunction &paint)
{
    // PDF is tested first, then a TIFF tag, then a JPEG quality; anything else becomes PNG, whose
    // quality argument is not used.
    if (options.isPdf())
        return writePdf(path, viewSize, paint);
    const QImage image = renderBitmap(pixels, viewSize, paint);
    if (const auto tag = options.tiffCompressionTag())
        return writeTiff(path, image, *tag);
    if (const auto quality = options.jpegQuality())
        return writeBitmap(path, image, "jpg", *quality);
    return writeBitmap(path, image, "png", 1.0f);
}

namespace {

Result<void> writePdfPage(const QString &path, const QSizeF &pageSize,
                          const std::function<void(QPainter &)> &draw)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(path, file.errorString());
    {
        // The PDF writer's scope closes before commit() so its data is in the file; an early
        // return skips commit() and QSaveFile discards the unfinished file.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Tessivar"));
        // At 72 dots per inch one device unit is one point, matching the page size given in
        // points, and no margins let the drawing fill the page.
        pdf.setResolution(72);
        pdf.setPageLayout(QPageLayout(QPageSize(pageSize, QPageSize::Point),
                                      QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&pdf))
            return writeError(path, tr("the PDF could not be started"));
        draw(painter);
        painter.end();
    }
    if (!file.commit())
        return writeError(path, file.errorString());
    return {};
}

} // namespace

Result<void> writePdf(const QString &path, const QSizeF &viewSize, const PaintFunction &paint,
                      const QSizeF &pageSize)
{
    // A view under 1 unit in either direction is refused before any file is opened.
    if (viewSize.width() < 1 || viewSize.height() < 1)
        return writeError(path, tr("the chart has no size"));
    const QSizeF page = pageSize.isEmpty() ? viewSize : pageSize;
    return writePdfPage(path, page, [&](QPainter &painter) {
        // A 600 x 400 view on a 1200 x 800 page scales by 2 in each direction.
        painter.scale(page.width() / viewSize.width(), page.height() / viewSize.height());
        paint(painter, viewSize);
    });
}

Result<void> writePdfImage(const QString &path, const QImage &image, const QSizeF &pageSize)
{
    if (image.isNull() || pageSize.width() < 1 || pageSize.height() < 1)
        return writeError(path, tr("the chart has no size"));
    return writePdfPage(path, pageSize, [&](QPainter &painter) {
        painter.drawImage(QRectF(QPointF(0, 0), pageSize), image);
    });
}

Result<void> writeChart(const QString &path, EVImageSaveOptions &options,
                        const QSizeF &viewSize, bool vectorPdf, const PaintFunction &paint)
{
    // The size is worked out for every format, so a PDF page also takes the pixel counts as its
    // size in points.
    const Result<QSize> pixels = bitmapSize(options, viewSize, options.useUserSize());
    if (!pixels)
        return writeError(path, pixels.errorMessage());
    if (!options.isPdf())
        return write(path, options, viewSize, *pixels, paint);
    if (vectorPdf)
        return writePdf(path, viewSize, paint, QSizeF(*pixels));
    return writePdfImage(path, renderBitmap(*pixels, viewSize, paint), QSizeF(*pixels));
}

Result<void> writeBitmap(const QString &path, const QImage &image, const char *format,
                         float quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(path, file.errorString());
    QImageWriter writer(&file, format);
    QImage out = image;
    if (qstrcmp(format, "jpg") == 0) {
        // Quality 0 to 1 becomes Qt's 0 to 100: 0.85 gives 85.
        writer.setQuality(int(std::lround(quality * 100.0f)));
        // JPEG has no alpha: the transparent parts become white.
        out = QImage(image.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, image);
    }
    if (!writer.write(out))
        return writeError(path, writer.errorString());
    if (!file.commit())
        return writeError(path, file.errorString());
    return {};
}

Result<void> writeTiff(const QString &path, const QImage &image, int compressionTag)
{
    const QFileInfo target(path);
    // The temporary name is hidden beside the target, for example ".chart.tif.XXXXXX" in the
    // target's folder, so the final rename stays within one folder.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return writeError(path, temp.errorString());
    // The file is closed so libtiff can open it by name; QTemporaryFile still deletes it on every
    // return until auto-removal is turned off.
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);

    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(tempName.constData(), "w");
    if (!tif)
        return writeError(path, tr("the TIFF file could not be created"));
    bool ok = true;
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    ok &= TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rgba.width())) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rgba.height())) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4)) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8)) == 1;
    // One extra sample, unassociated alpha, matches the straight RGBA8888 rows.
    ok &= TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) == 1;
    // No value 0 exists for the tag: "no scheme" writes the image uncompressed.
    const uint16_t scheme = compressionTag == 5       ? uint16_t(COMPRESSION_LZW)
                            : compressionTag == 32773 ? uint16_t(COMPRESSION_PACKBITS)
                                                      : uint16_t(COMPRESSION_NONE);
    ok &= TIFFSetField(tif, TIFFTAG_COMPRESSION, scheme) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                       TIFFDefaultStripSize(tif, uint32_t(-1))) == 1;
    // The loop stops at the first row that fails.
    for (int y = 0; ok && y < rgba.height(); ++y) {
        // libtiff takes a writable buffer; the row is copied by constScanLine's owner.
        auto *row = const_cast<uchar *>(rgba.constScanLine(y));
        ok = TIFFWriteScanline(tif, row, uint32_t(y), 0) == 1;
    }
    // Closed before ok is checked, so the TIFF handle is released on failure too.
    TIFFClose(tif);
    if (!ok)
        return writeError(path, tr("the TIFF data could not be written"));
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return writeError(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Auto-removal is turned off only after a successful rename, so a failed write or rename
    // leaves the temporary file to be deleted.
    temp.setAutoRemove(false);
    return {};
}

} // namespace tessivar::ChartImageWriter
