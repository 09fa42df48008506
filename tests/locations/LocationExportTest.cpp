/*
 * Tests location export as delimited text and KML, a round trip from export back through full-list
 * import, appending grid coordinates from a sync table, and pasting locations into a second store.
 * pond() builds a location with most table fields set. expectGolden compares written bytes with
 * checked-in files and rewrites them when TESSIVAR_UPDATE_GOLDEN is set. etreePlacemarks reads a
 * golden KML file with python3's standard XML parser, checking that names, coordinates and
 * descriptions survive escaping as a common reader sees them. It returns empty when python3 is
 * absent, and the callers then skip those checks.
 */
#include "locations/LocationExport.h"
#include "locations/LocationImport.h"
#include "locations/LocationPasteboard.h"
#include "locations/LocationSync.h"
#include "locations/geodata/EVKMLExporter.h"
#include "locations/geodata/SessionLocationsKml.h"
#include "model/Session.h"

#include "LocationFileFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUndoStack>

namespace tessivar::test {
namespace {

using LocationExport::TableFormat;

class LocationExportTest : public LocationFileFixture {
protected:
    Location *pond()
    {
        // Country, habitat and habitat class are set so that columns past the coordinates carry
        // values in the tables.
        Location *l = insertLocation("Pond", "Millbrook", "49.5", "11.25");
        l->setCountry("Germany");
        l->setHabitat("meadow");
        l->setHabitatClass(3);
        return l;
    }
    // Compares with tests/golden/locations/<name>; TESSIVAR_UPDATE_GOLDEN rewrites it.
    void expectGolden(const QByteArray &written, const QString &name)
    {
        const QString path = QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/locations/") + name;
        // The golden file is written first and then read back, so an update run compares equal by
        // construction.
        if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(written);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_EQ(written, file.readAll()) << qPrintable(name);
    }
    // What python3's xml.etree reads from a golden KML file: "name|coordinates" per
    // placemark, one line each; empty without python3.
    static QString etreePlacemarks(const QString &name)
    {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            return {};
        QProcess process;
        // The script asserts that the root is a KML 2.2 element, then prints "name|coordinates"
        // for each Placemark under Document. It adds "|description" only when that text is
        // non-empty. The file path arrives as sys.argv[1].
        process.start(python,
                      {"-c",
                       "import sys, xml.etree.ElementTree as ET\n"
                       "ns = {'k': 'http://www.opengis.net/kml/2.2'}\n"
                       "root = ET.parse(sys.argv[1]).getroot()\n"
                       "assert root.tag == '{http://www.opengis.net/kml/2.2}kml'\n"
                       "for p in root.iterfind('k:Document/k:Placemark', ns):\n"
                       "    d = p.find('k:description', ns)\n"
                       "    extra = '|' + d.text if d is not None and d.text else ''\n"
                       "    print(p.findtext('k:name', '', ns) + '|' +"
                       " p.findtext('k:Point/k:coordinates', '', ns) + extra)\n",
                       QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/locations/") + name});
        // A 20 s limit keeps a hung interpreter from blocking the test.
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

TEST_F(LocationExportTest, TableRowsAsTheFullListReadsThem)
{
    Location *p = pond();
    EXPECT_EQ(LocationExport::tableText({p}, TableFormat(), m_english),
              "Name;Lat;Lon;City;County;GeRegion;Country;Habitat;HabitatClass;Structure;Comment\n"
              "Pond;49.5;11.25;Millbrook;;;Germany;\"meadow\";3;;;\n");
    TableFormat tabs;
    tabs.columnSeparator = "\t";
    // Both separators are configurable; here tabs and CRLF replace the defaults.
    tabs.lineSeparator = "\r\n";
    EXPECT_TRUE(LocationExport::tableText({p}, tabs, m_english)
                    .startsWith("Name\tLat\tLon\tCity\tCounty\tGeRegion\tCountry\tHabitat\t"
                                "HabitatClass\tStructure\tComment\r\n"));
    // A decimal comma in a comma table is quoted; eleven decimals at most.
    p->setLatitude("49.123456789012345");
    TableFormat commas;
    commas.columnSeparator = ",";
    // With the German locale, coordinates use decimal commas, so in a comma table they are quoted.
    // 49.123456789012345 is written to eleven decimals as "49,12345678901".
    EXPECT_TRUE(LocationExport::tableText({p}, commas, m_german)
                    .contains("\nPond,\"49,12345678901\",\"11,25\",Millbrook,"));

    // A location without coordinates is in the table but not in the KML entries.
    Location *bare = insertLocation("Bare", "Nowhere", QString(), QString());
    // A header line plus one row gives two newlines.
    EXPECT_EQ(LocationExport::tableText({bare}, TableFormat(), m_english).count(u'\n'), 2);
    p->setLatitude("49.5");
    // KML coordinates are "longitude,latitude,0", so 49.5 / 11.25 becomes "11.25,49.5,0".
    const QVariantList entries = LocationExport::kmlEntries({p, bare});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("coordinates").toString(), "11.25,49.5,0");
}

TEST_F(LocationExportTest, ExportThenFullListImportGivesEqualFields)
{
    Location *tricky = pond();
    tricky->setRegion("North; \"upper\" part");
    tricky->setStructure("hedge, \"old\"");
    tricky->setComment("line one; with \"quotes\"\nline two, done");
    // Negative coordinates, a name holding a comma, and a comment of one lone quote test quoting
    // in every separator.
    insertLocation("Weir, old", "Millbrook", "-0.5", "-179.25")->setComment("\"");
    const QList<Location *> originals = all<Location>();
    // Each of the six separator and locale pairs exports, imports and compares every full-list
    // field. The copies are deleted after each pass, so `originals` stays the whole set in the
    // store.
    for (const QString &sep : {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t")}) {
        for (const QLocale &locale : {m_english, m_german}) {
            SCOPED_TRACE(qPrintable(sep + " " + locale.name()));
            TableFormat format;
            format.columnSeparator = sep;
            const QString text = LocationExport::tableText(originals, format, locale);
            auto rows = LocationImport::readList(text, LocationImport::Format::FullList, "csv",
                                                 locale, "export");
            ASSERT_TRUE(rows.ok());
            ASSERT_EQ(rows->rows.size(), originals.size());
            for (LocationImport::ImportRow &row : rows->rows)
                row.import = true;
            // Copies come back in the export's order, which is why copies[i] pairs with
            // originals[i].
            const QList<Location *> copies =
                LocationImport::insertRows(*m_context, rows->rows, locale);
            ASSERT_EQ(copies.size(), originals.size());
            for (qsizetype i = 0; i < copies.size(); ++i) {
                for (const QString &key : LocationImport::fullListKeys()) {
                    EXPECT_EQ(copies[i]->value(key).toString(),
                              originals[i]->value(key).toString())
                        << qPrintable(key);
                }
                m_context->deleteObject(copies[i]);
            }
        }
    }
}

TEST_F(LocationExportTest, GoldenTableAndKmlFiles)
{
    Location *p = pond();
    // A comment with a semicolon and a newline must be quoted so it stays in one table cell.
    p->setComment("R123;H456\nsecond line");
    // "&" and "<" in the name check XML escaping in the KML output.
    Location *weir = insertLocation("Weir & <Mill>", "Ash", "48.123456789", "9.5");
    Location *bare = insertLocation("Bare", "Nowhere", QString(), QString());
    const QList<Location *> locations = {p, weir, bare};
    TableFormat format;
    auto bytes = LocationExport::tableBytes(locations, format, m_english, "table.csv");
    ASSERT_TRUE(bytes.ok());
    expectGolden(*bytes, "locations-table.csv");

    QVariantList entries = LocationExport::kmlEntries(locations);
    // Hand-made entries test descriptions: one wraps a CDATA section in markup, and the other
    // holds a bare "<".
    entries << QVariantMap{{"name", "Described"},
                           {"coordinates", "1,2,0"},
                           {"description", "<div class=\"d\"><![CDATA[<b>bold</b> & more]]></div>"}}
            << QVariantMap{{"name", "Loose"}, {"coordinates", "3,4,0"},
                           {"description", "no <element"}};
    const QByteArray placemarks = EVKMLExporter::kmlData(entries);
    EXPECT_TRUE(placemarks.contains("<![CDATA[<b>bold</b> & more]]>"));
    expectGolden(placemarks, "locations-placemarks.kml");
    // An empty entry list still yields a complete document with an empty Document element.
    EXPECT_EQ(EVKMLExporter::kmlData({}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n    <Document/>\n</kml>\n");

    // Three sessions at two sites, one session without a site, one site without a position.
    QList<Session *> sessions;
    // Two sessions share the weir. The etree check below shows one placemark per site with a
    // position: the duplicate site, the site without coordinates and the null site add none.
    for (Location *site : {weir, p, weir, bare, static_cast<Location *>(nullptr)}) {
        Session *s = Session::insert(*m_context);
        s->setMyLocation(site);
        sessions << s;
    }
    expectGolden(SessionLocationsKml::kmlData(sessions), "session-locations.kml");

    // The parser unwraps CDATA and decodes entities, so descriptions come back as plain text.
    if (const QString read = etreePlacemarks("locations-placemarks.kml"); !read.isEmpty())
        EXPECT_EQ(read, "Pond|11.25,49.5,0\nWeir & <Mill>|9.5,48.123456789,0\n"
                        "Described|1,2,0|<b>bold</b> & more\nLoose|3,4,0|no <element\n");
    if (const QString read = etreePlacemarks("session-locations.kml"); !read.isEmpty())
        EXPECT_EQ(read, "Weir & <Mill>, Ash|9.500000,48.123455\n"
                        "Pond, Millbrook|11.250000,49.500000\n");
}

TEST_F(LocationExportTest, AFailedKmlWriteIsReportedAndLeavesTheOldFile)
{
    const QString target = writeFile("old.kml", "old");
    // Owner read and execute only, so no file can be created in the folder; permissions are
    // restored before the checks so the folder can be cleaned up.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const Status written = EVKMLExporter::createKMLWithData({}, target);
    const Status intoFolder = EVKMLExporter::createKMLWithData({}, m_dir.path());
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner);
    EXPECT_FALSE(intoFolder.ok());
    // Checks on `written` apply only when the write failed, since the write may still succeed
    // where folder permissions are not enforced. Writing to the folder path itself must always
    // fail.
    if (!written.ok())
        EXPECT_TRUE(written.errorMessage().contains(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (!written.ok())
        EXPECT_EQ(file.readAll(), "old");
}

TEST_F(LocationExportTest, SyncAppendsGridCoordinatesAsOneStep)
{
    Location *a = insertLocation("Pond", "Millbrook", "1", "2");
    a->setComment("old");
    Location *twin = insertLocation("Pond", "Millbrook", "1", "2");
    Location *other = insertLocation("Pond", "Ash", "1", "2");
    save();
    QUndoStack undo;
    m_context->setUndoStack(&undo);
    // The "Pond;Millbrook" row matches by name and city, so it hits `a` and `twin` but not `other`
    // in Ash; "Nobody" matches nothing.
    auto rows = LocationSync::readSyncTable(
        u"locationName;city;eastingGK;northingGK\nPond;Millbrook;123;456\nNobody;X;1;2\n",
        "sync.csv");
    ASSERT_TRUE(rows.ok());
    const QList<Location *> shown = {a, twin, other};
    // Returns the number of locations changed. The notation "R<easting>;H<northing>" goes on a new
    // line after an existing comment, or becomes the whole comment when it was empty.
    EXPECT_EQ(LocationSync::applySync(*m_context, shown, *rows, m_english), 2);
    EXPECT_EQ(a->comment(), "old\nR123;H456");
    EXPECT_EQ(twin->comment(), "R123;H456");
    EXPECT_TRUE(other->comment().isEmpty());
    // A second apply appends the same line again, and each apply is one undo step, so two undos
    // bring back "old".
    LocationSync::applySync(*m_context, shown, *rows, m_english);
    EXPECT_EQ(a->comment(), "old\nR123;H456\nR123;H456");
    EXPECT_EQ(undo.count(), 2);
    undo.undo();
    undo.undo();
    EXPECT_EQ(a->comment(), "old");
    m_context->setUndoStack(nullptr);

    // Grouping points go: 4.412 is 4412 where the point groups thousands.
    EXPECT_EQ(LocationSync::notation({{"eastingGK", "4.412"}, {"northingGK", "5.000.001"}},
                                     m_german),
              "R4412;H5000001");

    // A missing northingGK column fails the whole table, and the message names both the file and
    // the column.
    auto missing = LocationSync::readSyncTable(u"locationName,city,eastingGK\nA,B,1\n", "s.csv");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.errorMessage().contains("s.csv"));
    EXPECT_TRUE(missing.errorMessage().contains("northingGK"));
}

TEST_F(LocationExportTest, PastedTwiceIntoAnotherDatabaseGivesFour)
{
    Location *a = pond();
    a->setComment("kept");
    Location *b = insertLocation("Weir", "Ash", "48", "9");
    insertLocation("Not copied", "X", "1", "1");
    Session::insert(*m_context)->setMyLocation(a);
    save();
    // Only the two chosen locations go into the payload; the third stays behind.
    auto data = LocationPasteboard::payload(*m_context, {a->objectId(), b->objectId()});
    ASSERT_TRUE(data.ok());

    QTemporaryDir otherDir;
    auto store = ModelSchema::openStore(otherDir.filePath("other.tvr3sql"),
                                        Store::OpenMode::CreateOrOpen, m_env);
    ASSERT_TRUE(store.ok());
    ObjectContext other(store.value());
    QUndoStack undo;
    other.setUndoStack(&undo);
    // Each paste adds fresh copies, so two pastes of two locations give four. Comment and habitat
    // class carry over, but session links do not.
    for (int paste = 0; paste < 2; ++paste) {
        auto pasted = LocationPasteboard::paste(other, *data, "the clipboard");
        ASSERT_TRUE(pasted.ok()) << pasted.errorMessage().toStdString();
        ASSERT_EQ(pasted->size(), 2);
        EXPECT_EQ(pasted->at(0)->comment(), "kept");
        EXPECT_EQ(pasted->at(0)->habitatClass(), 3);
        EXPECT_EQ(pasted->at(1)->locationName(), "Weir");
        EXPECT_TRUE(pasted->at(0)->mySessions().isEmpty());
    }
    EXPECT_EQ(other.count(FetchRequest(Location::EntityName)).value(), 4);
    EXPECT_EQ(undo.count(), 2);
    // An unreadable payload fails with the source name in the message and adds nothing.
    auto bad = LocationPasteboard::paste(other, "not an archive", "the clipboard");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.errorMessage().contains("the clipboard"));
    EXPECT_EQ(other.count(FetchRequest(Location::EntityName)).value(), 4);
    other.setUndoStack(nullptr);
}

} // namespace
} // namespace tessivar::test
