/*
 * Checks MapScript's helpers without a page: the JavaScript calls sent to the map, markers read
 * from the page's variant list, the geocoder URL and its JSON answer, and the "lon;lat" text of a
 * picked point. Each case table compares one output with a fixed expected value and labels a
 * failure with the case name or input text.
 */
#include "locations/MapScript.h"

#include <QLocale>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

TEST(MapScriptTest, CallsThePageUnderstands)
{
    // Decimal points whatever the user's locale.
    const QLocale previous;
    // The German locale uses a decimal comma, so making it the default checks that numbers are
    // still written with points. The previous default is restored after the cases.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char *name;
        QString script;
        QString expected;
    };
    // Coordinates are written with seven decimals. The town text is percent-encoded as UTF-8,
    // including comma, space, quote and parenthesis, before going inside single quotes, so a quote
    // in the name cannot end the script string. lonLatText writes longitude first: {48.25, -3.5}
    // gives "-3.5000000;48.2500000". geocoderUrl puts the encoded address in place of {q}.
    const Case cases[] = {
        {"no markers", MapScript::showMarkers({}), QStringLiteral("myRemoveMarkers();")},
        {"two markers", MapScript::showMarkers({{49.5, 11.25}, {-33.8, 151.2}}),
         QStringLiteral("myRemoveMarkers();myAddMarkers([[49.5000000,11.2500000],"
                        "[-33.8000000,151.2000000]]);")},
        {"search", MapScript::setCity(QStringLiteral("Köln, Deutschland")),
         QStringLiteral("mySearch('K%C3%B6ln%2C%20Deutschland');")},
        {"quote escaped", MapScript::setCity(QStringLiteral("it's')")),
         QStringLiteral("mySearch('it%27s%27%29');")},
        {"pick", MapScript::setPickMode(true), QStringLiteral("mySetPickMode(true);")},
        {"centre", MapScript::setCenter(48.25, -3.5),
         QStringLiteral("mySetCenter(48.2500000,-3.5000000);")},
        {"picked point", MapScript::lonLatText({48.25, -3.5}),
         QStringLiteral("-3.5000000;48.2500000")},
        {"geocoder address",
         MapScript::geocoderUrl(QStringLiteral("https://geo.example/search?format=json&q={q}"),
                                QStringLiteral("Köln, Deutschland"))
             .toString(QUrl::FullyEncoded),
         QStringLiteral("https://geo.example/search?format=json&q=K%C3%B6ln%2C%20Deutschland")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.script, c.expected) << c.name;
    QLocale::setDefault(previous);
}

TEST(MapScriptTest, MarkersFromTheRecordingHook)
{
    // Latitude and longitude are accepted as numbers or numeric strings. The two bad entries are
    // dropped, so two markers remain, and the second one was read from strings.
    const QVariantList in{
        QVariantMap{{"lat", 49.1}, {"lon", 11.2}},
        QVariantMap{{"lat", QStringLiteral("48.5")}, {"lon", QStringLiteral("-3.25")}},
        QVariantMap{{"lat", 49.1}},                        // no longitude: skipped
        QVariantMap{{"lat", QStringLiteral("x")}, {"lon", 1.0}},  // not a number: skipped
    };
    const auto markers = MapScript::markersFromVariant(in);
    ASSERT_EQ(markers.size(), 2);
    EXPECT_DOUBLE_EQ(markers[1].latitude, 48.5);
    EXPECT_DOUBLE_EQ(markers[1].longitude, -3.25);
}

TEST(MapScriptTest, GeocoderAnswerGivesItsFirstHitOnTheGlobe)
{
    struct Case {
        const char *answer;
        std::optional<MapScript::Marker> hit;
    };
    // Only the first element of a JSON array counts, with values given as strings or numbers. An
    // empty array, an object, a missing longitude, a non-numeric value, latitude 91, non-JSON text
    // and an empty answer all give no hit.
    const Case cases[] = {
        {R"([{"lat": "48.3984", "lon": "9.9916"}, {"lat": "1", "lon": "2"}])",
         MapScript::Marker{48.3984, 9.9916}},
        {R"([{"lat": -33.9, "lon": 151.2}])", MapScript::Marker{-33.9, 151.2}},
        {"[]", std::nullopt},
        {R"({"lat": "48.4", "lon": "9.9"})", std::nullopt},  // an object, not a list
        {R"([{"lat": "48.4"}])", std::nullopt},
        {R"([{"lat": "north", "lon": "9.9"}])", std::nullopt},
        {R"([{"lat": "91", "lon": "9.9"}])", std::nullopt},
        {"<html>busy</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto hit = MapScript::firstGeocoderHit(QByteArray(c.answer));
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.answer;
        if (hit) {
            EXPECT_DOUBLE_EQ(hit->latitude, c.hit->latitude) << c.answer;
            EXPECT_DOUBLE_EQ(hit->longitude, c.hit->longitude) << c.answer;
        }
    }
    // An empty template gives an invalid URL, whatever the address.
    EXPECT_FALSE(MapScript::geocoderUrl({}, QStringLiteral("Ulm")).isValid());
}

TEST(MapScriptTest, PickedPointIsReadOnlyWhenWhole)
{
    struct Case {
        const char *text;
        bool accepted;
    };
    // Both parts are required. Longitude must lie within ±180 and latitude within ±90, so 181 and
    // 91 are refused.
    const Case cases[] = {
        {"11.5;49.2", true}, {"-179.9;-89.9", true}, {"11.5", false}, {"abc;49", false},
        {"11.5;", false},    {"181;10", false},      {"10;91", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapScript::parseLonLat(QString::fromLatin1(c.text)).has_value(), c.accepted)
            << c.text;
    const auto p = MapScript::parseLonLat(QStringLiteral("11.5;49.2"));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->longitude, 11.5);
    EXPECT_DOUBLE_EQ(p->latitude, 49.2);
}

} // namespace
} // namespace tessivar::test
