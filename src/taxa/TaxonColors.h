#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace tessivar {

// The three colours every taxon carries, as the taxa windows and files read and write
// them: stored bytes go through ColorArchive (which reads "#rrggbb", "#aarrggbb" and the
// archived form, and writes the archived form). Stateless; any thread.
namespace TaxonColors {

// The colour a new taxon gets where its reference or the colour well has none.
QColor red();

// The stored form of `color`; the archived red when `color` is invalid.
QByteArray archiveOrRed(const QColor &color);

// The colour of stored bytes; `fallback` when they are empty or cannot be read.
QColor read(const QByteArray &stored, const QColor &fallback = QColor());

// "#rrggbb" ("#aarrggbb" when not opaque) for stored bytes whose colour reads back equal
// from that text; empty for absent or unreadable bytes and for colours the text would
// change (components between two 8-bit steps).
QString textForm(const QByteArray &stored);

} // namespace TaxonColors
} // namespace tessivar
