/*
 * Tests reading location lists (simple and full text lists, KML and KMZ) into ImportRows, ticking
 * rows and inserting them as locations, and rejecting bad input with the file named and nothing
 * added. read() parses text with the English locale and returns empty rows after a non-fatal check
 * on failure, so later cases still run. insertAll ticks copies of the rows and inserts them. Among
 * the bad inputs are entity-laden XML, a zip whose headers understate an entry's size, and lists
 * past the size cap.
 */
#include "locations/LocationImport.h"

#include "LocationFileFixture.h"

#include <QDataStream>
#include <QUndoStack>

namespace tessivar::test {
namespace {

using LocationImport::Format;
using LocationImport::ImportRow;

class LocationImportTest : public LocationFileFixture {
protected:
    LocationImport::ImportRows read(const QString &text, Format format, const char *extension)
    {
        auto rows = LocationImport::readList(text, format, QString::fromLatin1(extension),
                                             m_english, QStringLiteral("list"));
        EXPECT_TRUE(rows.ok()) << rows.errorMessage().toStdString();
        // Empty rows on failure keep the following checks from dereferencing an error result.
        return rows.ok() ? *rows : LocationImport::ImportRows();
    }
    // Ticks every row and inserts them; the new locations.
    QList<Location *> insertAll(QList<ImportRow> rows)
    {
        for (ImportRow &row : rows)
            row.import = true;
        return LocationImport::insertRows(*m_context, rows, m_english);
    }
};

TEST_F(LocationImportTest, SimpleAndFullListsTakeSeparatorsAndDecimalsAsWritten)
{
    // Decimal commas in a semicolon list set the separator for both coordinates.
    const auto pond = read("49,123;11,456;Pond\n", Format::SimpleList, "txt");
    ASSERT_EQ(pond.rows.size(), 1);
    EXPECT_FALSE(pond.rows[0].import);
    EXPECT_EQ(pond.rows[0].value("country"), m_english.nativeTerritoryName());
    const QList<Location *> inserted = insertAll(pond.rows);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0]->latitude(), "49.123");
    EXPECT_EQ(inserted[0]->longitude(), "11.456");
    EXPECT_EQ(inserted[0]->locationName(), "Pond");

    // A simple list has no header: a row of titles is a location without coordinates.
    const auto titled = read("Lat,Lon,Name,Town\n49.5,11.25,Pond,Mill\n", Format::SimpleList,
                             "csv");
    ASSERT_EQ(titled.rows.size(), 2);
    const QList<Location *> both = insertAll(titled.rows);
    EXPECT_EQ(both[0]->locationName(), "Name");
    EXPECT_TRUE(both[0]->latitude().isEmpty());
    EXPECT_EQ(both[1]->city(), "Mill");

    struct Case {
        const char *name;
        QString text;
        QStringList names; // names of the data rows
        QString lat;       // of the first data row
    };
    // In the tie case the header "N,L;O;P,Q" holds two commas and two semicolons and is read at
    // semicolons. The data row "A;1,5;2,5" then gives the latitude "1,5", kept as written when
    // read.
    const QList<Case> cases = {
        {"semicolons most, decimal commas", "Name;Lat;Lon\nPond;49,5;11,25\n", {"Pond"}, "49,5"},
        {"tie: read at semicolons", "N,L;O;P,Q\nA;1,5;2,5\n", {"A"}, "1,5"},
        {"tabs most, a stray comma and semicolon", "Name\tLat\tLon\nA,B;C\t49.5\t11.2\n",
         {"A,B"}, "C"},
        {"tab separated", "Name\tLat\tLon\tCity\nPond\t49.5\t11.25\tMill\n", {"Pond"}, "49.5"},
        {"commas", "Name,Lat,Lon\nPond,49.5,11.25\nWeir,48,10\n", {"Pond", "Weir"}, "49.5"},
    };
    for (const Case &c : cases) {
        const auto rows = read(c.text, Format::FullList, "csv");
        QStringList names;
        for (const ImportRow &row : rows.rows)
            names << row.value("name");
        EXPECT_EQ(names, c.names) << c.name;
        if (!rows.rows.isEmpty())
            EXPECT_EQ(rows.rows[0].value("lat"), c.lat) << c.name;
    }
}

TEST_F(LocationImportTest, ShortRowsAreSkippedAndCounted)
{
    // The first data row has 12 fields and keeps 11, with "z" in the comment column; "w" is
    // dropped. "NoCity" has three fields and gets no city key at all.
    const auto rows = read("Name;Lat;Lon;City\nPond;49;11;Mill;extra;fields;beyond;eleven;x;y;z;"
                           "w\nShort;49\nBare;;\nNoCity;1;2\n",
                           Format::FullList, "txt");
    // "Short" and "Bare" (two fields once the empty last one is dropped) are too short.
    EXPECT_EQ(rows.skipped, 2);
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.rows[0].value("comment"), "z");
    EXPECT_EQ(rows.rows[0].fields.size(), 11);
    EXPECT_EQ(rows.rows[1].value("name"), "NoCity");
    EXPECT_FALSE(rows.rows[1].fields.contains("city"));
}

TEST_F(LocationImportTest, ToggleAndImportingTwiceAddsEverythingTwice)
{
    // The same file is imported twice. The first run inserts A and B, and the second leaves B out,
    // which gives 3 locations.
    const QString path = writeFile("sites.csv", "Name;Lat;Lon\nA;1;2\nB;3;4\n");
    QUndoStack undo;
    m_context->setUndoStack(&undo);
    for (int run = 0; run < 2; ++run) {
        auto rows = LocationImport::readFile(path, Format::FullList, m_english);
        ASSERT_TRUE(rows.ok());
        // Toggling flips every row, so three toggles starting from unticked end with all rows
        // ticked.
        LocationImport::toggleSelection(rows->rows);
        EXPECT_TRUE(rows->rows[0].import && rows->rows[1].import);
        LocationImport::toggleSelection(rows->rows);
        EXPECT_FALSE(rows->rows[0].import || rows->rows[1].import);
        LocationImport::toggleSelection(rows->rows);
        rows->rows[1].import = run == 0; // the second run leaves B out
        LocationImport::insertRows(*m_context, rows->rows, m_english);
    }
    EXPECT_EQ(count(Location::EntityName), 3);
    // Each import is one undo step.
    EXPECT_EQ(undo.count(), 2);
    // Undo removes only the second run's location.
    undo.undo();
    EXPECT_EQ(count(Location::EntityName), 2);
    m_context->setUndoStack(nullptr);
}

TEST_F(LocationImportTest, KmlPlacemarksBecomeRows)
{
    // Text outside placemarks is ignored, the name is trimmed, and only the first of several
    // coordinate tuples is taken, longitude first. A placemark with one coordinate value gets a
    // longitude only.
    const QByteArray kml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
  <name>ignored before the first placemark</name>
  <Placemark id="p1"><name>  A </name>
    <Point><coordinates> 11.5,49.2,0 11.6,49.3,0 </coordinates></Point></Placemark>
  <name>between placemarks</name>
  <Placemark><Point><coordinates>12,50</coordinates></Point></Placemark>
  <Placemark><name>Mill &amp; Weir</name><Point><coordinates>13</coordinates></Point></Placemark>
  <Placemark><name><![CDATA[x < y]]></name></Placemark>
</Document></kml>)";
    auto rows = LocationImport::readKml(kml, m_english, QStringLiteral("a.kml"));
    ASSERT_TRUE(rows.ok()) << rows.errorMessage().toStdString();
    ASSERT_EQ(rows->rows.size(), 4);
    const ImportRow &a = rows->rows[0];
    // A named placemark is ticked and gets "No City". The unnamed one is left unticked and has
    // neither key.
    EXPECT_TRUE(a.import);
    EXPECT_EQ(a.value("name"), "A");
    EXPECT_EQ(a.value("city"), "No City");
    EXPECT_EQ(a.value("lon"), "11.5");
    EXPECT_EQ(a.value("lat"), "49.2");
    EXPECT_EQ(a.value("country"), m_english.nativeTerritoryName());
    const ImportRow &unnamed = rows->rows[1];
    EXPECT_FALSE(unnamed.import);
    EXPECT_FALSE(unnamed.fields.contains("name"));
    EXPECT_FALSE(unnamed.fields.contains("city"));
    EXPECT_EQ(unnamed.value("lat"), "50");
    // The name is split by the entity; its blanks survive.
    EXPECT_EQ(rows->rows[2].value("name"), "Mill & Weir");
    EXPECT_EQ(rows->rows[2].value("lon"), "13");
    EXPECT_FALSE(rows->rows[2].fields.contains("lat"));
    EXPECT_EQ(rows->rows[3].value("name"), "x < y");
}

TEST_F(LocationImportTest, KmzIsReadFromTheArchiveInMemory)
{
    const QByteArray kml = "<kml><Placemark><name>Z</name><Point><coordinates>1,2"
                           "</coordinates></Point></Placemark></kml>";
    // The archive must hold "doc.kml"; other entries such as the image are passed over, and an
    // archive without it fails with a KmzError.
    const QString good = writeZip("good.kmz", {{"files/x.png", "png"}, {"doc.kml", kml}});
    auto rows = LocationImport::readFile(good, Format::GpsData, m_english);
    ASSERT_TRUE(rows.ok()) << rows.errorMessage().toStdString();
    ASSERT_EQ(rows->rows.size(), 1);
    EXPECT_EQ(rows->rows[0].value("name"), "Z");

    const QString without = writeZip("without.kmz", {{"other.kml", kml}});
    auto none = LocationImport::readFile(without, Format::GpsData, m_english);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().code, LocationImport::KmzError);
    EXPECT_TRUE(none.errorMessage().contains(without));
    // Nothing was unpacked beside the archives.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// Deflated data of `size` blanks whose local and central headers claim 1 KB unpacked.
QByteArray lyingZip(const QString &path, qsizetype size)
{
    // Builds a real deflated archive, then overwrites the 4-byte little-endian size fields with
    // 1024. patch writes the low byte first, so 1024 becomes 00 04 00 00.
    const QByteArray big(size, ' ');
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                              &error);
    zip_source_t *source = zip_source_buffer(archive, big.constData(), zip_uint64_t(big.size()), 0);
    zip_file_add(archive, "doc.kml", source, 0);
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    const auto patch = [&bytes](qsizetype at) {
        const quint32 claimed = 1024;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((claimed >> (8 * i)) & 0xFF);
    };
    // Local header: uncompressed size at offset 22; central directory entry: at 24.
    patch(22);
    // The central directory entry is found by its signature, searched from the end of the file.
    const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    patch(central + 24);
    return bytes;
}

TEST_F(LocationImportTest, BadInputNamesTheFileAndAddsNothing)
{
    // Its content must never appear in an error message, whichever case fails.
    const QString secret = writeFile("secret.txt", "TOP-SECRET-CONTENT");
    // Each &c; would expand to 7 × 10 × 10 = 700 characters.
    const QByteArray nested =
        "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<kml><Placemark><name>&c;</name></Placemark></kml>";
    // The entity points at the secret file through a file URL.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x SYSTEM \"file://"
        + QFile::encodeName(secret) + "\">]><kml><Placemark><name>&x;</name></Placemark></kml>";
    // A block of non-text bytes that is not XML.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 37 + 11) & 0xFF);
    const QString lying = m_dir.filePath("lying.kmz");
    // The real entry is 4096 bytes past the cap while the headers claim 1 KB, so the cap must be
    // enforced on the unpacked data itself.
    const QByteArray lyingBytes = lyingZip(lying, LocationImport::MaxInputBytes + 4096);
    QByteArray bigCsv = "Name;Lat;Lon\n";
    // The header plus MaxInputBytes bytes of data put the file just over the cap.
    bigCsv += QByteArray(LocationImport::MaxInputBytes, 'x');

    struct Case {
        const char *name;
        QString file;
        QByteArray bytes;
        Format format;
        int code;
    };
    const QList<Case> cases = {
        {"empty KML", "empty.kml", "", Format::GpsData, LocationImport::ParseError},
        {"binary KML", "binary.kml", binary, Format::GpsData, LocationImport::ParseError},
        {"truncated KML", "cut.kml", "<kml><Placemark><name>A</na", Format::GpsData,
         LocationImport::ParseError},
        {"external entity", "external.kml", external, Format::GpsData,
         LocationImport::ParseError},
        {"nested entities", "nested.kml", nested, Format::GpsData, LocationImport::ParseError},
        {"KMZ that is no zip", "plain.kmz", "<kml/>", Format::GpsData,
         LocationImport::KmzError},
        {"KMZ entry over the cap", "lying.kmz", lyingBytes, Format::GpsData,
         LocationImport::KmzError},
        {"CSV over the cap", "big.csv", bigCsv, Format::FullList, LocationImport::Unreadable},
        {"simple list with 2 fields", "two.csv", "49.5,11.2\n49,11,Pond\n", Format::SimpleList,
         LocationImport::BadList},
    };
    // Each case is written, read and removed in turn, so every case sees only its own file.
    for (const Case &c : cases) {
        const QString path = writeFile(c.file, c.bytes);
        auto rows = LocationImport::readFile(path, c.format, m_english);
        ASSERT_FALSE(rows.ok()) << c.name;
        EXPECT_EQ(rows.error().code, c.code) << c.name << ": " << rows.errorMessage().toStdString();
        EXPECT_TRUE(rows.errorMessage().contains(path)) << c.name;
        EXPECT_FALSE(rows.errorMessage().contains("TOP-SECRET")) << c.name;
        QFile::remove(path);
    }
    // No case inserts a location, even when part of a file was read.
    EXPECT_EQ(count(Location::EntityName), 0);
}

} // namespace
} // namespace tessivar::test
