/*
 * Maps the chosen image format to its file extension, type identifier and per-format encoder
 * settings, and derives the output pixel size from the user's width and height entries.
 */
#include "export/EVImageSaveOptions.h"

#include <cmath>

namespace tessivar {

QString EVImageSaveOptions::extensionFor(int entry)
{
    switch (entry) {
    case Jpeg:
        return QStringLiteral("jpg");
    case Pdf:
        return QStringLiteral("pdf");
    case Tiff:
        return QStringLiteral("tif");
    default:
        // Any entry that is not JPEG, PDF or TIFF falls back to PNG.
        return QStringLiteral("png");
    }
}

QString EVImageSaveOptions::imageUTType() const
{
    switch (m_format) {
    case Jpeg:
        return JpegType;
    case Pdf:
        return PdfType;
    case Tiff:
        return TiffType;
    default:
        return PngType;
    }
}

std::optional<float> EVImageSaveOptions::jpegQuality() const
{
    if (m_format != Jpeg)
        return std::nullopt;
    // Example: slider value 6 gives quality 0.5.
    return float(m_jpegSlider) / 12.0f;
}

std::optional<int> EVImageSaveOptions::tiffCompressionTag() const
{
    if (m_format != Tiff)
        return std::nullopt;
    // Entries 1 and 2 pick the tag values shown; any other entry gives 0.
    switch (m_tiffEntry) {
    case 1:
        return 5;
    case 2:
        return 32773;
    default:
        return 0;
    }
}

void EVImageSaveOptions::updateOutputSize()
{
    const qint64 w = m_outputWidth;
    const qint64 h = m_outputHeight;
    const qint64 W = m_userWidth;
    const qint64 H = m_userHeight;
    // Two entries are used as given. One entry scales the other side by the same factor,
    // truncated. Example: 1600×1200 with width 800 gives factor 0.5 and height 600. Both zero, or
    // a current size below 1, changes nothing.
    if (W >= 1 && H >= 1) {
        m_outputWidth = W;
        m_outputHeight = H;
    } else if (W >= 1 && H == 0) {
        if (w < 1)
            return;
        const float factor = float(W) / float(w);
        m_outputWidth = W;
        m_outputHeight = qint64(std::trunc(float(h) * factor));
    } else if (W == 0 && H >= 1) {
        if (h < 1)
            return;
        const float factor = float(H) / float(h);
        m_outputHeight = H;
        m_outputWidth = qint64(std::trunc(float(w) * factor));
    }
}

} // namespace tessivar
