#pragma once

#include "base/Result.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QPainter;

namespace tessivar {

class Taxon;

// The colour legend of selected taxa: labelled colour squares in two columns of rows 40
// pixels high inside a 2-pixel black frame, 380 pixels wide, written as PNG, JPEG or TIFF.
// Stateless; entries() reads records (their context's thread), the rest any thread.
namespace TaxonLegend {

// What the legend lists, by the index of its pop-up.
enum class Kind { Species = 0, Genera = 1, Groups = 2 };
// The image file type, by the index of its pop-up.
enum class ImageType { Png = 0, Jpeg = 1, Tiff = 2 };

// Error code of a legend without entries (nothing is written).
inline constexpr int EmptyCode = 3;

struct Entry {
    QString label;
    QColor color;
};

// Species: each selected taxon in selection order, its abbreviation and species colour.
// Genera and groups: each distinct name, sorted, in the colour of the last selected taxon
// that has it. An unknown kind lists nothing.
QList<Entry> entries(int kind, const QList<const Taxon *> &selected);

// 380 x ceil(n / 2) x 40 pixels.
QSize imageSize(int entryCount);
// Draws the legend into a device of imageSize(entries.size()), y downwards: entry i in
// row i / 2, the left column at x 10 and the right one at x 190; its square of 15 x 15 at
// (x, 40 r + 15) and its label from x + 25 on a line ending at 40 r + 30.
void paint(QPainter &painter, const QList<Entry> &entries);
QImage image(const QList<Entry> &entries);

// `path` with its extension replaced by the type's ("png", "jpg", "tif").
QString pathForType(const QString &path, ImageType type);
// Writes the legend whole or not at all to pathForType(path, type) and answers that path.
// No entries: an error with EmptyCode. Other errors name the file and the reason.
Result<QString> write(const QString &path, int type, const QList<Entry> &entries);

} // namespace TaxonLegend
} // namespace tessivar
