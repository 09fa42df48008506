#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tessivar {

// The choices of a chart's image save: format entry, JPEG slider, TIFF compression entry,
// the user's pixel size, and the output size worked out from them. The accessory widget of
// every chart window edits one of these; the writers read it. A plain value; GUI thread.
class EVImageSaveOptions {
public:
    // Format entries of the pop-up, in this order.
    enum Format { Jpeg = 0, Png = 1, Pdf = 2, Tiff = 3 };
    static inline const QString PdfType = QStringLiteral("com.adobe.pdf");
    static inline const QString PngType = QStringLiteral("public.png");
    static inline const QString JpegType = QStringLiteral("public.jpeg");
    static inline const QString TiffType = QStringLiteral("public.tiff");

    int imageFileType() const { return m_format; }
    void setImageFileType(int entry) { m_format = entry; }
    // 0 to 12.
    double jpegCompression() const { return m_jpegSlider; }
    void setJpegCompression(double slider) { m_jpegSlider = slider; }
    // 0 none, 1 LZW, 2 PackBits.
    int tiffCompression() const { return m_tiffEntry; }
    void setTiffCompression(int entry) { m_tiffEntry = entry; }

    bool useUserSize() const { return m_useUserSize; }
    void setUseUserSize(bool on) { m_useUserSize = on; }
    // The user's size fields, as entered (may be 0 or negative).
    qint64 userWidth() const { return m_userWidth; }
    qint64 userHeight() const { return m_userHeight; }
    void setUserWidth(qint64 w) { m_userWidth = w; }
    void setUserHeight(qint64 h) { m_userHeight = h; }

    qint64 outputWidth() const { return m_outputWidth; }
    qint64 outputHeight() const { return m_outputHeight; }
    void setOutputWidth(qint64 w) { m_outputWidth = w; }
    void setOutputHeight(qint64 h) { m_outputHeight = h; }

    // The single file extension of the format entry: "jpg", "png", "pdf", "tif"; "png" for
    // any other entry.
    static QString extensionFor(int entry);
    QString extension() const { return extensionFor(m_format); }
    // The type identifier of the format; PNG for entries other than 0, 2 and 3.
    QString imageUTType() const;
    bool isPdf() const { return imageUTType() == PdfType; }
    // JPEG quality 0 to 1 (slider / 12, single precision); nullopt for other formats.
    std::optional<float> jpegQuality() const;
    // TIFF compression tag: 5 LZW, 32773 PackBits, 0 no scheme; nullopt for other formats.
    std::optional<int> tiffCompressionTag() const;

    // Adjusts the output size (set to the view's size by the caller) from the user fields:
    // both set, as entered; one set, the other scaled by the same factor and truncated;
    // otherwise kept. A view side below 1 keeps the size rather than divide by it.
    void updateOutputSize();

private:
    int m_format = Png;
    double m_jpegSlider = 12;
    int m_tiffEntry = 0;
    bool m_useUserSize = false;
    qint64 m_userWidth = 1024;
    qint64 m_userHeight = 768;
    qint64 m_outputWidth = 0;
    qint64 m_outputHeight = 0;
};

} // namespace tessivar
