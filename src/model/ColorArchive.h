#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QColor>

namespace tessivar {

// Colours kept in binary attributes (a taxon's species, genus and group colours): an
// archived map {"class": "Color", "r", "g", "b", "a"} with sRGB components 0 to 1 as
// doubles, so no precision is lost. Stateless; any thread.
namespace ColorArchive {

QByteArray archive(const QColor &color);
// The colour of archived data; an error naming `what` for data that is not an archived
// colour. Null data answers an invalid colour (no colour set).
Result<QColor> unarchive(const QByteArray &data, const QString &what = QString());

} // namespace ColorArchive
} // namespace tessivar
