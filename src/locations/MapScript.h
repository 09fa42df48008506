#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

namespace tessivar {

// The JavaScript calls the map page ("geo.html") understands, built as text for
// QWebEnginePage::runJavaScript, and the reading of what the page sends back. Numbers are
// always written with a decimal point whatever the locale; texts are percent-escaped.
// Pure functions; any thread.
namespace MapScript {

struct Marker {
    double latitude = 0.0;
    double longitude = 0.0;
};

// Markers from {"lat", "lon"} maps (decimal degrees, numbers or texts); entries without
// both values are skipped.
QList<Marker> markersFromVariant(const QVariantList &markers);

// "myRemoveMarkers();" and, for a non-empty list, one batched "myAddMarkers([[lat,lon],…]);".
QString showMarkers(const QList<Marker> &markers);
// Searches for a place by its text ("Ulm, Germany") through the page's geocoder.
QString setCity(const QString &searchText);
// Pick mode: a click on the map sends its point to the window.
QString setPickMode(bool on);
// A track from KML text (the page parses it).
QString addTrack(const QString &kmlText);
// The tile address template ("https://…/{z}/{x}/{y}.png") and its attribution; an empty
// template keeps the plain coordinate grid.
QString setTiles(const QString &urlTemplate, const QString &attribution);
// The geocoder's address template ("…?q={q}"); empty: no search.
QString setGeocoder(const QString &urlTemplate);

// Centres the map on the point, zoomed in to at least street level.
QString setCenter(double latitude, double longitude);

// The geocoder's address for `searchText`: "{q}" in the template replaced by the text,
// percent-escaped in UTF-8. Invalid when the template is empty.
QUrl geocoderUrl(const QString &urlTemplate, const QString &searchText);
// The first hit of a geocoder's answer: a JSON list of objects with "lat" and "lon"
// (numbers or texts). Null for anything else, an empty list or a point off the globe.
std::optional<Marker> firstGeocoderHit(const QByteArray &answer);
// A point as the page sends it in pick mode: "lon;lat", seven decimals, a point.
QString lonLatText(const Marker &point);

// The point the page sent in pick mode, "lon;lat" in decimal degrees with a point. Null
// unless there are two parts, both numbers, within ±180 (longitude) and ±90 (latitude).
std::optional<Marker> parseLonLat(const QString &text);

} // namespace MapScript

} // namespace tessivar
