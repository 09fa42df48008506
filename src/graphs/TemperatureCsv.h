#pragma once

#include "base/Result.h"
#include "base/TextCodec.h"
#include "graphs/TemperatureData.h"

#include <QLocale>

namespace tessivar {

// The CSV text of the temperature graph in its three layouts. Every row begins with the
// line separator, so the header has none before it and the text ends without one. Pure;
// any thread.
namespace TemperatureCsv {

enum class Layout { Readings = 0, DailyValues = 1, Histogram = 2 };

struct Format {
    QString column = QStringLiteral(";");
    QString line = QStringLiteral("\n");
    bool decimalComma = false;
    QLocale locale;   // of the date texts
    QTimeZone zone;
};

// Readings: "timestamp;temp C", every reading of the sessions with a record in date order.
// Daily values: "Date;Min Temp C;Max Temp C" per point (one session: its date with its
// stored minimum and maximum). Histogram: "temp C;count", 100 rows from -10.0 (always a
// point) when `histogram` is given, else the header only.
QString text(Layout layout, const TemperatureData &data,
             const std::optional<TemperatureData::Histogram> &histogram, const Format &format);

// Encodes `text` and writes it atomically to `path`; an error names the file and what
// failed, and leaves an existing file as it was.
Status write(const QString &path, const QString &text, TextEncoding encoding);

} // namespace TemperatureCsv
} // namespace tessivar
