/*
 * Builds the series table's marker images from SVG resources. `tinted` recolours an image by
 * painting over it with source-atop compositing. `rotated` turns an image on a transparent canvas.
 * The two transformers pick and tint the eye or check image for a cell value. Every call loads its
 * image from the resources again.
 */
#include "graphs/SeriesMarkers.h"

#include "graphs/SpeciesElement.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tessivar::SeriesMarkers {

namespace {

QImage marker(const char *name)
{
    return QImage(QStringLiteral(":/graphs/markers/%1.svg").arg(QLatin1String(name)));
}

const QColor Grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor LightGrey = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);

} // namespace

QImage tinted(const QImage &image, const QColor &colour)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the destination's alpha, so the fill colours only pixels that already have
    // coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(copy.rect(), colour);
    painter.end();
    return copy;
}

QImage rotated(const QImage &image, double degrees)
{
    // fmod keeps the sign, so -90 stays -90 and 450 becomes 90. The size checks below therefore
    // compare absolute values.
    const double d = std::fmod(degrees, 360.0);
    if (d == 0)
        return image;
    const int w = image.width();
    const int h = image.height();
    QSize size(std::max(w, h) + 20, std::max(w, h) + 20);
    if (std::abs(d) == 90 || std::abs(d) == 270)
        size = QSize(h, w);
    else if (std::abs(d) == 180)
        size = QSize(w, h);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is drawn centred on the rotated canvas centre. Source composition copies its
    // pixels, alpha included, over the transparent fill.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(d);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(-w / 2.0, -h / 2.0), image);
    painter.end();
    return out;
}

QVariant visibleMarker(const QVariant &value)
{
    // A hidden series shows the grey eye; otherwise the layer image is tinted in the series
    // colour, or black when that colour is invalid. A bare bool true also gives the grey eye, and
    // false gives the untinted one.
    if (value.metaType() == QMetaType::fromType<SpeciesElement>()) {
        const SpeciesElement series = value.value<SpeciesElement>();
        if (series.isHidden)
            return tinted(marker("QuickLook"), Grey);
        const QColor colour = series.displayColor.isValid() ? series.displayColor : Qt::black;
        return tinted(marker("LayerInvisible"), colour);
    }
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? tinted(marker("QuickLook"), Grey) : marker("QuickLook");
    return {};
}

QVariant excludedMarker(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<bool>())
        return {};
    // An excluded series shows a light grey mixed-state mark; an included one shows a red on-state
    // check.
    return value.toBool() ? tinted(marker("MenuMixedState"), LightGrey)
                          : tinted(marker("MenuOnState"), Qt::red);
}

} // namespace tessivar::SeriesMarkers
