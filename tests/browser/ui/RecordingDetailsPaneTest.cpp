// The recording-details pane in a document window of the fixture survey, offscreen: Return
// opens it with the selected recording's species, Alt+Return opens the call browser; the
// species-add panel adds, replaces and, for several recordings, replaces all; removing,
// its failed save, and the links to the files and the call browser.
#include "mainwindow/window/ui/MainWindowTestFixture.h"
#include "TaxonRows.h"

#include "browser/RecordingSpeciesModel.h"
#include "browser/ui/BrowserHooks.h"
#include "browser/ui/EVFileBrowser.h"
#include "browser/ui/EVRecDetails.h"
#include "browser/ui/SpeciesAddPanel.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/ui/RecordingDetailsPane.h"
#include "operations/ui/RecordingFileOperations.h"
#include "mainwindow/tables/ui/OpenWithMenu.h"
#include "platform/FileManager.h"
#include "services/ApplicationServices.h"
#include "support/Screenshot.h"
#include "taxa/TaxonTreeModel.h"

#include <QDir>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>


namespace tessivar::test {
namespace {

// FileManager that records the paths it is asked to show instead of showing them, and reports
// success from both calls.
class RecordingFiles : public FileManager {
public:
    bool showFolders(const QStringList &) override { return true; }
    bool showItems(const QStringList &paths) override
    {
        // Keeps adding across calls, so a test can check exactly how many reveals happened and
        // which paths they carried.
        shown << paths;
        return true;
    }
    QStringList shown;
};

// The application as far as the open button goes: the "Open with" title.
class OpenWithApplication : public ApplicationServices {
public:
    // Only the title and the key mappings carry values; the preferences and the recent-documents
    // controller answer null.
    Preferences *preferences() const override { return nullptr; }
    const QHash<QString, QString> &keyMappings() const override { return m_keys; }
    QString openWithMenuTitle() const override { return title; }
    RecentDocumentsController *recentDocumentsController() const override { return nullptr; }

    // Public, so a test can change it and then emit openWithMenuTitleChanged itself.
    QString title = QStringLiteral("Open with sound-viewer");

private:
    QHash<QString, QString> m_keys;
};

// A main window with the browser hooks and the recording file operations installed, plus helpers
// that select recordings and drive the details pane and its species-add panel.
class RecordingDetailsPaneTest : public MainWindowFixture {
protected:
    // The hooks are installed into m_neighbours before the base SetUp builds the window. The
    // browser's beep only increments m_beeps.
    void SetUp() override
    {
        BrowserServices browser;
        browser.ui = &m_ui;
        browser.files = &m_files;
        browser.beep = [this] { ++m_beeps; };
        browser.application = &m_application;
        BrowserHooks::install(m_neighbours, browser);
        RecordingOperationsServices operations;
        operations.ui = &m_ui;
        installRecordingFileOperations(m_neighbours, operations);
        MainWindowFixture::SetUp();
        m_window->resize(1200, 860);
    }

    // Null when the id has no object in the context, or when that object is not a Recording.
    Recording *record(const ObjectId &id)
    {
        auto found = m_document->managedObjectContext()->existingObject(id);
        return found ? dynamic_cast<Recording *>(found.value()) : nullptr;
    }
    // Shows the recordings of the sessions that have some, and answers the shown ones whose
    // species count is `species`.
    QList<ObjectId> recordingsWithSpecies(int species)
    {
        // Only sessions that own recordings in the fixture contents are selected, so the table
        // fills with recordings.
        QSet<ObjectId> sessions;
        for (const FixtureSession &fixture : m_contents.sessions)
            if (!fixture.recordings.isEmpty())
                sessions.insert(fixture.id);
        // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning void
        // and this one returns a list.
        EXPECT_TRUE(selectSessions(sessions));
        DocumentWindowSide *side = m_window.get();
        EXPECT_TRUE(waitUntil([side] { return !side->shownRecordingIds().isEmpty(); }));
        QList<ObjectId> found;
        for (const ObjectId &id : side->shownRecordingIds())
            if (Recording *r = record(id); r && r->mySpecies().size() == species)
                found.append(id);
        return found;
    }
    // An ASSERT failure here ends only this helper; the calling test goes on.
    void selectRecordings(const QList<ObjectId> &ids)
    {
        m_window->selectRecordings(ids);
        ASSERT_TRUE(settle());
        ASSERT_EQ(m_document->selection()->selectedRecordings().size(), ids.size());
    }
    // Return in the recordings table, and the pane's content once it is open.
    EVRecDetails *openPane()
    {
        QSplitter *split = m_window->recordingSplitter();
        m_window->recordingTable()->setFocus();
        QTest::keyClick(m_window->recordingTable(), Qt::Key_Return);
        // The pane counts as open once the splitter's second part is at least
        // RecordingDetailsPane::ClosedBelow high.
        EXPECT_TRUE(waitUntil([split] {
            return split->sizes().value(1) >= RecordingDetailsPane::ClosedBelow;
        }));
        // Null when the pane's content is not an EVRecDetails, because qobject_cast fails.
        return qobject_cast<EVRecDetails *>(RecordingDetailsPane::of(*m_window).content());
    }
    // Opens the pane on the first recording with two species, selected alone; its id in
    // `id`. Null when the survey has none or the pane did not open.
    EVRecDetails *openPaneOnTwoSpecies(ObjectId *id)
    {
        const QList<ObjectId> two = recordingsWithSpecies(2);
        EXPECT_FALSE(two.isEmpty());
        if (two.isEmpty())
            return nullptr;
        *id = two.first();
        selectRecordings({*id});
        return openPane();
    }
    // Opens the panel and chooses the taxon.
    SpeciesAddPanel *openPanelWith(EVRecDetails *pane, const QString &abbrev)
    {
        // The add button opens the panel. ClearAndSelect with Rows then leaves exactly one whole
        // taxon row chosen.
        QTest::mouseClick(pane->addButton(), Qt::LeftButton);
        SpeciesAddPanel *panel = pane->speciesAddPanel();
        EXPECT_TRUE(panel && panel->isVisible());
        if (!panel)
            return nullptr;
        const QModelIndex row = taxonRow(panel->taxonOutline(), abbrev);
        EXPECT_TRUE(row.isValid()) << qPrintable(abbrev);
        panel->taxonOutline()->selectionModel()->select(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        panel->taxonOutline()->scrollTo(row);
        return panel;
    }
    static QModelIndex taxonRow(const QTreeView *outline, const QString &abbrev)
    {
        return taxonRowIn(*outline->model(), abbrev);
    }
    // A species-level taxon that none of the recordings has yet.
    QString freshAbbrev(const QList<ObjectId> &recordings)
    {
        // Collects every abbreviation the given recordings already use, then returns the first
        // taxon, in the store's fetch order, that has at least one species and is not among them.
        // Returns an empty string when there is none.
        QSet<QString> taken;
        for (const ObjectId &id : recordings)
            for (const Species *s : record(id)->mySpecies())
                taken.insert(s->myTaxon()->abbrev());
        auto taxa = m_document->managedObjectContext()->fetch(FetchRequest(Taxon::EntityName));
        for (ManagedObject *object : *taxa) {
            const auto *taxon = dynamic_cast<Taxon *>(object);
            if (taxon && !taxon->species().isEmpty() && !taken.contains(taxon->abbrev()))
                return taxon->abbrev();
        }
        return {};
    }
    QStringList abbrevs(const ObjectId &id)
    {
        QStringList list;
        // Uses RecordingSpeciesModel's order, which the first test checks against the pane's first
        // row.
        for (const Species *s : RecordingSpeciesModel::orderedSpecies(*record(id)))
            list << s->myTaxon()->abbrev();
        return list;
    }
    void selectRow(EVRecDetails *pane, int row)
    {
        pane->speciesTable()->selectRow(row);
    }

    RecordingFiles m_files;
    OpenWithApplication m_application;
    int m_beeps = 0;
};

// Covers opening with Return, the two rows shown, the add and remove buttons, the pane following
// the selection, closing with Return, and Alt+Return opening the call browser.
TEST_F(RecordingDetailsPaneTest, ReturnOpensThePaneWithTheRowsAndAltReturnTheCallBrowser)
{
    ObjectId id;
    EVRecDetails *pane = openPaneOnTwoSpecies(&id);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->speciesModel()->rowCount(), 2);
    EXPECT_EQ(pane->speciesModel()->data(pane->speciesModel()->index(0, 0)).toString(),
              abbrevs(id).first());
    EXPECT_TRUE(pane->canAddSpecies());
    EXPECT_TRUE(pane->addButton()->isEnabled());
    // Nothing to remove until a row is chosen.
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    selectRow(pane, 1);
    EXPECT_TRUE(pane->removeButton()->isEnabled());
    saveScreenshot(m_window.get(), QStringLiteral("recording-details-pane.png"));

    // The pane follows the selection.
    const QList<ObjectId> none = recordingsWithSpecies(0);
    // The survey may have no recording without species; this part is skipped then.
    if (!none.isEmpty()) {
        selectRecordings({none.first()});
        EXPECT_EQ(pane->speciesModel()->rowCount(), 0);
        EXPECT_FALSE(pane->removeButton()->isEnabled());
    }

    // Return again closes it and drops the content.
    QTest::keyClick(m_window->recordingTable(), Qt::Key_Return);
    EXPECT_FALSE(RecordingDetailsPane::of(*m_window).isOpen());

    // Alt+Return loads the EVFileBrowser child window and leaves the pane closed.
    QTest::keyClick(m_window->recordingTable(), Qt::Key_Return, Qt::AltModifier);
    QObject *browser = m_window->childWindows()->checkIfWCIsLoaded(EVFileBrowser::LayoutName);
    EXPECT_TRUE(qobject_cast<EVFileBrowser *>(browser));
    EXPECT_FALSE(RecordingDetailsPane::of(*m_window).isOpen());
}

// Button 0 adds and button 1 replaces the chosen row. Each action is one step on the document's
// undo stack.
TEST_F(RecordingDetailsPaneTest, ThePanelAddsAndReplacesAsOneUndoStepEach)
{
    ObjectId id;
    EVRecDetails *pane = openPaneOnTwoSpecies(&id);
    ASSERT_TRUE(pane);
    const QStringList start = abbrevs(id);
    const QString fresh = freshAbbrev({id});
    ASSERT_FALSE(fresh.isEmpty());

    SpeciesAddPanel *panel = openPanelWith(pane, fresh);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isModal());
    EXPECT_TRUE(panel->button(0)->isEnabled());
    saveScreenshot(panel, QStringLiteral("recording-details-add-panel.png"));
    // Adding closes the panel and appends the taxon, so two rows become three.
    QTest::mouseClick(panel->button(0), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abbrevs(id), start + QStringList{fresh});
    EXPECT_EQ(pane->speciesModel()->rowCount(), 3);
    QUndoStack *undo = m_document->undoManager();
    EXPECT_EQ(undo->undoText(), QStringLiteral("Add species"));
    // Three rows: adding is over, replacing still works.
    EXPECT_FALSE(pane->canAddSpecies());
    panel = openPanelWith(pane, start.first());
    EXPECT_FALSE(panel->button(0)->isEnabled());
    EXPECT_TRUE(panel->button(1)->isEnabled());
    // Replace without a species row chosen: refused, and the panel closes.
    QTest::mouseClick(panel->button(1), Qt::LeftButton);
    // The refused replace beeps once and changes nothing.
    EXPECT_EQ(m_beeps, 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abbrevs(id).size(), 3);

    // The new third row becomes the first taxon again.
    selectRow(pane, 2);
    panel = openPanelWith(pane, start.first());
    QTest::mouseClick(panel->button(1), Qt::LeftButton);
    // Replacing row 2, the added one, leaves `start` followed by its own first taxon; the undo
    // text is still "Add species".
    EXPECT_EQ(abbrevs(id), start + QStringList{start.first()});
    EXPECT_EQ(undo->undoText(), QStringLiteral("Add species"));

    // Cancel and the panel's own closing change nothing.
    panel = openPanelWith(pane, fresh);
    // Both the Cancel button and Escape close the panel without touching the species.
    QTest::mouseClick(panel->button(SpeciesAddPanel::CancelTag), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    panel = openPanelWith(pane, fresh);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abbrevs(id), start + QStringList{start.first()});

    // Two undos take back the replace and then the add, which shows each was a single step.
    undo->undo();
    undo->undo();
    EXPECT_EQ(abbrevs(id), start);
    EXPECT_EQ(pane->speciesModel()->rowCount(), 2);
    EXPECT_TRUE(pane->canAddSpecies());
}

// With several recordings chosen, the pane lists no rows and only replacing is allowed; one
// replace sets the taxon on every chosen recording.
TEST_F(RecordingDetailsPaneTest, SeveralRecordingsAreReplacedAllAtOnce)
{
    QList<ObjectId> some = recordingsWithSpecies(1);
    const QList<ObjectId> two = recordingsWithSpecies(2);
    ASSERT_FALSE(some.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    const QList<ObjectId> chosen{some.first(), two.first()};
    selectRecordings(chosen);
    EVRecDetails *pane = openPane();
    ASSERT_TRUE(pane);
    // No rows and no adding, yet the add button stays enabled, because it still opens the panel
    // for replacing.
    EXPECT_EQ(pane->speciesModel()->rowCount(), 0);
    EXPECT_FALSE(pane->canAddSpecies());
    EXPECT_TRUE(pane->addButton()->isEnabled());
    const QString fresh = freshAbbrev(chosen);
    SpeciesAddPanel *panel = openPanelWith(pane, fresh);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->button(0)->isEnabled());
    QTest::mouseClick(panel->button(1), Qt::LeftButton);
    for (const ObjectId &id : chosen) {
        EXPECT_EQ(abbrevs(id), QStringList{fresh});
        // After replacing, each cache reads as the one abbreviation followed by " 0%".
        EXPECT_EQ(record(id)->speciesCache(), fresh + QStringLiteral(" 0%"));
    }
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(RecordingDetailsPaneTest, RemovingSavesAndAFailedSaveIsShown)
{
    ObjectId id;
    EVRecDetails *pane = openPaneOnTwoSpecies(&id);
    ASSERT_TRUE(pane);
    const QStringList start = abbrevs(id);

    selectRow(pane, 0);
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    EXPECT_EQ(abbrevs(id), start.mid(1));
    // No unsaved changes remain, so removing was saved at once.
    EXPECT_FALSE(m_document->managedObjectContext()->hasChanges());
    EXPECT_EQ(m_document->undoManager()->undoText(), QStringLiteral("Remove species"));
    EXPECT_FALSE(pane->removeButton()->isEnabled());

    // The rollback journal's place is taken: the save fails, the user is told.
    const QString journal = m_path + QStringLiteral("-journal");
    // A directory sits where the journal file would go, so the next save cannot write it; the
    // alerts from earlier are cleared first.
    ASSERT_TRUE(QDir().mkpath(journal));
    m_ui.clear();
    selectRow(pane, 0);
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    // One alert naming the document's path. The removal still shows in memory, but as an unsaved
    // change.
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(m_path));
    EXPECT_TRUE(abbrevs(id).isEmpty());
    EXPECT_TRUE(m_document->managedObjectContext()->hasChanges());
    // Removed again so the document's path is left as it was found.
    ASSERT_TRUE(QDir(journal).removeRecursively());
}

TEST_F(RecordingDetailsPaneTest, LinksRevealOpenAndShowTheCallBrowser)
{
    ObjectId id;
    EVRecDetails *pane = openPaneOnTwoSpecies(&id);
    ASSERT_TRUE(pane);
    const Recording *r = record(id);
    QTest::mouseClick(pane->revealButton(), Qt::LeftButton);
    ASSERT_EQ(m_files.shown.size(), 1);
    EXPECT_EQ(m_files.shown.first(),
              QDir(r->mySession()->filelocation()).filePath(r->filename()));
    EXPECT_EQ(pane->openWithButton()->toolTip(), m_application.title);
    m_application.title = QStringLiteral("No Open with");
    // The title is a plain field, so the change signal is emitted by hand; the tooltip must follow
    // it.
    Q_EMIT m_application.openWithMenuTitleChanged(m_application.title);
    EXPECT_EQ(pane->openWithButton()->toolTip(), m_application.title);
    QStringList opened;
    // The menu's opener is replaced with one that only records the path it is given.
    m_window->recordingTable()->openWithMenu()->setOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    QTest::mouseClick(pane->openWithButton(), Qt::LeftButton);
    // The open button opens the same file the reveal button showed.
    EXPECT_EQ(opened, m_files.shown);

    QTest::mouseClick(pane->callViewButton(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<EVFileBrowser *>(
        m_window->childWindows()->checkIfWCIsLoaded(EVFileBrowser::LayoutName)));

    // Without a selection the links are off.
    m_window->recordingTable()->selectionModel()->clearSelection();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(m_document->selection()->selectedRecordings().isEmpty());
    EXPECT_FALSE(pane->revealButton()->isEnabled());
    EXPECT_FALSE(pane->callViewButton()->isEnabled());
    EXPECT_FALSE(pane->addButton()->isEnabled());
}

// Checks fittedHeight against fixed numbers.
TEST(SpeciesAddPanelHeight, FitsTheTreeOrTheScreen)
{
    // Room on the screen: the panel grows (or shrinks) by what the tree needs.
    EXPECT_EQ(SpeciesAddPanel::fittedHeight(360, 900, 280, 1200), 980);
    EXPECT_EQ(SpeciesAddPanel::fittedHeight(360, 200, 280, 1200), 280);
    // A tree taller than the screen: the screen less the margin.
    EXPECT_EQ(SpeciesAddPanel::fittedHeight(360, 1180, 280, 1200), 1150);
    // A tree that fits but whose panel, with its label and buttons, would not.
    EXPECT_EQ(SpeciesAddPanel::fittedHeight(360, 1100, 280, 1200), 1150);
}

} // namespace
} // namespace tessivar::test
