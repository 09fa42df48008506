// The recording tools in a document window: their menu items and the map rule, the four
// sheets driven as a user would, the KML save panel with its style accessory and its
// "Export error", and the markers handed to the map. Screenshots of the sheets are written
// to docs/screenshots/ when TESSIVAR_SCREENSHOTS is set.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/BatchSpecies.h"
#include "operations/ui/EVBatchSpeciesReplace.h"
#include "operations/ui/EVRecordingTimeAdjust.h"
#include "operations/ui/EVSessionTimeAdjust.h"
#include "operations/ui/EVTimeStampFilename.h"
#include "operations/ui/RecordingOperations.h"
#include "operations/ui/SessionOperations.h"
#include "store/ObjectContext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>

namespace tessivar::test {
namespace {

// Saves a picture of `widget` as docs/screenshots/<name>.png when asked to.
void screenshot(QWidget *widget, const char *name)
{
    // Without the environment variable nothing is drawn or written.
    if (!qEnvironmentVariableIsSet("TESSIVAR_SCREENSHOTS"))
        return;
    // The sheet is sized and pending events are processed before grabbing, so the picture shows
    // the final layout.
    widget->adjustSize();
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(TESSIVAR_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
}

// Answers save panels like ScriptedUserInterface, choosing the unstyled description in the
// KML accessory while the panel is "open".
class AccessoryChoosingUi : public ScriptedUserInterface {
public:
    QString savePanel(const PanelRequest &request) override
    {
        // sawAccessory records whether the KML accessory was passed at all. Index 1 is set before
        // the panel returns, so the export must read the style after the panel closes.
        auto *accessory = qobject_cast<KmlStyleAccessory *>(request.accessory);
        sawAccessory = accessory != nullptr;
        if (accessory)
            accessory->styleChoice()->setCurrentIndex(1);
        return ScriptedUserInterface::savePanel(request);
    }
    bool sawAccessory = false;
};

class RecordingOperationsWindowTest : public MainWindowFixture {
protected:
    // Subclasses set m_withMap before calling this. The map callback is installed only then, and
    // the operations are attached once the base SetUp has built the window.
    void SetUp() override
    {
        OperationsServices services;
        services.ui = &m_ui;
        if (m_withMap)
            m_neighbours.showMapMarkers = [this](EVDocument &, const QVariantList &markers) {
                m_markers << markers;
            };
        installRecordingOperations(m_neighbours, services);
        MainWindowFixture::SetUp();
        attachRecordingOperations(*m_window, m_neighbours);
        selectFirstSessionsRecordings();
    }

    // The session is selected first, then the wait covers the recordings that load after it. The
    // last wait runs until the document itself sees both selected, and only then are the records
    // read.
    void selectFirstSessionsRecordings()
    {
        DocumentWindowSide *side = m_document->windowSide();
        ASSERT_TRUE(waitUntil([side] { return !side->shownSessionIds().isEmpty(); }));
        side->selectSessions({side->shownSessionIds().first()});
        ASSERT_TRUE(waitUntil([side] { return !side->shownRecordingIds().isEmpty(); }));
        const QList<ObjectId> shown = side->shownRecordingIds();
        // mid(0, 2) takes at most the first two shown recordings; the wait below requires exactly
        // two.
        side->selectRecordings(shown.mid(0, 2));
        ASSERT_TRUE(waitUntil([this] { return m_document->selectedRecordings().size() == 2; }));
        m_selected = m_document->selectedRecordingRecords();
    }

    // Coordinates are stored as strings. updateActions is called so the map and KML actions are
    // re-evaluated against the new values.
    void placeSelected(const QString &lat, const QString &lon)
    {
        for (Recording *r : m_selected) {
            r->setLatitude(lat);
            r->setLongitude(lon);
        }
        m_window->updateActions();
    }

    QAction *action(const char *name) const
    {
        return m_window->documentAction(QString::fromLatin1(name));
    }

    bool m_withMap = true;
    QList<QVariantList> m_markers;
    QList<Recording *> m_selected;
};

TEST_F(RecordingOperationsWindowTest, MenusHoldTheToolsAndTheMapTakesTheMarkers)
{
    for (const char *name :
         {"adjustRecordingTimeFromLogfile", "adjustRecordingTimeFromFilename",
          "adjustRecordingTime", "resetRecordingsDuration", "batchReplaceSpecies",
          "setCoordinatesFromLocation", "showRecordingsInMap", "createKLMForRecordings"}) {
        ASSERT_TRUE(action(name)) << name;
        EXPECT_TRUE(m_window->recordingMenu()->actions().contains(action(name))) << name;
    }
    EXPECT_TRUE(m_window->sessionMenu()->actions().contains(action("adjustSessionTime")));

    placeSelected(QStringLiteral("-33.5"), QStringLiteral("-70.25"));
    EXPECT_TRUE(action("showRecordingsInMap")->isEnabled());
    EXPECT_TRUE(action("createKLMForRecordings")->isEnabled());
    // A longitude of "0" drops that recording from the markers, so only the other one reaches the
    // map with lon -70.25.
    m_selected.first()->setLongitude(QStringLiteral("0"));
    action("showRecordingsInMap")->trigger();
    ASSERT_EQ(m_markers.size(), 1);
    ASSERT_EQ(m_markers.first().size(), 1);
    EXPECT_EQ(m_markers.first().first().toMap().value("lon").toDouble(), -70.25);

    // A latitude of "0" on every selected recording disables both the map and KML actions.
    placeSelected(QStringLiteral("0"), QStringLiteral("-70.25"));
    EXPECT_FALSE(action("showRecordingsInMap")->isEnabled());
    EXPECT_FALSE(action("createKLMForRecordings")->isEnabled());
}

class RecordingOperationsWithoutMapTest : public RecordingOperationsWindowTest {
protected:
    void SetUp() override
    {
        m_withMap = false;
        RecordingOperationsWindowTest::SetUp();
    }
};

// Even with valid coordinates the map action needs an installed map callback, while the KML export
// does not.
TEST_F(RecordingOperationsWithoutMapTest, TheMapStaysDisabledWhileNoMapIsInstalled)
{
    placeSelected(QStringLiteral("49.5"), QStringLiteral("-11.25"));
    EXPECT_FALSE(action("showRecordingsInMap")->isEnabled());
    EXPECT_TRUE(action("createKLMForRecordings")->isEnabled());
}

TEST_F(RecordingOperationsWindowTest, KmlGoesThroughTheSavePanelWithItsStyleAccessory)
{
    placeSelected(QStringLiteral("49.5"), QStringLiteral("-11.25"));
    const QString path = m_home.file(QStringLiteral("out"));
    AccessoryChoosingUi chooser;
    chooser.queueSavePath(path);
    // The chosen path comes back with ".kml" appended, and that is the file written.
    EXPECT_EQ(RecordingOperations::createKLMForRecordings(*m_document, chooser, m_window.get()),
              path + QStringLiteral(".kml"));
    EXPECT_TRUE(chooser.sawAccessory);
    QFile file(path + QStringLiteral(".kml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kml = file.readAll();
    // One placemark per selected recording. The missing "<description>File " shows that the
    // accessory's choice of index 1 reached the writer.
    EXPECT_EQ(kml.count("<Placemark>"), 2);
    EXPECT_EQ(kml.count("<description>File "), 0); // the unstyled description

    // A folder where the file should go: nothing written, the error told.
    int beeps = 0;
    // A directory already sits at the target name, so writing fails. The function then returns an
    // empty string, calls the beep callback once and shows the "Export error" alert.
    m_ui.queueSavePath(m_home.path() + QStringLiteral("/folder.kml"));
    QDir().mkpath(m_home.path() + QStringLiteral("/folder.kml"));
    EXPECT_TRUE(RecordingOperations::createKLMForRecordings(*m_document, m_ui, m_window.get(),
                                                            [&beeps] { ++beeps; })
                    .isEmpty());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(m_ui.alertTitles().join("|").toStdString(), "Export error");
    EXPECT_EQ(m_ui.alertTexts().join("|").toStdString(),
              "Couldn't write KML file to the selected destination.");

    // Cancelled: nothing at all.
    m_ui.clear();
    EXPECT_TRUE(RecordingOperations::createKLMForRecordings(*m_document, m_ui, m_window.get())
                    .isEmpty());
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(RecordingOperationsWindowTest, TheShiftSheetsReadTheirFieldsAsWholeNumbers)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime at(QDate(2016, 8, 12), QTime(21, 0), zone);
    for (Recording *r : m_selected)
        r->setRecordingTime(at);
    auto *sheet = new EVRecordingTimeAdjust(m_document.get(), m_window.get());
    sheet->open();
    const QList<std::pair<const char *, const char *>> fields = {
        {"dayOffset", "1"}, {"hourOffset", "-2"}, {"minuteOffset", "abc"}, {"secondOffset", "+5"}};
    for (const auto &[name, text] : fields)
        sheet->findChild<QLineEdit *>(name)->setText(text);
    screenshot(sheet, "recording-time-adjust");
    // offset() reads the fields before OK is pressed, so the parse can be checked on its own.
    const DateOffset offset = sheet->offset();
    EXPECT_EQ(offset.days, 1);
    EXPECT_EQ(offset.hours, -2);
    EXPECT_EQ(offset.minutes, 0);
    EXPECT_EQ(offset.seconds, 5);
    sheet->findChild<QPushButton *>("okButton")->click();
    for (const Recording *r : m_selected)
        EXPECT_EQ(r->recordingTime(), at.addDays(1).addSecs(-2 * 3600 + 5));
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Adjust recording time"));

    Session *session = m_document->selection()->selectedSessionRecords().first();
    const QDateTime start = session->starttime();
    const QDateTime stop = session->stoptime();
    auto *shift = new EVSessionTimeAdjust(m_document.get(), m_window.get());
    shift->open();
    shift->findChild<QLineEdit *>("hourOffset")->setText("3");
    // With the stop-time box ticked and 3 hours entered, the test expects the start time unchanged
    // and only the stop time shifted by 3 * 3600 seconds.
    shift->findChild<QCheckBox *>("adjustStopTime")->setChecked(true);
    screenshot(shift, "session-time-adjust");
    shift->findChild<QPushButton *>("okButton")->click();
    EXPECT_EQ(session->starttime(), start);
    EXPECT_EQ(session->stoptime(), stop.addSecs(3 * 3600));
}

TEST_F(RecordingOperationsWindowTest, TheFileNameSheetTestsAndSetsTimes)
{
    m_selected.first()->setFilename(QStringLiteral("REC_20160812_213455.raw"));
    // "REC_x.raw" cannot match the pattern, so this recording keeps its time and the count below
    // is 1.
    m_selected.last()->setFilename(QStringLiteral("REC_x.raw"));
    const QDateTime kept = m_selected.last()->recordingTime();
    auto *sheet = new EVTimeStampFilename(m_document.get(), &m_ui, m_window.get());
    sheet->open();
    // The example shown is the first selected recording's file name.
    EXPECT_EQ(sheet->exampleFilename()->text(), QStringLiteral("REC_20160812_213455.raw"));
    sheet->filenamePattern()->setText(QStringLiteral("XXXXyyyyMMdd_HHmmssXXXX"));
    screenshot(sheet, "timestamp-filename");
    sheet->findChild<QPushButton *>("testButton")->click();
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Timestamp pattern example")});
    EXPECT_EQ(m_ui.alertTexts(),
              QStringList{QStringLiteral("The pattern yyyyMMdd_HHmmss was extracted leading to "
                                         "a date/time of 20160812_213455")});
    EXPECT_EQ(sheet->createTimestamps(), 1);
    // The sheet parses in the system time zone, so the expected time is built in that zone.
    EXPECT_EQ(m_selected.first()->recordingTime(),
              QDateTime(QDate(2016, 8, 12), QTime(21, 34, 55), QTimeZone::systemTimeZone()));
    EXPECT_EQ(m_selected.last()->recordingTime(), kept);
}

TEST_F(RecordingOperationsWindowTest, TheBatchSheetStartsFromTheSelectionsTaxa)
{
    ObjectContext &context = *m_document->managedObjectContext();
    QList<Taxon *> all = BatchSpecies::allTaxa(*m_document);
    ASSERT_GE(all.size(), 3);
    // Give the two recordings known species: the first two taxa.
    for (Recording *r : m_selected) {
        // Existing species are deleted first, so each recording ends up with exactly the first two
        // taxa, in order 0 and 1.
        for (Species *s : r->mySpecies())
            ASSERT_TRUE(context.deleteObject(s).ok());
        for (int i = 0; i < 2; ++i) {
            Species *s = Species::insert(context);
            s->setMyTaxon(all.at(i));
            s->setProb(0.5f);
            s->setOrderBy(i);
            s->setMyRecording(r);
        }
        // The caches are refreshed after the species change, before the sheet reads the selection.
        r->updateCaches();
    }
    auto *sheet = new EVBatchSpeciesReplace(m_document.get(), m_window.get());
    sheet->open();
    ASSERT_EQ(sheet->replaceRows()->rowCount(), 2);
    EXPECT_EQ(sheet->replaceRows()->item(0, 0)->text(), all.at(0)->abbrev());
    // The remove list offers only the two taxa present in the selection, while the add list offers
    // every taxon.
    EXPECT_EQ(sheet->removeChoice()->count(), 2);
    EXPECT_EQ(sheet->addChoice()->count(), all.size());
    EXPECT_FALSE(sheet->addSpecies()->isChecked());
    // Nothing ticked: no tasks.
    EXPECT_TRUE(sheet->tasks().isEmpty());
    // Replace the first taxon by the third.
    sheet->replaceSpecies()->setChecked(true);
    auto *newSide = qobject_cast<QComboBox *>(sheet->replaceRows()->cellWidget(0, 1));
    // Index 2 in the new-taxon box picks the third taxon as the replacement for the first row's
    // taxon.
    newSide->setCurrentIndex(2);
    sheet->addSpecies()->setChecked(true);
    screenshot(sheet, "batch-taxa-replace");
    sheet->findChild<QPushButton *>("processButton")->click();
    for (const Recording *r : m_selected) {
        QStringList abbrevs;
        for (const Species *s : r->mySpecies())
            abbrevs << s->myTaxon()->abbrev();
        abbrevs.sort();
        // The added first taxon is replaced too: adding comes before replacing.
        QStringList expected{all.at(1)->abbrev(), all.at(2)->abbrev(), all.at(2)->abbrev()};
        expected.sort();
        EXPECT_EQ(abbrevs.join(",").toStdString(), expected.join(",").toStdString());
    }
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Batch replace"));
}

TEST_F(RecordingOperationsWindowTest, LengthsAreSetWhenTheWorkerEnds)
{
    Session *session = m_selected.first()->mySession();
    ASSERT_TRUE(session);
    QDir().mkpath(session->filelocation());
    for (Recording *r : m_selected) {
        QFile file(QDir(session->filelocation()).filePath(r->filename()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize on a newly opened file creates it at 1,000,000 bytes. That size decides the
        // length expected below.
        ASSERT_TRUE(file.resize(1000000));
    }
    int changed = -1;
    // The callback receives the number of recordings changed once the worker ends. The returned
    // dialog is held in a QPointer, so its later deletion shows up as isNull().
    QPointer<QProgressDialog> sheet = RecordingOperations::resetRecordingsDuration(
        *m_document, m_window.get(), [&changed](int n) { changed = n; });
    ASSERT_TRUE(waitUntil([&changed] { return changed >= 0; }));
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(waitUntil([&sheet] { return sheet.isNull(); }));
    const qint64 rate = 500000;
    for (const Recording *r : m_selected)
        EXPECT_NEAR(*r->length(), 1000000.0 / (2 * rate) * (500000.0 / rate), 0.5);
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Reset recording durations"));
}

} // namespace
} // namespace tessivar::test
