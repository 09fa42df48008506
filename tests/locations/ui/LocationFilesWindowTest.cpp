/*
 * Drives two Locations windows, each over its own opened fixture document, through their file
 * commands and Edit actions, and checks each result against the document's store and undo stack. A
 * scripted user interface answers open and save dialogs from queued paths and records every
 * request and alert, so tests can compare titles and texts without a real dialog. Import tests
 * write KML, KMZ or CSV bytes into the temporary home and then call the commands directly. The
 * copy and paste test moves locations from the first window to the second through the one
 * Pasteboards object that both windows' services point at.
 */
#include "locations/ImportRowModel.h"
#include "locations/LocationListModel.h"
#include "locations/LocationSortProxy.h"
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/LocationFileCommands.h"
#include "locations/ui/LocationHooks.h"
#include "locations/ui/LocationImportSheet.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "model/Session.h"
#include "operations/Pasteboards.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include "support/FixtureDocument.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Two fixture surveys, each in its own Locations window, sharing one pasteboard.
class LocationFilesWindowTest : public ::testing::Test {
protected:
    // Pairs an opened document with the window built over it; the window stays null when the
    // fixture fails to open, and TearDown deletes it by hand.
    struct Open {
        std::unique_ptr<EVDocument> document;
        EVLocationsController *window = nullptr;
    };

    // The services hold pointers to the fixture's own members, so they are filled in before open()
    // builds either window.
    void SetUp() override
    {
        // Settings and the documents folder come from the temporary home; the English locale keeps
        // the message text the tests compare the same from run to run.
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        m_services.ui = &m_ui;
        m_services.preferences = m_preferences.get();
        m_services.pasteboards = &m_pasteboards;
        // Each test gets both windows, so the paste test always has a second document to paste
        // into.
        m_first = open("First.tvr3sql");
        m_second = open("Second.tvr3sql");
    }
    void TearDown() override
    {
        // Each window is deleted before its document, because the controller was built over the
        // document's pointer.
        for (Open *o : {&m_first, &m_second}) {
            delete o->window;
            o->document.reset();
        }
    }
    // On failure the EXPECT records it and an empty Open comes back, so SetUp still goes on to the
    // second document.
    Open open(const QString &name)
    {
        Open o;
        auto opened = FixtureDocument::writeAndOpen(m_home.file(name), m_home.path());
        EXPECT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        if (!opened.ok())
            return o;
        o.document = std::move(opened->document);
        o.window = new EVLocationsController(o.document.get(), m_services);
        // With delete-on-close off, close() only hides the window, and the delete in TearDown
        // stays the only one.
        o.window->setAttribute(Qt::WA_DeleteOnClose, false);
        o.window->show();
        return o;
    }
    // Counts every Location in the document's store; value() is read without checking whether the
    // count succeeded.
    static qint64 locationCount(EVDocument &document)
    {
        return document.managedObjectContext()->count(FetchRequest(Location::EntityName)).value();
    }
    // A failed open is recorded, but the path is still returned, so the calling test goes on and
    // fails at its own checks.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_home.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    TempHome m_home;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    ScriptedUserInterface m_ui;
    Pasteboards m_pasteboards;
    LocationServices m_services;
    Open m_first;
    Open m_second;
};

// Four placemarks: the third has no name, so it is read as a row but left unticked, which gives 4
// rows with 3 ticked. Unticking Mill Pond leaves Hollow Oak and Quarry Edge, so two locations are
// added.
TEST_F(LocationFilesWindowTest, KmlRowsThroughTheSheetBecomeSavedLocations)
{
    const QString path = writeFile(
        "sites.kml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
        "<Document><Placemark><name>Hollow Oak</name><Point><coordinates>11.57,49.94,0"
        "</coordinates></Point></Placemark><Placemark><name>Mill Pond</name><Point>"
        "<coordinates>11.61,49.90,0</coordinates></Point></Placemark><Placemark><Point>"
        "<coordinates>11.7,49.8</coordinates></Point></Placemark><Placemark><name>Quarry "
        "Edge</name><Point><coordinates>11.52,49.97,0</coordinates></Point></Placemark>"
        "</Document></kml>");
    LocationFileCommands *commands = m_first.window->fileCommands();
    const qint64 before = locationCount(*m_first.document);
    // The path is queued before importLocations() so the scripted open dialog answers with it, and
    // exactly one open request is recorded.
    m_ui.queueOpenPaths({path});
    commands->importLocations();
    ASSERT_EQ(m_ui.openRequests().size(), 1);
    EXPECT_EQ(m_ui.openRequests()[0].title, "Choose GPS data");
    LocationImportSheet *sheet = commands->importSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(commands->importRows()->rowCount(), 4);
    EXPECT_EQ(commands->importRows()->tickedCount(), 3);
    EXPECT_TRUE(sheet->summary().contains("4 rows read, 3 ticked")) << qPrintable(sheet->summary());
    saveScreenshot(sheet, QStringLiteral("locations-import-sheet.png"));

    // Untick "Mill Pond", then import: one undo step, saved at once.
    ImportRowModel *rows = commands->importRows();
    // Row 1 is Mill Pond, the second placemark; it is unticked through CheckStateRole, the same
    // way the table view would do it.
    rows->setData(rows->index(1, ImportRowModel::Import), Qt::Unchecked, Qt::CheckStateRole);
    const int undoBefore = m_first.document->undoManager()->count();
    // The import hides the sheet and empties its rows. It makes one undo step, and hasChanges()
    // being false shows the context was saved as well.
    commands->startImportofLocations();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(locationCount(*m_first.document), before + 2);
    EXPECT_EQ(m_first.document->undoManager()->count(), undoBefore + 1);
    EXPECT_FALSE(m_first.document->managedObjectContext()->hasChanges());
    // The window's own list model must show the new locations without a reload.
    EXPECT_EQ(m_first.window->locationsModel()->rowCount(), before + 2);
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << qPrintable(m_ui.alertTitles().join(", "));
}

TEST_F(LocationFilesWindowTest, BadFilesAlertNamingTheFileAndAddNothing)
{
    LocationFileCommands *commands = m_first.window->fileCommands();
    const qint64 before = locationCount(*m_first.document);
    // format is the index passed to openImportSheet: 0 for both the .kml and the .kmz case, 1 for
    // the CSV case.
    struct Case {
        const char *file;
        QByteArray bytes;
        int format;
        QStringList titles;
    };
    const QList<Case> cases = {
        {"cut.kml", "<kml><Placemark><name>A</na", 0, {"Parsing Error!", "Error parsing geo data"}},
        {"plain.kmz", "no zip", 0, {"KMZ error", "Error parsing geo data"}},
        {"two.csv", "49.5,11.2\n", 1, {"Error parsing geo data"}},
    };
    for (const Case &c : cases) {
        // Clearing the scripted UI for each case means the alert lists hold only this case's
        // alerts.
        m_ui.clear();
        const QString path = writeFile(c.file, c.bytes);
        EXPECT_FALSE(commands->openImportSheet(path, c.format)) << c.file;
        EXPECT_EQ(m_ui.alertTitles(), c.titles) << c.file;
        // The path only has to appear in some alert's text, but the request to send the file must
        // be in the last alert.
        EXPECT_TRUE(m_ui.alertTexts().join(" ").contains(path)) << c.file;
        EXPECT_TRUE(m_ui.alertTexts().constLast().contains("Please send the file to"));
    }
    // None of the failing files added a location.
    EXPECT_EQ(locationCount(*m_first.document), before);
}

TEST_F(LocationFilesWindowTest, TwoCopiedLocationsPastedTwiceIntoAnotherDocumentGiveFour)
{
    // selectAll() first records how many locations the first document has; the selection is then
    // narrowed to rows 0 and 1.
    m_first.window->locationsTable()->selectAll();
    QList<Location *> selected = m_first.window->selectedLocations();
    ASSERT_GE(selected.size(), 2);
    m_first.window->locationsTable()->clearSelection();
    m_first.window->locationsTable()->selectRow(0);
    // Select|Rows adds row 1 to the row 0 that selectRow picked; calling selectRow(1) instead
    // would replace the selection.
    m_first.window->locationsTable()->selectionModel()->select(
        m_first.window->locationsController()->index(1, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QAction *copy = m_first.window->findChild<QAction *>("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();

    const qint64 before = locationCount(*m_second.document);
    QAction *paste = m_second.window->findChild<QAction *>("paste");
    ASSERT_NE(paste, nullptr);
    // The Edit menu enables Paste as it opens.
    EXPECT_FALSE(paste->isEnabled());
    // Emitting aboutToShow on the first QMenu child found stands in for the user opening the menu.
    emit m_second.window->findChild<QMenu *>()->aboutToShow();
    EXPECT_TRUE(paste->isEnabled());
    const int undoBefore = m_second.document->undoManager()->count();
    // Two pastes of the same two copied locations add 2 + 2 = 4 locations, with one undo step
    // each.
    paste->trigger();
    paste->trigger();
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << qPrintable(m_ui.alertTexts().join(", "));
    EXPECT_EQ(locationCount(*m_second.document), before + 4);
    EXPECT_EQ(m_second.document->undoManager()->count(), undoBefore + 2);
    // Copying does not remove anything: the first document still holds every location counted by
    // the earlier selectAll().
    EXPECT_EQ(locationCount(*m_first.document), qint64(selected.size()));
}

// Export format 0 writes KML and format 1 writes the table, as the file extensions used here show.
TEST_F(LocationFilesWindowTest, ExportWritesTheSelectedLocations)
{
    m_first.window->locationsTable()->selectAll();
    const QString kml = m_home.file("out.kml");
    const QString table = m_home.file("out.csv");
    LocationFileCommands *commands = m_first.window->fileCommands();
    ASSERT_TRUE(commands->exportToFile(kml, 0));
    ASSERT_TRUE(commands->exportToFile(table, 1));
    QFile kmlFile(kml);
    ASSERT_TRUE(kmlFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kmlFile.readAll().contains("<Placemark>"));
    QFile tableFile(table);
    ASSERT_TRUE(tableFile.open(QIODevice::ReadOnly));
    // Expects a header line plus one newline-terminated line per location; with 3 selected
    // locations that is 4 newlines.
    EXPECT_EQ(tableFile.readAll().count('\n'), 1 + m_first.window->selectedLocations().size());
    // A folder in the way: "Export error", nothing else changes.
    EXPECT_FALSE(commands->exportToFile(m_home.path(), 0));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{"Export error"});
}

// The expected placemark count is the number of distinct locations, over all sessions, that have
// both coordinates set; the QSet counts a site shared by several sessions only once.
TEST_F(LocationFilesWindowTest, SessionLocationsKmlFromTheSessionMenu)
{
    EVDocument &document = *m_first.document;
    auto sessions = document.managedObjectContext()->fetch(FetchRequest(Session::EntityName));
    ASSERT_TRUE(sessions.ok());
    QList<ObjectId> ids;
    QSet<const Location *> sites;
    for (ManagedObject *object : sessions.value()) {
        ids << object->objectId();
        if (const Location *site = static_cast<Session *>(object)->myLocation())
            if (!site->latitude().isEmpty() && !site->longitude().isEmpty())
                sites.insert(site);
    }
    document.selection()->setSelectedSessions(ids);
    // The save path has no extension; the file is then read back from path + ".kml", so the export
    // adds the extension.
    const QString path = m_home.file("sites");
    m_ui.queueSavePath(path);
    ASSERT_TRUE(LocationHooks::exportLocationsKML(document, m_services, m_first.window));
    QFile file(path + ".kml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("<Placemark>"), sites.size());

    // m_ui is not cleared before this, so the exact one-title list also proves that the first
    // export raised no alert.
    m_ui.queueSavePath(m_home.file("missing/sites.kml")); // no such folder
    EXPECT_FALSE(LocationHooks::exportLocationsKML(document, m_services, m_first.window));
    EXPECT_EQ(m_ui.alertTitles(), QStringList{"Export error"});
}

} // namespace
} // namespace tessivar::test
