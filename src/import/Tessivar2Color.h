#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QColor>

namespace tessivar {

// A colour as the previous version stored it in a taxon: the previous platform's keyed
// archive (a binary property list) of a colour in an RGB or a grey colour space, the
// components as text ("0.5 0.25 1" and an optional alpha; grey: white level and alpha).
// Null data answers an invalid colour (no colour); other colour spaces, or data that is
// no such archive, are an error naming `what`. Stateless; any thread.
namespace Tessivar2Color {

Result<QColor> read(const QByteArray &data, const QString &what);

// The archive of `color` in the form read() takes: an RGB colour, or with `grey` its
// white level. For test stores and the benchmark's store.
QByteArray archive(const QColor &color, bool grey = false);

} // namespace Tessivar2Color

} // namespace tessivar
