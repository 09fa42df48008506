// The document as hub of its main window: the lists' sets and selections are the
// document's, child windows start from them and get their after-showing step, Save As
// moves the window along, and saves of background work rebuild the location groups.

#include "MainWindowTestFixture.h"

#include "mainwindow/document/DocumentAutosave.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "model/Location.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QSignalSpy>
#include <QThread>

namespace tessivar::test {
namespace {

// A child window that notes what the document gave it and when.
class HubChildWindow : public ChildWindowController {
public:
    // The recording set and the selected recordings are copied in the constructor, so they show
    // what the document held before the window was shown.
    explicit HubChildWindow(EVDocument *document)
        : ChildWindowController(document),
          recordingSetAtOpening(document->recordingSet()),
          selectedAtOpening(document->selectedRecordings())
    {
    }
    void setSourceRecordings(const QList<ObjectId> &recordings) override
    {
        // Appended on every call, so sources.size() counts how often the document handed the
        // window a selection.
        sources.append(recordings);
    }
    // The bool is written as 1 or 0, so "showPlot:1" means the step came after the window was
    // visible.
    void showPlot() override { steps << QStringLiteral("showPlot:%1").arg(isVisible()); }
    void updateGraph(QObject *) override
    {
        steps << QStringLiteral("updateGraph:%1").arg(isVisible());
    }
    void testLocations() override
    {
        steps << QStringLiteral("testLocations:%1").arg(isVisible());
    }

    QList<ObjectId> recordingSetAtOpening;
    QList<ObjectId> selectedAtOpening;
    // One entry per setSourceRecordings call, in call order.
    QList<QList<ObjectId>> sources;
    // The after-showing steps in call order, each tagged with the visibility at the time of the
    // call.
    QStringList steps;
};

class MainWindowDocumentHubTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // All four layout names build a HubChildWindow, so any child window the document opens can
        // be cast and inspected.
        for (const char *layout : {"CallParameterPlotController", "EVTemperatureGraph",
                                   "EVActivityDBWindowController", "EVSpeciesTree"}) {
            m_neighbours.windowFactories.insert(QString::fromLatin1(layout),
                                                [](EVDocument &document) {
                                                    return new HubChildWindow(&document);
                                                });
        }
        MainWindowFixture::SetUp();
    }

    // The session with most recordings, selected, with its first two recordings selected.
    void selectSomeRecordings()
    {
        // Picks the session with the most recordings. Because the comparison is strict, a tie
        // keeps the earlier session.
        const FixtureSession *most = &m_contents.sessions.first();
        for (const FixtureSession &session : m_contents.sessions)
            if (session.recordings.size() > most->recordings.size())
                most = &session;
        // At least three recordings are needed: rows 0 and 1 are selected here, and row 2 is
        // selected alone later.
        ASSERT_GE(most->recordings.size(), 3);
        // The all-sessions group is selected first so the chosen session is guaranteed to be in
        // the list.
        ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
        ASSERT_TRUE(selectSessions({most->id}));
        QTableView *table = m_window->recordingTable();
        // ClearAndSelect with Rows replaces any earlier selection with whole rows 0 and 1 in one
        // change.
        table->selectionModel()->select(
            QItemSelection(table->model()->index(0, 0), table->model()->index(1, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Reads the ObjectIdRole of column 0 row by row, so the ids come out in the table's current
    // display order.
    static QList<ObjectId> rowsOf(const QTableView *table)
    {
        QList<ObjectId> ids;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            ids << table->model()->index(row, 0).data(RecordTableModel::ObjectIdRole)
                       .value<ObjectId>();
        return ids;
    }
};

TEST_F(MainWindowDocumentHubTest, TheDocumentHoldsTheListsAndWhatIsSelected)
{
    DocumentSelection *hub = m_document->selection();
    // The spies count signals over the whole test, which is why most checks are lower bounds.
    QSignalSpy sessionSets(hub, &DocumentSelection::sessionSetChanged);
    QSignalSpy recordingSets(hub, &DocumentSelection::recordingSetChanged);
    QSignalSpy selectedSessions(hub, &DocumentSelection::selectedSessionsChanged);
    QSignalSpy selectedRecordings(hub, &DocumentSelection::selectedRecordingsChanged);

    // The locations group lists no sessions, so the document's session set is expected to be
    // empty.
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("locations"))));
    EXPECT_TRUE(m_document->sessionSet().isEmpty());
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    EXPECT_FALSE(m_document->sessionSet().isEmpty());
    EXPECT_EQ(m_document->sessionSet(), rowsOf(m_window->sessionTable()));
    // With no session selected, no recordings are listed and the recording set is empty.
    ASSERT_TRUE(selectSessions({}));
    EXPECT_TRUE(m_document->recordingSet().isEmpty());
    selectSomeRecordings();
    EXPECT_GE(sessionSets.count(), 1);
    EXPECT_GE(recordingSets.count(), 1);
    EXPECT_GE(selectedSessions.count(), 1);
    // Exactly one emission is expected: the two-row select in selectSomeRecordings is a single
    // change, and the earlier steps leave the recording selection empty.
    EXPECT_EQ(selectedRecordings.count(), 1);
    EXPECT_EQ(m_document->selectedSessions().size(), 1);
    EXPECT_EQ(m_document->recordingSet(), rowsOf(m_window->recordingTable()));
    const QList<ObjectId> rows = rowsOf(m_window->recordingTable());
    EXPECT_EQ(m_document->selectedRecordings(), rows.mid(0, 2));
    EXPECT_EQ(m_window->selectedRecordingIds(), rows.mid(0, 2));

    // Sorting reorders the lists, and the document's record with them.
    m_window->recordingTable()->sortByColumn(RecordingTableModel::FilenameColumn,
                                             Qt::DescendingOrder);
    EXPECT_EQ(m_document->recordingSet(), rowsOf(m_window->recordingTable()));

    // A session deleted elsewhere leaves the document's set as it leaves the list.
    const ObjectId gone = m_document->sessionSet().last();
    ObjectContext *context = m_document->managedObjectContext();
    // The session is deleted straight through the document's context, not through the window.
    ASSERT_TRUE(context->deleteObject(context->objectWithId(gone)).ok());
    ASSERT_TRUE(context->save().ok());
    // Polled, because the set is only required to drop the id at some point after the save
    // returns.
    ASSERT_TRUE(waitUntil([&] { return !m_document->sessionSet().contains(gone); }));
}

TEST_F(MainWindowDocumentHubTest, AChildWindowOpenedFromTheDocumentSeesItsRecordingSet)
{
    selectSomeRecordings();
    const QList<ObjectId> listed = rowsOf(m_window->recordingTable());
    ASSERT_FALSE(listed.isEmpty());

    // Opened through the document, as a command of another part would open it.
    auto *plot = dynamic_cast<HubChildWindow *>(
        m_document->showChildWindow(QStringLiteral("showCallParameterPlot")));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->recordingSetAtOpening, listed);
    EXPECT_EQ(plot->selectedAtOpening, listed.mid(0, 2));
    // Given the selected recordings before showing, drawn once shown.
    ASSERT_EQ(plot->sources.size(), 1);
    EXPECT_EQ(plot->sources.first(), listed.mid(0, 2));
    // Only the graph update follows showing for this window, and it happens while the window is
    // visible.
    EXPECT_EQ(plot->steps, QStringList{QStringLiteral("updateGraph:1")});

    // Brought back with another selection, it takes the new one and redraws.
    m_window->recordingTable()->selectionModel()->select(
        m_window->recordingTable()->model()->index(2, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Showing the same action again returns the existing window rather than a new one.
    EXPECT_EQ(m_document->showChildWindow(QStringLiteral("showCallParameterPlot")), plot);
    ASSERT_EQ(plot->sources.size(), 2);
    // The second handover carries only row 2, the new selection.
    EXPECT_EQ(plot->sources.last(), listed.mid(2, 1));
    // A second updateGraph step is added, so steps grows from one entry to two.
    EXPECT_EQ(plot->steps.size(), 2);

    // The other steps that follow showing.
    const struct {
        const char *action;
        QStringList steps;
    } cases[] = {
        {"showTemperaturePlot", {QStringLiteral("showPlot:1")}},
        {"activityUpload", {QStringLiteral("testLocations:1")}},
        {"showSpeciesTree", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto *child = dynamic_cast<HubChildWindow *>(
            m_document->showChildWindow(QString::fromLatin1(c.action)));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->steps, c.steps);
        EXPECT_TRUE(child->sources.isEmpty());
    }
}

TEST_F(MainWindowDocumentHubTest, SaveAsRetitlesTheWindowAndRebuildsTheLocations)
{
    // The window is reopened so that it starts with the 50 ms location delay set below.
    closeWindow();
    m_locationDelayMs = 50;
    openWindow();
    const QString moved = m_home.file(QStringLiteral("Moved.tvr3sql"));
    // Queued so that saveDocumentAs gets this path without asking.
    m_ui.queueSavePath(moved);
    m_window->saveDocumentAs();
    // No alert means the save-as went through without an error.
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    EXPECT_EQ(m_document->filePath(), moved);
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("Moved.tvr3sql")));
    // Right after the save the rebuild is pending, and after the delay it is expected to run
    // exactly once.
    EXPECT_TRUE(m_window->isLocationRebuildPending());
    EXPECT_TRUE(waitUntil([this] { return m_window->locationRebuildCount() == 1; }));
}

TEST_F(MainWindowDocumentHubTest, ASaveOfBackgroundWorkRebuildsTheLocations)
{
    closeWindow();
    m_locationDelayMs = 50;
    openWindow();
    // An import on a worker thread, with a context of its own on the same store.
    std::shared_ptr<Store> store = m_document->store();
    Status saved;
    QThread *worker = QThread::create([store, &saved] {
        ObjectContext context(store);
        Location *location = Location::insert(context);
        location->setLocationName(QStringLiteral("Imported"));
        saved = context.save();
    });
    worker->start();
    // Waits up to 10 s. The thread object is deleted only after it has finished.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    ASSERT_TRUE(saved.ok()) << qPrintable(saved.errorMessage());
    // The window is expected to notice the other context's save and rebuild the location groups
    // once.
    EXPECT_TRUE(waitUntil([this] { return m_window->locationRebuildCount() == 1; }));
}

TEST_F(MainWindowDocumentHubTest, TheModifiedMarkFollowsTheUnsavedChanges)
{
    EXPECT_FALSE(m_window->isWindowModified());
    ObjectContext *context = m_document->managedObjectContext();
    // Undo registration is off during the edit, yet the modified mark must still appear. The mark
    // follows unsaved changes, not undo steps.
    context->setUndoRegistrationEnabled(false);
    auto *location = dynamic_cast<Location *>(context->objectWithId(m_contents.locations.first()));
    ASSERT_NE(location, nullptr);
    location->setHabitat(QStringLiteral("reeds"));
    context->setUndoRegistrationEnabled(true);
    EXPECT_TRUE(waitUntil([this] { return m_window->isWindowModified(); }));
    m_window->save();
    // Checked right after save returns, with no waiting.
    EXPECT_FALSE(m_window->isWindowModified());
}

} // namespace
} // namespace tessivar::test

namespace tessivar::test {
namespace {

TEST_F(MainWindowDocumentHubTest, LeavingTheWindowSavesAtOnce)
{
    ObjectContext *context = m_document->managedObjectContext();
    auto *location = dynamic_cast<Location *>(context->objectWithId(m_contents.locations.first()));
    ASSERT_NE(location, nullptr);
    location->setHabitat(QStringLiteral("hedge"));
    QCoreApplication::processEvents(); // the edit's undo step closes
    ASSERT_TRUE(m_document->isDocumentEdited());
    // Long before the autosave delay has passed.
    m_window->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return m_window->isActiveWindow(); }));
    // Activating a second top-level widget takes activation away from the document window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return !m_window->isActiveWindow(); }));
    // Deactivation must save at once, leaving nothing edited and no autosave scheduled.
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_FALSE(m_document->autosaver()->isScheduled());
}

} // namespace
} // namespace tessivar::test
