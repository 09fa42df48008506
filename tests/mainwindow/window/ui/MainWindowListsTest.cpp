/*
 * Checks the document window's three lists against the fixture database. It covers which sessions
 * each fixed, project and location group lists, which recordings follow a session selection, and
 * how the group and session selections return after saving and reopening, including when rows or
 * groups have since been removed. It also times the delayed rebuild of the location groups after
 * location saves. Finally, it checks that stored preferences set the session sort header, the
 * recording columns and the taxon filter menu, and that the title and progress rows follow the
 * document. The tests drive the window through the fixture's selectGroup, selectSessions, settle
 * and waitUntil helpers and compare the listed ids with m_contents.
 */
#include "MainWindowTestFixture.h"

#include "services/Preferences.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/document/ui/ProgressRowWidget.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableHeader.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QMenu>
#include <QToolButton>

namespace tessivar::test {
namespace {

using MainWindowListsTest = MainWindowFixture;

TEST_F(MainWindowListsTest, EachFixedGroupListsExactlyItsSessions)
{
    // The time is taken once, so both date groups share the same cutoff.
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        QString identifier;
        std::function<bool(const FixtureSession &)> keep;
    };
    // Used for the groups that list no session in the fixture data.
    const auto nothing = [](const FixtureSession &) { return false; };
    // Each group's expected list is m_contents.sessionsWhere with its predicate. The numbered
    // groups are matched against the session's flag value.
    const QList<Case> cases = {
        {QStringLiteral("allsessions"), [](const FixtureSession &) { return true; }},
        // Project folders list the sessions of every project below them.
        {QStringLiteral("projects"),
         [](const FixtureSession &s) { return !s.projectID.isEmpty(); }},
        {QStringLiteral("locations"), nothing},
        {QStringLiteral("history"), nothing},
        {QStringLiteral("lastChanged"), nothing},
        {QStringLiteral("filters"), nothing},
        {QStringLiteral("flagged"), nothing},
        {QStringLiteral("lastImport"), [](const FixtureSession &s) { return s.lastImport; }},
        {QStringLiteral("lastWeek"),
         [now](const FixtureSession &s) { return s.changedate > now.addDays(-7); }},
        {QStringLiteral("lastMonth"),
         [now](const FixtureSession &s) { return s.changedate > now.addDays(-30); }},
        {QStringLiteral("0"), [](const FixtureSession &s) { return s.flag == 0; }},
        {QStringLiteral("3"), [](const FixtureSession &s) { return s.flag == 3; }},
        {QStringLiteral("5"), [](const FixtureSession &s) { return s.flag == 5; }},
        {QStringLiteral("6"), [](const FixtureSession &s) { return s.flag == 6; }},
        {m_contents.projectIdentifiers.at(1),
         [this](const FixtureSession &s) {
             // The second project gets its own row, listing only that project's sessions.
             return s.projectID == m_contents.projectIdentifiers.at(1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        // ASSERT stops at the first group that cannot be selected, so later cases are not read
        // against a stale list.
        ASSERT_TRUE(selectGroup(groupWithIdentifier(c.identifier)));
        EXPECT_EQ(listedSessions(), m_contents.sessionsWhere(c.keep));
        // Selecting a group selects no session, so no recordings are listed.
        EXPECT_TRUE(listedRecordings().isEmpty());
    }
    // A location group lists the sessions of its location.
    ASSERT_TRUE(selectGroup(groupNamed(QStringLiteral("Kottenforst, Bonn"))));
    EXPECT_EQ(listedSessions(), m_contents.sessionsWhere([](const FixtureSession &s) {
        return s.locationName == QStringLiteral("Kottenforst");
    }));
}

TEST_F(MainWindowListsTest, SelectedSessionsListTheirRecordings)
{
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    const FixtureSession *one = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    const FixtureSession *two = m_contents.sessionWithFilecode(QStringLiteral("KOT-02"));
    const FixtureSession *empty = m_contents.sessionWithFilecode(QStringLiteral("MUE-02"));
    ASSERT_TRUE(one && two && empty);

    ASSERT_TRUE(selectSessions({one->id}));
    // Compared as sets, so the order of the recordings is not tested.
    EXPECT_EQ(listedRecordings(),
              QSet<ObjectId>(one->recordings.cbegin(), one->recordings.cend()));

    // The third session adds nothing to the expected union built below.
    ASSERT_TRUE(selectSessions({one->id, two->id, empty->id}));
    QSet<ObjectId> expected(one->recordings.cbegin(), one->recordings.cend());
    expected.unite(QSet<ObjectId>(two->recordings.cbegin(), two->recordings.cend()));
    EXPECT_EQ(listedRecordings(), expected);

    ASSERT_TRUE(selectSessions({}));
    EXPECT_TRUE(listedRecordings().isEmpty());
}

TEST_F(MainWindowListsTest, SelectionSurvivesSaveAndReopen)
{
    const QModelIndex project = groupWithIdentifier(m_contents.projectIdentifiers.at(0));
    ASSERT_TRUE(selectGroup(project));
    const IndexPath savedGroup = m_window->groupSelectionIndexPath();
    ASSERT_GE(m_window->sessionTable()->model()->rowCount(), 3);
    QSet<ObjectId> chosen;
    // Rows 0 and 2 leave a gap, so the restore has to keep a selection that is not contiguous.
    for (int row : {0, 2})
        chosen.insert(m_window->sessionTable()->model()->index(row, 0)
                          .data(RecordTableModel::ObjectIdRole).value<ObjectId>());
    ASSERT_TRUE(selectSessions(chosen));
    // The save has to carry the selection, because the window is closed next.
    ASSERT_TRUE(m_document->save().ok());

    closeWindow();
    openWindow();
    // The group comes back first, its sessions a little later.
    ASSERT_TRUE(waitUntil([&] {
        // The group path and the session rows can arrive at different times, so both are polled
        // together.
        return m_window->groupSelectionIndexPath() == savedGroup
               && m_window->sessionSelectionIndexes() == QList<int>({0, 2});
    }));
    // Settled before the recordings are read, since they follow the restored session selection.
    ASSERT_TRUE(settle());
    QSet<ObjectId> selected;
    for (int row : m_window->sessionSelectionIndexes())
        selected.insert(m_window->sessionTable()->model()->index(row, 0)
                            .data(RecordTableModel::ObjectIdRole).value<ObjectId>());
    EXPECT_EQ(selected, chosen);
    EXPECT_FALSE(listedRecordings().isEmpty());
}

TEST_F(MainWindowListsTest, SavedRowsBeyondTheListAreDropped)
{
    ASSERT_TRUE(selectGroup(groupWithIdentifier(QStringLiteral("allsessions"))));
    // The first and last sessions are selected, so one of the two rows is the table's last row.
    ASSERT_TRUE(selectSessions({m_contents.sessions.last().id, m_contents.sessions.first().id}));
    const QList<int> rows = m_window->sessionSelectionIndexes();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(m_document->save().ok());
    // Remove the session of the higher row, so that row no longer exists on reopening.
    ObjectContext *context = m_document->managedObjectContext();
    const int lastRow = m_window->sessionTable()->model()->rowCount() - 1;
    ASSERT_TRUE(rows.contains(lastRow));
    auto *session = context->objectWithId(m_window->sessionTable()->model()->index(lastRow, 0)
                                              .data(RecordTableModel::ObjectIdRole)
                                              .value<ObjectId>());
    ASSERT_TRUE(context->deleteObject(session).ok());
    ASSERT_TRUE(context->save().ok());

    closeWindow();
    openWindow();
    // For example, with rows {5, 0} and lastRow 5, the first entry is the last row, so kept is 0.
    const int kept = rows.first() == lastRow ? rows.last() : rows.first();
    ASSERT_TRUE(waitUntil(
        [&] { return m_window->sessionSelectionIndexes() == QList<int>{kept}; }));
}

TEST_F(MainWindowListsTest, BurstOfLocationSavesRebuildsLocationGroupsOnce)
{
    ObjectContext *context = m_document->managedObjectContext();
    auto *location = dynamic_cast<Location *>(context->objectWithId(m_contents.locations.first()));
    ASSERT_NE(location, nullptr);

    // Saves of other records leave the location groups alone.
    auto *session = dynamic_cast<Session *>(context->objectWithId(m_contents.sessions.first().id));
    // Saving a session alone must not schedule a location rebuild.
    session->setComment(QStringLiteral("windy"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_FALSE(m_window->isLocationRebuildPending());

    // Three location saves in quick succession.
    for (const char *habitat : {"forest", "meadow", "pond"}) {
        location->setHabitat(QString::fromLatin1(habitat));
        ASSERT_TRUE(context->save().ok());
    }
    EXPECT_TRUE(m_window->isLocationRebuildPending());
    // Nothing is rebuilt yet, because the rebuild waits out the delay.
    EXPECT_EQ(m_window->locationRebuildCount(), 0);
    // Waits up to 15 s for the delayed rebuild.
    ASSERT_TRUE(waitUntil([this] { return m_window->locationRebuildCount() > 0; }, 15000));
    // The three saves collapse into a single rebuild.
    EXPECT_EQ(m_window->locationRebuildCount(), 1);
    EXPECT_FALSE(m_window->isLocationRebuildPending());
}

// The delay runs from the last save, not the first: a rebuild timed from the first save
// would come before the delay after the second has passed.
TEST_F(MainWindowListsTest, LocationRebuildWaitsForTheLastSave)
{
    closeWindow();
    // A 1000 ms delay leaves room for a 300 ms pause between the saves.
    m_locationDelayMs = 1000;
    openWindow();
    ObjectContext *context = m_document->managedObjectContext();
    auto *location = dynamic_cast<Location *>(context->objectWithId(m_contents.locations.first()));
    ASSERT_NE(location, nullptr);
    QElapsedTimer sinceLastSave;
    qint64 rebuiltAfterMs = -1;
    // The slot records time since the second save; that clock is started just before that save.
    QObject::connect(m_window.get(), &EVDocumentWindow::locationGroupsRebuilt, m_window.get(),
                     [&] { rebuiltAfterMs = sinceLastSave.elapsed(); });

    // The clocks start before each save, so they never run short of the window's timer.
    QElapsedTimer sinceFirstSave;
    sinceFirstSave.start();
    location->setHabitat(QStringLiteral("forest"));
    ASSERT_TRUE(context->save().ok());
    // The return value is ignored; the check below decides whether the pause stayed short enough.
    waitUntil([&] { return sinceFirstSave.elapsed() >= 300; });
    sinceLastSave.start();
    location->setHabitat(QStringLiteral("meadow"));
    ASSERT_TRUE(context->save().ok());
    // A slow machine may stretch the pause; only a pause shorter than the delay shows
    // whether the first save's timer was restarted.
    if (sinceFirstSave.elapsed() >= m_locationDelayMs)
        GTEST_SKIP() << "the pause between the saves outlasted the delay";
    // Right after the second save, no rebuild has happened yet.
    EXPECT_EQ(m_window->locationRebuildCount(), 0);

    ASSERT_TRUE(waitUntil([this] { return m_window->locationRebuildCount() > 0; }, 15000));
    // Timed from the second save, the rebuild must come at least one full delay later.
    EXPECT_GE(rebuiltAfterMs, m_locationDelayMs);
    // Nothing more follows.
    waitUntil([] { return false; }, m_locationDelayMs / 2);
    EXPECT_EQ(m_window->locationRebuildCount(), 1);
}

// A saved sidebar path into the LOCATIONS subtree that has since shrunk selects the nearest
// group that is left: the last sibling, or the parent when no child is left.
TEST_F(MainWindowListsTest, SavedSidebarPathIntoShrunkenLocationsIsClamped)
{
    struct Case {
        const char *name;
        bool removeFolder; // the country folder with its groups, not only the selected one
    };
    for (const Case c : {Case{"last location group gone", false},
                         Case{"country folder gone", true}}) {
        SCOPED_TRACE(c.name);
        // A fresh fixture database for each case.
        closeWindow();
        // Each case reruns the fixture set-up, so the deletion from the previous case is not
        // carried over.
        SetUp();
        const QModelIndex locations = groupWithIdentifier(QStringLiteral("locations"));
        ASSERT_TRUE(locations.isValid());
        const QAbstractItemModel *model = m_window->groupView()->model();
        // The fixture's one country folder holds two location groups.
        ASSERT_EQ(model->rowCount(locations), 1);
        const QModelIndex folder = model->index(0, 0, locations);
        const int groups = model->rowCount(folder);
        ASSERT_GE(groups, 2);
        const QModelIndex last = model->index(groups - 1, 0, folder);
        ASSERT_TRUE(selectGroup(last));
        const IndexPath saved = m_window->groupSelectionIndexPath();
        // Three levels: the locations group, the country folder and the location group.
        ASSERT_EQ(saved.length(), 3);
        ASSERT_TRUE(m_document->save().ok());

        // The group to remove is looked up while the window is still open, and only its id is
        // kept.
        Group *gone = m_window->groupsController()->groupAt(c.removeFolder ? folder : last);
        ASSERT_NE(gone, nullptr);
        const ObjectId goneId = gone->objectId();
        // Removed without the window, which would keep its new selection at the save.
        closeWindow();
        {
            // The document is opened without a window, and its scope closes it before openWindow.
            auto document = openDocument();
            ASSERT_TRUE(document);
            ObjectContext *context = document->managedObjectContext();
            auto group = context->existingObject(goneId);
            ASSERT_TRUE(group.ok());
            ASSERT_TRUE(context->deleteObject(group.value()).ok());
            ASSERT_TRUE(context->save().ok());
        }
        openWindow();
        // For example, a saved path [k, 0, 1] with two groups becomes [k, 0, 0] when the last
        // group is removed, and [k] when the folder is removed.
        QList<int> expected = saved.indexes();
        if (c.removeFolder)
            expected = expected.mid(0, 1);
        else
            expected.last() -= 1;
        EXPECT_TRUE(waitUntil([&] {
            return m_window->groupSelectionIndexPath() == IndexPath(expected);
        }));
    }
}

TEST_F(MainWindowListsTest, StoredSortOrderAndTaxonListAreRestored)
{
    // The preferences live in an ini file in the test's home folder.
    QSettings store(m_home.file(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&store, m_home.path());
    // Sessions are sorted by location name in descending order.
    preferences.setSortDescriptors(
        QStringLiteral("sessionSortOrder"),
        SessionTableModel::sortDescriptorsForKey(QStringLiteral("myLocation.locationName"),
                                                 false));
    preferences.setValue(QStringLiteral("ShowTemperatureColumn"), true);
    closeWindow();
    m_document = openDocument();
    // The window is built directly so it can take these preferences in place of the fixture's.
    EVDocumentWindow::Services s = services();
    s.preferences = &preferences;
    m_window = std::make_unique<EVDocumentWindow>(m_document.get(), s);

    const SessionTableHeader *header = m_window->sessionTable()->sortHeader();
    EXPECT_EQ(header->currentItem(), 3);
    EXPECT_EQ(header->title(), QStringLiteral("Sort by Location"));
    EXPECT_FALSE(header->isAscending());
    const auto descriptors = m_window->sessionController()->sortDescriptors();
    ASSERT_FALSE(descriptors.isEmpty());
    EXPECT_EQ(descriptors.first().keyPath, QStringLiteral("myLocation.locationName"));
    EXPECT_FALSE(descriptors.first().ascending);

    // The wind column follows its preference while the window is open.
    const int wind = RecordingTableModel::WindspeedColumn;
    // With no preference set, the wind column starts hidden.
    EXPECT_TRUE(m_window->recordingTable()->isColumnHidden(wind));
    const int temperature = RecordingTableModel::TemperatureColumn;
    EXPECT_FALSE(m_window->recordingTable()->isColumnHidden(temperature));
    preferences.setValue(QStringLiteral("ShowWindSpeedColumn"), true);
    // Setting the preference while the window is open shows the column without reopening.
    EXPECT_FALSE(m_window->recordingTable()->isColumnHidden(wind));

    // Genera once each, alphabetically, then the taxon groups.
    QStringList items;
    for (const QAction *action : m_window->groupFilter()->menu()->actions())
        items << action->text();
    // Index of the first "Grp: " item. Every item before it is a genus.
    const qsizetype firstGroup = std::find_if(items.cbegin(), items.cend(), [](const QString &t) {
                                     return t.startsWith(QStringLiteral("Grp: "));
                                 }) - items.cbegin();
    ASSERT_GT(firstGroup, 0);
    const QStringList genera = items.mid(0, firstGroup);
    QStringList sorted = genera;
    // A sorted copy without duplicates equal to the original means the genera are alphabetical and
    // each appears once.
    sorted.removeDuplicates();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(genera, sorted);
    EXPECT_TRUE(genera.contains(QStringLiteral("Pipistrellus")));
    ASSERT_GT(items.size(), firstGroup);
    for (const QString &item : items.mid(firstGroup))
        EXPECT_TRUE(item.startsWith(QStringLiteral("Grp: "))) << qPrintable(item);
    EXPECT_TRUE(m_window->groupFilter()->isEnabled());
}

TEST_F(MainWindowListsTest, TitleAndProgressRowsFollowTheDocument)
{
    // "[*]" is Qt's placeholder for the modified mark in a window title.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Survey.tvr3sql[*]"));
    ProgressRowModel *row = m_document->workQueues()->searchCallsRow();
    EXPECT_FALSE(m_window->searchCallsRow()->button()->isEnabled());
    EXPECT_FALSE(m_window->searchCallsRow()->caption()->isEnabled());
    // The counter of 40 becomes the bar's maximum once the row starts working.
    row->addToCounter(40);
    row->enterWorking();
    EXPECT_TRUE(m_window->searchCallsRow()->button()->isEnabled());
    EXPECT_TRUE(m_window->searchCallsRow()->caption()->isEnabled());
    EXPECT_EQ(m_window->searchCallsRow()->indicator()->maximum(), 40);
    row->resetToIdle();
    EXPECT_FALSE(m_window->searchCallsRow()->button()->isEnabled());
    // The clean-calls row has no button at all.
    EXPECT_EQ(m_window->cleanCallsRow()->button(), nullptr);
    // Without a card watcher the card button is off.
    EXPECT_FALSE(m_window->indicateSDAvailable()->isEnabled());
    EXPECT_EQ(m_window->indicateSDAvailable()->text(), QStringLiteral("---"));
}

} // namespace
} // namespace tessivar::test
