/*
 * Builds and writes a colour legend image. entries() turns selected taxa into label–colour pairs;
 * imageSize() and paint() share the layout constants below, and image() renders into a QImage of
 * that size. write() checks its input first, then chooses the file name from the image type and
 * hands the image to ChartImageWriter.
 */
#include "taxa/TaxonLegend.h"

#include "export/ChartImageWriter.h"
#include "model/Taxon.h"
#include "taxa/TaxonColors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QMap>
#include <QPainter>

namespace tessivar::TaxonLegend {

namespace {

// Layout constants shared by imageSize() and paint(); the two x columns split the width into a
// left and a right half.
constexpr int kWidth = 380;
constexpr int kRowHeight = 40;
constexpr int kSwatch = 15;
constexpr int kColumns[2] = {10, 190};

QString tr(const char *text)
{
    return QCoreApplication::translate("TaxonLegend", text);
}

// The distinct names of the taxa by `name`, sorted, each with the colour of the last
// taxon that has it.
QList<Entry> distinct(const QList<const Taxon *> &selected,
                      QString (Taxon::*name)() const, QByteArray (Taxon::*color)() const)
{
    // QMap::insert replaces the value of an existing key, so the last selected taxon with a name
    // decides that name's colour.
    QMap<QString, QColor> byName;  // QMap orders by plain string comparison
    for (const Taxon *taxon : selected)
        byName.insert((taxon->*name)(), TaxonColors::read((taxon->*color)()));
    QList<Entry> out;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

} // namespace

QList<Entry> entries(int kind, const QList<const Taxon *> &selected)
{
    // The int comes from a pop-up index; a value outside the enum matches no case and falls
    // through to the empty list.
    switch (Kind(kind)) {
    case Kind::Species: {
        QList<Entry> out;
        for (const Taxon *taxon : selected)
            out.append({taxon->abbrev(), TaxonColors::read(taxon->speciesColor())});
        return out;
    }
    case Kind::Genera:
        return distinct(selected, &Taxon::genus, &Taxon::genusColor);
    case Kind::Groups:
        return distinct(selected, &Taxon::group, &Taxon::groupColor);
    }
    return {};
}

QSize imageSize(int entryCount)
{
    // Rows hold two entries, and (n + 1) / 2 rounds up: 5 entries give 3 rows, so the image is 120
    // pixels high. Zero entries give a height of 0.
    return {kWidth, (entryCount + 1) / 2 * kRowHeight};
}

void paint(QPainter &painter, const QList<Entry> &entries)
{
    const QSize size = imageSize(int(entries.size()));
    // Black fills the whole image and white is then painted 2 pixels in from each edge, which
    // leaves the frame.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    painter.fillRect(QRect(2, 2, size.width() - 4, size.height() - 4), Qt::white);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int row = int(i / 2);
        const int x = kColumns[i % 2];
        // bottom is the baseline of row `row`. The 15-pixel square ends on it and the label's
        // bottom-aligned rect ends there too, so both sit on the same line.
        const int bottom = row * kRowHeight + 30;
        painter.fillRect(QRect(x, bottom - kSwatch, kSwatch, kSwatch), entries.at(i).color);
        painter.setPen(Qt::black);
        // The label runs from 25 pixels past the square to 4 pixels before the right edge, for
        // example 380 − 190 − 29 = 161 pixels wide in the right column.
        const QRect line(x + 25, bottom - lineHeight, kWidth - x - 25 - 4, lineHeight);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, entries.at(i).label);
    }
}

QImage image(const QList<Entry> &entries)
{
    QImage out(imageSize(int(entries.size())), QImage::Format_ARGB32_Premultiplied);
    // A zero-sized image is null and is returned without painting, since a QPainter cannot be
    // opened on it.
    if (out.isNull())
        return out;
    QPainter painter(&out);
    paint(painter, entries);
    return out;
}

QString pathForType(const QString &path, ImageType type)
{
    static const char *const extensions[] = {"png", "jpg", "tif"};
    const QFileInfo info(path);
    // QFileInfo::suffix is the text after the last dot; chopping it plus one character removes the
    // dot as well. So "a.b.png" with Jpeg becomes "a.b.jpg", and "legend" becomes "legend.jpg".
    const QString base = info.suffix().isEmpty() ? path : path.chopped(info.suffix().size() + 1);
    return base + QLatin1Char('.') + QLatin1String(extensions[int(type)]);
}

Result<QString> write(const QString &path, int type, const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return Error(tr("The legend lists no taxa."), EmptyCode);
    // The range is checked before the casts to ImageType, which keeps the extensions array index
    // inside 0 to 2.
    if (type < 0 || type > 2)
        return Error(tr("The legend “%1” cannot be written: unknown image type.").arg(path));
    const QString target = pathForType(path, ImageType(type));
    const QImage picture = image(entries);
    Status written;
    switch (ImageType(type)) {
    case ImageType::Png:
        written = ChartImageWriter::writeBitmap(target, picture, "png", 1.0f);
        break;
    case ImageType::Jpeg:
        written = ChartImageWriter::writeBitmap(target, picture, "jpg", 0.9f);
        break;
    case ImageType::Tiff:
        written = ChartImageWriter::writeTiff(target, picture, 0);
        break;
    }
    if (!written)
        return written.error();
    return target;
}

} // namespace tessivar::TaxonLegend
