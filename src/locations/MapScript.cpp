/*
 * Builds JavaScript call strings for the map page and reads coordinates back from the page and
 * from a geocoder answer. Numbers are always written with seven decimals and a point. Text is
 * percent-encoded, so quotes and line breaks become escapes inside the quoted literals, and most
 * calls decode it again with decodeURIComponent. readNumber() is the shared parser: it takes
 * numbers or numeric text and rejects null, non-numeric and infinite or NaN values.
 */
#include "locations/MapScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QVariantMap>

#include <cmath>

namespace tessivar::MapScript {

namespace {

QString number(double v)
{
    // QString::number ignores the locale: always a point, never a thousands separator.
    return QString::number(v, 'f', 7);
}

QString escaped(const QString &text)
{
    // Percent-encoding leaves only unreserved ASCII characters as they are, so the result is pure
    // Latin-1.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<double> readNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

QList<Marker> markersFromVariant(const QVariantList &markers)
{
    QList<Marker> result;
    result.reserve(markers.size());
    for (const QVariant &entry : markers) {
        const QVariantMap map = entry.toMap();
        const auto lat = readNumber(map.value(QStringLiteral("lat")));
        const auto lon = readNumber(map.value(QStringLiteral("lon")));
        // Entries missing either number are dropped, so the result can be shorter than the input.
        if (lat && lon)
            result.append(Marker{*lat, *lon});
    }
    return result;
}

QString showMarkers(const QList<Marker> &markers)
{
    // The old markers are always removed first; an empty list only clears the map.
    QString script = QStringLiteral("myRemoveMarkers();");
    if (markers.isEmpty())
        return script;
    // Roughly 28 characters per marker: two seven-decimal numbers plus brackets and commas.
    script.reserve(script.size() + 24 + markers.size() * 28);
    script += QStringLiteral("myAddMarkers([");
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (i > 0)
            script += QLatin1Char(',');
        // Latitude comes first in each pair, for example [50.7000000,7.1000000].
        script += QLatin1Char('[') + number(markers[i].latitude) + QLatin1Char(',')
            + number(markers[i].longitude) + QLatin1Char(']');
    }
    script += QStringLiteral("]);");
    return script;
}

QString setCity(const QString &searchText)
{
    return QStringLiteral("mySearch('%1');").arg(escaped(searchText));
}

QString setPickMode(bool on)
{
    return QStringLiteral("mySetPickMode(%1);").arg(on ? "true" : "false");
}

QString addTrack(const QString &kmlText)
{
    return QStringLiteral("myAddTrack(decodeURIComponent('%1'));").arg(escaped(kmlText));
}

QString setTiles(const QString &urlTemplate, const QString &attribution)
{
    return QStringLiteral("mySetTiles(decodeURIComponent('%1'),decodeURIComponent('%2'));")
        .arg(escaped(urlTemplate), escaped(attribution));
}

QString setGeocoder(const QString &urlTemplate)
{
    return QStringLiteral("mySetGeocoder(decodeURIComponent('%1'));").arg(escaped(urlTemplate));
}

QString setCenter(double latitude, double longitude)
{
    return QStringLiteral("mySetCenter(%1,%2);").arg(number(latitude), number(longitude));
}

QUrl geocoderUrl(const QString &urlTemplate, const QString &searchText)
{
    if (urlTemplate.isEmpty())
        return {};
    QString address = urlTemplate;
    // Each "{q}" is replaced by the encoded search text; in StrictMode a malformed result gives an
    // invalid QUrl.
    return QUrl(address.replace(QStringLiteral("{q}"), escaped(searchText)),
                QUrl::StrictMode);
}

std::optional<Marker> firstGeocoderHit(const QByteArray &answer)
{
    // Only the first hit counts; an answer that is not a JSON array gives an empty array and no
    // hit. "lat" and "lon" may arrive as strings or numbers, and readNumber() takes both.
    const QJsonArray hits = QJsonDocument::fromJson(answer).array();
    if (hits.isEmpty())
        return std::nullopt;
    const QJsonObject hit = hits.first().toObject();
    const auto lat = readNumber(hit.value(QStringLiteral("lat")).toVariant());
    const auto lon = readNumber(hit.value(QStringLiteral("lon")).toVariant());
    if (!lat || !lon || std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0)
        return std::nullopt;
    return Marker{*lat, *lon};
}

QString lonLatText(const Marker &point)
{
    // Longitude comes first here, the order parseLonLat() reads back.
    return number(point.longitude) + QLatin1Char(';') + number(point.latitude);
}

std::optional<Marker> parseLonLat(const QString &text)
{
    // Fields after the second are ignored. Example: "7.1;50.7" gives longitude 7.1 and latitude
    // 50.7.
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return std::nullopt;
    const auto lon = readNumber(parts.at(0));
    const auto lat = readNumber(parts.at(1));
    if (!lon || !lat || std::fabs(*lon) > 180.0 || std::fabs(*lat) > 90.0)
        return std::nullopt;
    return Marker{*lat, *lon};
}

} // namespace tessivar::MapScript
