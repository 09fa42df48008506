/*
 * Writes locations out in two forms. `tableText` builds the whole table as one string: each stored
 * coordinate goes through `number()` into the locale's notation, and other texts go through
 * `field()`, which quotes only what `needsQuotes` flags. `tableBytes` then encodes that string.
 * `kmlEntries` passes the stored coordinate texts on unchanged.
 */
#include "locations/LocationExport.h"

#include "locations/DelimitedRows.h"
#include "model/Location.h"

#include <algorithm>
#include <cmath>

namespace tessivar::LocationExport {

namespace {

// Up to eleven decimals, no trailing zeros, no grouping, the locale's decimal separator.
QString number(const QString &stored, const QLocale &locale)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // A coordinate that does not parse or is not finite becomes an empty field.
    if (!ok || !std::isfinite(value))
        return QString();
    // Fixed notation with eleven decimals, then trailing zeros and a bare point are cut: stored
    // "52.5" gives "52.50000000000", then "52.5", and "52,5" where the locale's decimal separator
    // is ','.
    QString text = QString::number(value, 'f', 11);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A value that rounds to zero from below, such as -1e-12, leaves "-0" here and is written as
    // "0".
    if (text == u"-0")
        text = QStringLiteral("0");
    return text.replace(u'.', locale.decimalPoint());
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool needsQuotes(const QString &text, const QString &separator)
{
    return text.contains(separator) || text.contains(u'"')
        || std::any_of(text.cbegin(), text.cend(), DelimitedRows::isLineBreak);
}

// A field as the table holds it: empty as nothing; `alwaysQuoted` texts in quotes, others
// only when they must be.
QString field(const QString &text, const QString &separator, bool alwaysQuoted = false)
{
    if (text.isEmpty())
        return QString();
    return alwaysQuoted || needsQuotes(text, separator) ? quoted(text) : text;
}

} // namespace

QString tableText(const QList<Location *> &locations, const TableFormat &format,
                  const QLocale &locale)
{
    const QString &sep = format.columnSeparator;
    QString text = QStringLiteral(
                       "Name;Lat;Lon;City;County;GeRegion;Country;Habitat;HabitatClass;"
                       "Structure;Comment")
                       .replace(u';', sep)
        + format.lineSeparator;
    for (const Location *location : locations) {
        // The habitat class is written as a bare integer, never quoted, and left empty when the
        // location has none.
        const std::optional<qint64> habitatClass = location->habitatClass();
        const QStringList fields = {
            field(location->locationName(), sep),
            field(number(location->latitude(), locale), sep),
            field(number(location->longitude(), locale), sep),
            field(location->city(), sep),
            field(location->region(), sep),
            field(location->geoRange(), sep),
            field(location->country(), sep),
            field(location->habitat(), sep, true),
            habitatClass ? QString::number(*habitatClass) : QString(),
            field(location->structure(), sep, true),
            field(location->comment(), sep, true),
        };
        // The separator before the line separator gives each row an empty last field, which the
        // table reader drops again on import.
        text += fields.join(sep) + sep + format.lineSeparator;
    }
    return text;
}

Result<QByteArray> tableBytes(const QList<Location *> &locations, const TableFormat &format,
                              const QLocale &locale, const QString &path)
{
    return TextCodec::encodeStrict(tableText(locations, format, locale), format.encoding, path);
}

QVariantList kmlEntries(const QList<Location *> &locations)
{
    QVariantList entries;
    for (const Location *location : locations) {
        // The stored texts are plain decimals with a point already.
        const QString latitude = location->latitude().trimmed();
        const QString longitude = location->longitude().trimmed();
        bool latOk = false;
        bool lonOk = false;
        // Parsed only as a check: the entry is skipped unless both texts are numbers, and the
        // trimmed texts themselves are what is written.
        latitude.toDouble(&latOk);
        longitude.toDouble(&lonOk);
        if (!latOk || !lonOk)
            continue;
        // KML lists longitude before latitude; the altitude is always written as 0.
        entries << QVariantMap{{QStringLiteral("name"), location->locationName()},
                               {QStringLiteral("coordinates"),
                                QStringLiteral("%1,%2,0").arg(longitude, latitude)}};
    }
    return entries;
}

} // namespace tessivar::LocationExport
