// Positions of recordings: copied from the session's location, map markers only where both
// coordinates are off zero, the enabling of map and KML west of Greenwich and south of the
// equator, and the KML file of both description styles against golden files.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/RecordingCoordinates.h"

#include <QBuffer>
#include <QVariantMap>

namespace tessivar::test {
namespace {

// Recording times and KML output are rendered in this zone.
const QTimeZone Berlin("Europe/Berlin");

// Reads a golden file from the source tree. A missing file yields a placeholder text, so an empty
// output cannot match a golden file that is not there.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/operations/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing golden)");
}

class RecordingCoordinatesTest : public OperationsFixture {
protected:
    // Adds a recording with the given coordinate texts to session S1, which is created on first
    // use so that every recording in a test shares it. The time is 12 Aug 2016 21:34:55 Berlin,
    // which is summer time.
    Recording *placed(const QString &name, const QString &lat, const QString &lon)
    {
        if (!m_session)
            m_session = addSession(QStringLiteral("S1"));
        Recording *r = addRecording(m_session, name,
                                    QDateTime(QDate(2016, 8, 12), QTime(21, 34, 55), Berlin));
        r->setLatitude(lat);
        r->setLongitude(lon);
        return r;
    }
    Session *m_session = nullptr;
};

TEST_F(RecordingCoordinatesTest, CoordinatesComeFromTheSessionsLocation)
{
    // The location lies south and west, with negative texts for both coordinates.
    Location *location = addLocation(QStringLiteral("Weiher"));
    location->setLatitude(QStringLiteral("-33.865"));
    location->setLongitude(QStringLiteral("-70.25"));
    Session *located = addSession(QStringLiteral("S1"));
    located->setMyLocation(location);
    // S2 has no location, and its recording starts with coordinates 1 and 2.
    Session *nowhere = addSession(QStringLiteral("S2"));
    Recording *a = addRecording(located, QStringLiteral("a.raw"));
    Recording *b = addRecording(nowhere, QStringLiteral("b.raw"));
    b->setLatitude(QStringLiteral("1"));
    b->setLongitude(QStringLiteral("2"));
    save();
    m_document->selection()->setSelectedRecordings({a->objectId(), b->objectId()});
    // Works on the selected recordings. a gets its session location's texts unchanged, while b,
    // whose session has no location, has both coordinates cleared to null rather than kept.
    RecordingCoordinates::setCoordinatesFromLocation(*m_document);
    EXPECT_EQ(a->latitude(), QStringLiteral("-33.865"));
    EXPECT_EQ(a->longitude(), QStringLiteral("-70.25"));
    EXPECT_TRUE(b->latitude().isNull());
    EXPECT_TRUE(b->longitude().isNull());
}

TEST_F(RecordingCoordinatesTest, MarkersNeedBothCoordinatesOffZero)
{
    // a has latitude 0, c has neither coordinate and d has longitude 0. So only b and e give
    // markers, in the order given, with their texts read as doubles and negative values kept.
    const QVariantList markers = RecordingCoordinates::mapMarkers({
        placed("a", "0", "12.5"),
        placed("b", "49.5", "-11.25"),
        placed("c", "", ""),
        placed("d", "-33.5", "0"),
        placed("e", "-33.5", "-70.25"),
    });
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0].toMap(), (QVariantMap{{"lat", 49.5}, {"lon", -11.25}}));
    EXPECT_EQ(markers[1].toMap(), (QVariantMap{{"lat", -33.5}, {"lon", -70.25}}));
}

// Plain decimals take a short cut; every text must still read as QString::toDouble reads it
// (0 where that fails), to the last bit.
TEST_F(RecordingCoordinatesTest, CoordinateTextsReadAsNumbersDo)
{
    // The texts mix plain decimals, padding, signs, a negative zero, more digits than a double
    // holds, exponent form, and malformed or non-ASCII texts.
    const QStringList texts = {
        "49.123456789", " -11.25 ", "00012.5000", "-0.0", "179.99999999999999999",
        "0.000000000000000000000000001", "9007199254740993",
        "1234567890123456789012345678901234567890123",
        "2.5e3", "+7.5", ".5", "5.", "-", "1.2.3", "12,5", "49°", "٣.٥", "abc"};
    for (const QString &text : texts) {
        SCOPED_TRACE(qPrintable(text));
        bool ok = false;
        double expected = text.trimmed().toDouble(&ok);
        if (!ok)
            expected = 0;
        const QVariantList markers =
            RecordingCoordinates::mapMarkers({placed("r", text, "1"), placed("s", "1", text)});
        // Zero, failed reads and "-0.0" (which compares equal to 0) must give no marker at all.
        if (expected == 0) {
            EXPECT_TRUE(markers.isEmpty());
            continue;
        }
        ASSERT_EQ(markers.size(), 2);
        // EXPECT_EQ compares the doubles exactly, so any rounding difference in the short cut
        // fails here.
        EXPECT_EQ(markers[0].toMap().value("lat").toDouble(), expected);
        EXPECT_EQ(markers[1].toMap().value("lon").toDouble(), expected);
    }
}

TEST_F(RecordingCoordinatesTest, MapAndKmlAreEnabledByAbsoluteValues)
{
    struct Case {
        const char *name;
        QList<std::pair<const char *, const char *>> positions;
        bool enabled;
    } cases[] = {
        {"west of Greenwich", {{"49.5", "-11.25"}}, true},
        {"south and west", {{"-33.5", "-70.25"}}, true},
        {"one west, one at zero", {{"0", "0"}, {"51.0", "-0.5"}}, true},
        {"latitude only", {{"49.5", "0"}, {"-10", ""}}, false},
        {"longitude only", {{"0", "-11.25"}}, false},
        {"no positions", {{"", ""}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Recording *> recordings;
        // Each case builds fresh recordings in the shared session, and only these are passed in.
        for (const auto &[lat, lon] : c.positions)
            recordings << placed(QStringLiteral("r"), lat, lon);
        // The selection count is set to the number of recordings, so only the coordinate extent
        // decides the outcome.
        DocumentActions::State state;
        state.selectedRecordings = int(recordings.size());
        // coordinateExtent fills the state from the recordings' coordinates. The cases expect both
        // actions to be enabled once a nonzero latitude and a nonzero longitude are present,
        // negative ones included, and disabled when either is missing.
        DocumentActions::coordinateExtent(recordings, state);
        // The map and KML actions are expected to agree in every case.
        for (const char *action : {"showRecordingsInMap", "createKLMForRecordings"})
            EXPECT_EQ(DocumentActions::standard().isEnabled(action, state), c.enabled) << action;
    }
}

class KmlTest : public RecordingCoordinatesTest {
protected:
    void SetUp() override
    {
        RecordingCoordinatesTest::SetUp();
        // Two taxa whose abbreviations make up the species names in the KML.
        Taxon *pip = Taxon::insert(context());
        pip->setAbbrev(QStringLiteral("Ppip"));
        Taxon *noc = Taxon::insert(context());
        noc->setAbbrev(QStringLiteral("Nnoc"));
        // Identified, west of Greenwich, in summer time.
        Recording *identified = placed("R0001.raw", "49.123456789", "-11.25");
        identified->setLength(1.234f);
        // Both species get probability 0.5, and orderBy puts Ppip before Nnoc, which fixes their
        // order in the names.
        for (Taxon *taxon : {pip, noc}) {
            Species *s = Species::insert(context());
            s->setMyTaxon(taxon);
            s->setProb(0.5f);
            s->setOrderBy(taxon == pip ? 0 : 1);
            s->setMyRecording(identified);
        }
        // The count of 1 and the cache text are set directly, apart from the two species rows.
        identified->setSpeciesCount(1);
        identified->setSpeciesCache(QStringLiteral("Ppip 50%"));
        // Never identified: no count, no cache.
        Recording *fresh = placed("R0002.raw", "-33.5", "-70.25");
        fresh->setLength(0.5f);
        // Identified without result: count 0, an empty cache.
        Recording *empty = placed("R0003 <&>.raw", "49.5", "11");
        empty->setSpeciesCount(0);
        empty->setSpeciesCache(QStringLiteral(""));
        // No position, no time, no length.
        Recording *bare = placed("R0004.raw", "", "");
        // With an invalid time, this recording's placemark is written with no time, position or
        // length.
        bare->setRecordingTime({});
        m_recordings = {identified, fresh, empty, bare};
    }
    QList<Recording *> m_recordings;
};

TEST_F(KmlTest, BothStylesMatchTheirGoldenFiles)
{
    struct Case {
        RecordingCoordinates::KmlStyle style;
        const char *golden;
    } cases[] = {
        {RecordingCoordinates::KmlStyle::Styled, "recordings-styled.kml"},
        {RecordingCoordinates::KmlStyle::Unstyled, "recordings-unstyled.kml"},
    };
    // Unsaved, the species are read recording by recording; saved, from the stored rows.
    for (const bool saved : {false, true}) {
    // The second pass saves first, so the same golden file must come out whether the species come
    // from the objects or from the stored rows.
    if (saved)
        save();
    for (const Case &c : cases) {
        SCOPED_TRACE(saved ? "saved" : "unsaved");
        const QString path = m_home.file(QString::fromLatin1(c.golden));
        // saveKml writes into the temporary home, and the file is then read back.
        ASSERT_TRUE(RecordingCoordinates::saveKml(path, m_recordings, c.style, Berlin).ok());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // With TESSIVAR_UPDATE_GOLDEN set, the output overwrites the golden file in the source
        // tree, so the comparison below then passes by construction.
        if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
            QFile out(QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/operations/")
                      + QString::fromLatin1(c.golden));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(written);
        }
        EXPECT_EQ(written, golden(QString::fromLatin1(c.golden))) << c.golden;
    }
    }
}

// Saved, the names come from rows read by recording key; they must still land on each
// placemark whatever the order of the list, a recording listed twice included.
TEST_F(KmlTest, UnstyledNamesFollowTheListedOrder)
{
    // Mdau is attached to fresh only here, so fresh's placemark is named after it.
    Taxon *dau = Taxon::insert(context());
    dau->setAbbrev(QStringLiteral("Mdau"));
    Recording *fresh = m_recordings.at(1);
    Species *s = Species::insert(context());
    s->setMyTaxon(dau);
    s->setMyRecording(fresh);
    fresh->setSpeciesCount(1);
    // The list starts with bare, repeats fresh and identified, and differs from SetUp's order.
    const QList<Recording *> listed = {m_recordings.at(3), fresh, m_recordings.at(0),
                                       m_recordings.at(2), fresh, m_recordings.at(0)};
    // Each call writes the unstyled KML into a fresh in-memory buffer.
    const auto written = [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        RecordingCoordinates::writeKml(buffer, listed,
                                       RecordingCoordinates::KmlStyle::Unstyled, Berlin);
        return buffer.data();
    };
    // Unsaved, each recording's own species set is read.
    const QByteArray unsaved = written();
    QStringList names;
    // Collects the text of every name element; 6 is the length of "<name>".
    for (qsizetype at = unsaved.indexOf("<name>"); at >= 0;
         at = unsaved.indexOf("<name>", at + 1)) {
        const qsizetype end = unsaved.indexOf("</name>", at);
        names << QString::fromUtf8(unsaved.mid(at + 6, end - at - 6));
    }
    // The first name belongs to the document. Then bare gives "No species", fresh "Mdau ",
    // identified "Ppip Nnoc " (each abbreviation followed by a space, in orderBy order) and empty,
    // with count 0, an empty name. The repeats come out the same again.
    EXPECT_EQ(names, (QStringList{"Export from Tessivar", "No species", "Mdau ",
                                  "Ppip Nnoc ", "", "Mdau ", "Ppip Nnoc "}));
    // Once saved, the species rows are read by recording key, and the output must still be
    // byte-identical.
    save();
    EXPECT_EQ(written(), unsaved);
}

TEST_F(KmlTest, AnUnwritableTargetLeavesNothingBehind)
{
    const QString locked = m_home.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    writeFile(locked + QStringLiteral("/out.kml"), "old contents");
    writeFile(m_home.file(QStringLiteral("plain")), "a file, not a folder");
    // Makes the folder read and execute only, then tries to create a file in it. If the open
    // succeeds, as under rights that ignore permissions, the read-only case is skipped.
    const bool permissionsApply = [&] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(locked + QStringLiteral("/probe"));
        const bool refused = !probe.open(QIODevice::WriteOnly);
        // Removes the probe in case it was created.
        probe.remove();
        return refused;
    }();
    // Three targets that cannot be written: a file inside the read-only folder, a file beneath a
    // plain file, and the locked folder itself.
    struct Case {
        const char *name;
        QString path;
        bool runs;
    } cases[] = {
        {"read-only folder", locked + QStringLiteral("/out.kml"), permissionsApply},
        {"folder is a file", m_home.file(QStringLiteral("plain/out.kml")), true},
        {"target is a folder", locked, true},
    };
    for (const Case &c : cases) {
        if (!c.runs)
            continue; // rights that ignore permissions
        SCOPED_TRACE(c.name);
        const Status saved = RecordingCoordinates::saveKml(
            c.path, m_recordings, RecordingCoordinates::KmlStyle::Styled, Berlin);
        ASSERT_FALSE(saved.ok());
        // Each failure must name the path it could not write.
        EXPECT_TRUE(saved.errorMessage().contains(c.path)) << qPrintable(saved.errorMessage());
    }
    // Write rights are restored so the folder can be read and cleaned up.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    // The existing out.kml keeps its old contents and is the only entry, hidden and system files
    // included, so no temporary or partial file was left behind.
    QFile old(locked + QStringLiteral("/out.kml"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"out.kml"});
}

} // namespace
} // namespace tessivar::test
