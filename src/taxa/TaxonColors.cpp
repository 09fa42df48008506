/*
 * Converts taxon colours between QColor and their stored bytes through ColorArchive. textForm
 * gives hex text only when that text reads back to the exact same colour.
 */
#include "taxa/TaxonColors.h"

#include "model/ColorArchive.h"

namespace tessivar::TaxonColors {

QColor red()
{
    return QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f);
}

QByteArray archiveOrRed(const QColor &color)
{
    return ColorArchive::archive(color.isValid() ? color : red());
}

QColor read(const QByteArray &stored, const QColor &fallback)
{
    return ColorArchive::colorOr(stored, fallback);
}

QString textForm(const QByteArray &stored)
{
    const QColor color = read(stored);
    if (!color.isValid())
        return QString();
    // Opaque colours use "#rrggbb" and all others "#aarrggbb". The round trip through readColor
    // returns empty whenever 8-bit text cannot hold the 16-bit components.
    const QString text = color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    auto back = ColorArchive::readColor(text.toLatin1());
    if (!back.ok() || back->rgba64() != color.rgba64())
        return QString();
    return text;
}

} // namespace tessivar::TaxonColors
