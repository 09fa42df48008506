// Geolocation on the fixture survey: the preview writes a temporary file and no recording;
// the export writes exactly the recordings of its file, as one undo step, and only after
// the file exists; a cancelled panel, an unwritable file, bad GPS files and tracks that do
// not overlap the recordings in time change nothing and say why.
#include "locations/geodata/GeoLocateFlow.h"
#include "locations/geodata/GeoObject.h"
#include "locations/geodata/GeoRefRun.h"
#include "locations/geodata/GpxReader.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"

#include "support/FixtureSurveyTest.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Opens the fixture survey and keeps the twelve recordings of one night, sorted by time, so the
// indexes given to track() run in time order. The flow is built on the document and the scripted
// interface. Its opener records each path it is given and reports success. Preview files go to the
// test's home folder.
class GeoLocateFlowTest : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey());
        // The twelve recordings of one night, 1370 s apart.
        const FixtureSession *night = m_contents.sessionWithFilecode("AUE-01");
        ASSERT_TRUE(night);
        m_document->selection()->setSelectedRecordings(night->recordings);
        m_recordings = m_document->selectedRecordingRecords();
        ASSERT_EQ(m_recordings.size(), 12);
        // Sorting by recording time makes index i the i-th recording of the night, whatever order
        // the selection returns.
        std::sort(m_recordings.begin(), m_recordings.end(), [](Recording *a, Recording *b) {
            return a->recordingTime() < b->recordingTime();
        });
        m_flow = std::make_unique<GeoLocateFlow>(*m_document, m_ui, [this](const QString &p) {
            m_opened << p;
            return true;
        });
        m_flow->setTemporaryFolder(m_home.path());
    }
    // The flow was built on the document, so it is released first. Releasing the flow also removes
    // the previews it still owns.
    void TearDown() override
    {
        m_flow.reset();
        m_document.reset();
    }

    // A point a minute from half a minute before recording `from` to half a minute after
    // recording `to`.
    GeoLocateFlow::Choices track(int from, int to, qint64 shiftSeconds = 0)
    {
        // Worked: for track(2, 8) the recordings lie 6 × 1370 = 8220 s apart. Points start 30 s
        // before recording 2 and run while t ≤ end + 60, which is start + 8340 s. That gives 140
        // points, the last a little past recording 8.
        const qint64 start = m_recordings.at(from)->recordingTime().toSecsSinceEpoch() - 30;
        const qint64 end = m_recordings.at(to)->recordingTime().toSecsSinceEpoch() + 30;
        GeoLocateFlow::Choices choices;
        for (qint64 t = start, i = 0; t <= end + 60; t += 60, ++i) {
            auto point = std::make_unique<GeoObject>(GeoObject::Kind::Point);
            // shiftSeconds moves only the point times, not the recordings, to imitate a receiver
            // clock that differs from the recorder's.
            point->timeMs = (t + shiftSeconds) * 1000;
            // Each point lies a step further on, so recordings placed at different times get
            // different coordinates.
            point->latitude = 49.0 + 1e-4 * double(i);
            point->longitude = 11.0 + 2e-4 * double(i);
            choices.points.push_back(point.get());
            m_points.push_back(std::move(point));
        }
        choices.options.name = QStringLiteral("Meadow");
        return choices;
    }
    // Coordinates as "latitude/longitude" text in time order, so any change to any recording shows
    // up in a list comparison.
    QStringList coordinates() const
    {
        QStringList values;
        for (const Recording *r : m_recordings)
            values << r->latitude() + QLatin1Char('/') + r->longitude();
        return values;
    }
    // The file names (without extension) of the recordings a transect file places.
    static QStringList placedFiles(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(unreadable)")};
        QXmlStreamReader xml(&file);
        QStringList files;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"description")
                continue;
            const QString text = xml.readElementText();
            if (text.startsWith(QStringLiteral("File ")))
                files << text.mid(5).section(QLatin1Char('\n'), 0, 0);
        }
        return files;
    }
    // Checks that no coordinate moved, that no change is left unsaved and that no undo step was
    // added.
    void expectUnchanged(const QStringList &before, int undoCount)
    {
        EXPECT_EQ(coordinates(), before);
        EXPECT_FALSE(m_document->managedObjectContext()->hasChanges());
        EXPECT_EQ(m_document->undoManager()->count(), undoCount);
    }

    ScriptedUserInterface m_ui;
    QList<Recording *> m_recordings;
    std::vector<std::unique_ptr<GeoObject>> m_points;
    std::unique_ptr<GeoLocateFlow> m_flow;
    QStringList m_opened;
};

TEST_F(GeoLocateFlowTest, PreviewWritesATemporaryFileAndNoRecording)
{
    const QStringList before = coordinates();
    const int undoCount = m_document->undoManager()->count();
    // Recordings 2 to 8 inclusive: 7 lie within the track.
    GeoLocateFlow::Choices choices = track(2, 8);
    const auto preview = m_flow->preview(choices);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->entries.size(), 7);
    EXPECT_TRUE(QFileInfo(preview->path).fileName().startsWith("geopluginpreview."));
    EXPECT_EQ(QFileInfo(preview->path).suffix(), "kml");
    EXPECT_EQ(placedFiles(preview->path).size(), 7);
    expectUnchanged(before, undoCount);

    // A preview handed to another program stays when the window goes; the other does not.
    choices.openAfterWriting = true;
    const auto opened = m_flow->preview(choices);
    ASSERT_TRUE(opened);
    EXPECT_EQ(m_opened, QStringList{opened->path});
    m_flow.reset();
    EXPECT_FALSE(QFile::exists(preview->path));
    EXPECT_TRUE(QFile::exists(opened->path));
    expectUnchanged(before, undoCount);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(GeoLocateFlowTest, ExportWritesExactlyTheRecordingsOfItsFileAsOneUndoStep)
{
    const QStringList before = coordinates();
    const int undoCount = m_document->undoManager()->count();
    // The recorder's clock ran an hour behind the receiver's.
    const GeoLocateFlow::Choices choices = [&] {
        // Points are stamped an hour later than the recordings, and offsetText "3600" must bring
        // them back into line. Recordings 3 to 6 give 4 placements.
        GeoLocateFlow::Choices c = track(3, 6, 3600);
        c.offsetText = QStringLiteral("3600");
        return c;
    }();
    m_ui.queueSavePath(m_home.file("transect"));
    GeoRefWriter *writer = m_flow->exportKml(choices);
    ASSERT_TRUE(writer);
    ASSERT_EQ(m_ui.saveRequests().size(), 1);
    EXPECT_EQ(m_ui.saveRequests().first().title, "Export KML file");
    // Stays -1 until the writer's finished signal gives the count written.
    qsizetype written = -1;
    QObject::connect(writer, &GeoRefWriter::finished, [&](qsizetype n) { written = n; });
    ASSERT_TRUE(waitUntil([&] { return written >= 0; }));
    EXPECT_EQ(written, 4);

    const QString path = m_home.file("transect.kml");
    const QStringList placed = placedFiles(path);
    QStringList changed;
    const QStringList after = coordinates();
    // The compared lists are in time order, so the file must name the same recordings, in the same
    // order, as those whose coordinates changed.
    for (qsizetype i = 0; i < m_recordings.size(); ++i)
        if (after.at(i) != before.at(i))
            changed << QFileInfo(m_recordings.at(i)->filename()).completeBaseName();
    EXPECT_EQ(changed, placed);
    EXPECT_EQ(placed.size(), 4);
    // Each stored coordinate is the text form of the entry the flow computed for that recording.
    for (const GeoRefEntry &entry : m_flow->geoRefRecs()) {
        auto *recording = dynamic_cast<Recording *>(
            m_document->managedObjectContext()->registeredObject(entry.recording));
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->latitude(), GeoRefRun::degreesText(entry.latitude));
        EXPECT_EQ(recording->longitude(), GeoRefRun::degreesText(entry.longitude));
    }

    // Exactly one added step, and undoing it restores all four recordings at once.
    QUndoStack *undo = m_document->undoManager();
    ASSERT_EQ(undo->count(), undoCount + 1);
    EXPECT_EQ(undo->undoText(), "Geo-reference Recordings");
    undo->undo();
    EXPECT_EQ(coordinates(), before);
    undo->redo();
    EXPECT_EQ(coordinates(), after);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(GeoLocateFlowTest, ExportThatCannotFinishChangesNothing)
{
    const QStringList before = coordinates();
    const int undoCount = m_document->undoManager()->count();
    struct Case {
        const char *name;
        QString savePath;        // empty: the panel is cancelled
        const char *alertTitle;  // empty: none
        QString alertNames;      // in the alert's text
    };
    // The folder "gone" does not exist, so the file there cannot be written.
    const Case cases[] = {
        {"cancelled save panel", {}, "", {}},
        {"unwritable file", m_home.file("gone/transect.kml"), "Export error",
         m_home.file("gone/transect.kml")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        if (!c.savePath.isEmpty())
            m_ui.queueSavePath(c.savePath);
        // The track covers the whole night, so a successful export would move all twelve
        // recordings.
        EXPECT_EQ(m_flow->exportKml(track(0, 11)), nullptr);
        EXPECT_EQ(m_ui.saveRequests().size(), 1);
        EXPECT_EQ(m_ui.alertTitles().join(';'), QString::fromLatin1(c.alertTitle));
        if (!c.alertNames.isEmpty())
            EXPECT_TRUE(m_ui.alertTexts().join(';').contains(c.alertNames))
                << qPrintable(m_ui.alertTexts().join(';'));
        // Lets any queued work run before checking that nothing changed.
        QCoreApplication::processEvents();
        expectUnchanged(before, undoCount);
    }
    // A failed export must not create the missing folder.
    EXPECT_FALSE(QFile::exists(m_home.file("gone")));
}

// Each GPS file is read as the window reads it, then exported with whatever usable points
// it gave: the read error names the file, nothing overlaps the night in time, and no
// recording changes.
TEST_F(GeoLocateFlowTest, BadGpsFilesAreReportedByNameAndChangeNothing)
{
    const QStringList before = coordinates();
    const int undoCount = m_document->undoManager()->count();
    // Over the cap without filling the disk: a sparse file.
    const QString huge = m_home.file("huge.gpx");
    {
        // Resizing without writing makes the file one byte over the reader's limit.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(GpxReader::MaxFileBytes + 1));
    }
    const auto fixture = [](const char *name) {
        return fixturePath(QStringLiteral("locations/") + QString::fromLatin1(name));
    };
    const QString parsing = QStringLiteral("Parsing Error!");
    const QString noOverlap = QStringLiteral("No time overlap");
    // Every file that fails to read raises a parsing alert, then the no-overlap alert from the
    // export. The last file reads without error yet gives no point within the night.
    const struct {
        QString path;
        QStringList alerts;
    } cases[] = {
        {fixture("not-xml.gpx"), {parsing, noOverlap}},
        {fixture("empty.gpx"), {parsing, noOverlap}},
        // Its two finished points stay, but they lie in another year.
        {fixture("truncated.gpx"), {parsing, noOverlap}},
        {fixture("doctype.gpx"), {parsing, noOverlap}},
        {huge, {parsing, noOverlap}},
        {fixture("missing.gpx"), {parsing, noOverlap}},
        {fixture("waypoints.gpx"), {noOverlap}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        m_ui.clear();
        // Reads the file as the window does: report the error, then export whatever usable points
        // remain.
        GpxReadResult read = GpxReader::readFile(c.path);
        if (read.error)
            m_flow->reportReadError(*read.error);
        GeoLocateFlow::Choices choices;
        choices.points = GeoObject::usablePoints(read.contents.gpsPoints);
        // A save path is queued, but the save requests must stay empty: the flow stops before
        // asking for a file when no time overlaps.
        m_ui.queueSavePath(m_home.file("never.kml"));
        EXPECT_EQ(m_flow->exportKml(choices), nullptr);
        EXPECT_EQ(m_ui.alertTitles(), c.alerts);
        if (read.error) {
            // The read-error alert offers only OK and names the file it failed on.
            EXPECT_EQ(m_ui.alerts().first().buttons, QStringList{"OK"});
            EXPECT_TRUE(m_ui.alerts().first().text.contains(c.path))
                << qPrintable(m_ui.alerts().first().text);
        }
        EXPECT_TRUE(m_ui.saveRequests().isEmpty());
        QCoreApplication::processEvents();
        expectUnchanged(before, undoCount);
    }
    // The queued save path was never used, so no file was written there.
    EXPECT_FALSE(QFile::exists(m_home.file("never.kml")));
}

} // namespace
} // namespace tessivar::test
