// The transect KML against golden files, and read back by an outside XML parser: the line
// style, the optional tessellation, three values per transect point, escaped texts with
// their line feeds, and one placemark per geolocated recording.
#include "locations/geodata/GeoObject.h"
#include "locations/geodata/TransectKml.h"

#include "export/PythonCheck.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Reads a golden file from the source tree. When it is missing, the placeholder text cannot equal
// any written KML, so the comparison fails instead of passing on empty bytes.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/locations/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing golden)");
}

// What python3's xml.etree reads from the file: per transect line its comma-separated
// values, whether it is tessellated, and the placemarks' names and descriptions.
const char *ReadBack = R"(
import json, sys, xml.etree.ElementTree as ET
ns = {'k': 'http://www.opengis.net/kml/2.2'}
doc = ET.parse(sys.argv[1]).getroot().find('k:Document', ns)
line = doc.find('k:Placemark/k:LineString', ns)
marks = doc.findall('k:Placemark', ns)[1:]
print(json.dumps({
    'name': doc.find('k:name', ns).text,
    'description': doc.find('k:description', ns).text,
    'style': doc.find('k:Style', ns).get('id'),
    'tessellate': [e.text for e in line.findall('k:tessellate', ns)],
    'lines': [l.split(',') for l in line.find('k:coordinates', ns).text.split('\n') if l],
    'marks': [[m.find('k:name', ns).text, m.find('k:description', ns).text,
               m.find('k:Point/k:coordinates', ns).text] for m in marks],
}))
)";

// Builds a point object with the given latitude, longitude and elevation; the caller owns it.
std::unique_ptr<GeoObject> point(double lat, double lon, double ele)
{
    auto p = std::make_unique<GeoObject>(GeoObject::Kind::Point);
    p->latitude = lat;
    p->longitude = lon;
    p->elevation = ele;
    return p;
}

TEST(TransectKmlTest, GoldenFilesReadBackByAnOutsideParser)
{
    TempHome home;
    // `owned` keeps the points alive, and `points` is the non-owning list handed to the writer.
    std::vector<std::unique_ptr<GeoObject>> owned;
    owned.push_back(point(49.123456789, 11.5, 402.5));
    owned.push_back(point(49.2, -0.25, 0));  // no elevation element: 0
    owned.push_back(point(-33.9, 151.2, -4));
    std::vector<const GeoObject *> points;
    for (const auto &p : owned)
        points.push_back(p.get());
    // The names and descriptions contain <, &, quotes and line feeds to test escaping. The first
    // recording sits at the first point's position.
    const QList<GeoRefEntry> recordings{
        {{}, "Ppip,Nnoc", "File A <1> & B\nTime 21:00:00 - 2.50s", 49.123456789, 11.5},
        {{}, "No species", "File C\nTime 21:05:00 - 0.75s", 49.15, 11.0}};

    struct Case {
        const char *golden;
        TransectKml::Options options;
        std::size_t pointCount;
        QList<GeoRefEntry> entries;
        QStringList thirdValues;
    };
    // The first case turns both flags on: its elevations become the third values and a tessellate
    // element is written. The other cases write 0 as every third value and no tessellate element.
    const Case cases[] = {
        {"transect-elevation-tessellated.kml",
         {"Meadow <north> & \"south\"", "Walked twice\nafter rain", true, true}, 3, recordings,
         {"402.5", "0", "-4"}},
        // Without elevations every line ends in 0: three values, never four.
        {"transect-plain.kml", {"Meadow", "", false, false}, 3, recordings, {"0", "0", "0"}},
        {"transect-one-point.kml", {"Single", "One fix", false, false}, 1, {}, {"0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        // Takes the first pointCount points. The one-point case also has no recordings, so it
        // writes no recording placemarks.
        const std::vector<const GeoObject *> used(points.begin(), points.begin() + c.pointCount);
        const QString path = home.file(QString::fromLatin1(c.golden));
        ASSERT_TRUE(TransectKml::save(path, c.options, used, c.entries).ok());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The saved file must equal toBytes exactly, so save adds nothing of its own.
        EXPECT_EQ(written, TransectKml::toBytes(c.options, used, c.entries));
        // With TESSIVAR_UPDATE_GOLDEN set, the golden file is rewritten from this output, and the
        // next comparison then matches trivially.
        if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
            QFile out(QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/locations/")
                      + QString::fromLatin1(c.golden));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(written);
        }
        EXPECT_EQ(written, golden(QString::fromLatin1(c.golden)));

        // The script finds elements only in the KML 2.2 namespace and treats every placemark after
        // the first as a recording.
        const QJsonObject read = pythonJson(QString::fromLatin1(ReadBack), {path});
        EXPECT_EQ(read["name"].toString(), c.options.name);
        // An empty description reads back as no text (JSON null), which toString turns into an
        // empty string.
        EXPECT_EQ(read["description"].toString(), c.options.description.isEmpty()
                      ? QString() : c.options.description);
        EXPECT_EQ(read["style"].toString(), "pathStyle");
        EXPECT_EQ(read["tessellate"].toArray().size(), c.options.tessellate ? 1 : 0);
        const QJsonArray lines = read["lines"].toArray();
        ASSERT_EQ(std::size_t(lines.size()), c.pointCount);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonArray values = lines[i].toArray();
            ASSERT_EQ(values.size(), 3);
            // Longitudes are compared after rounding to six decimals, the precision written to the
            // file.
            EXPECT_EQ(values[0].toString().toDouble(), std::round(used[i]->longitude * 1e6) / 1e6);
            EXPECT_EQ(values[2].toString(), c.thirdValues.at(i));
        }
        const QJsonArray marks = read["marks"].toArray();
        ASSERT_EQ(marks.size(), c.entries.size());
        for (qsizetype i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i][0].toString(), c.entries[i].name);
            EXPECT_EQ(marks[i][1].toString(), c.entries[i].description);
        }
        if (!marks.isEmpty())
            EXPECT_EQ(marks[0][2].toString(), "11.500000,49.123455");
    }
}

TEST(TransectKmlTest, UnwritableTargetNamesTheFile)
{
    TempHome home;
    const QString path = home.file("no-such-folder/transect.kml");
    // Saving into a folder that does not exist fails, and the message must begin with the target
    // path.
    const Status written = TransectKml::save(path, {}, {}, {});
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().startsWith(path)) << qPrintable(written.errorMessage());
}

} // namespace
} // namespace tessivar::test
