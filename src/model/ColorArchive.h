#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QColor>

namespace tessivar {

// Colours kept in binary attributes (a taxon's species, genus and group colours): an
// archived map {"class": "Color", "r", "g", "b", "a"} with sRGB components 0 to 1 as
// doubles, so no precision is lost. Writers always write that form; taxa seeded from the
// species list hold the list's "#rrggbb" text, so whatever reads a stored taxon colour
// goes through readColor(), which takes both. Stateless; any thread.
namespace ColorArchive {

QByteArray archive(const QColor &color);
// The colour of archived data; an error naming `what` for data that is not an archived
// colour. Null data answers an invalid colour (no colour set).
Result<QColor> unarchive(const QByteArray &data, const QString &what = QString());

// A stored colour in any of its forms: "#rrggbb" or "#aarrggbb" text (sRGB, surrounding
// blanks ignored) or the archive. Empty data answers an invalid colour (no colour set);
// anything else is an error naming `what`.
Result<QColor> readColor(const QByteArray &data, const QString &what = QString());
// The stored colour, or `fallback` when the data holds none or cannot be read (logged).
QColor colorOr(const QByteArray &data, const QColor &fallback);

} // namespace ColorArchive
} // namespace tessivar
