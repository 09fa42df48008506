// Commands of later parts in the document window: listed in the Session or Recording menu
// by their rule, enabled by the selection, run with the document; and what commands read
// and move of the window's lists through the window side.
#include "MainWindowTestFixture.h"

#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "model/Group.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace tessivar::test {
namespace {

// The three document actions are appended to the neighbour services before the fixture's own
// set-up, so the window that set-up opens can list them. Only the first has a handler. The third
// carries a fourth field set to true, and the test expects exactly that one to stay enabled with
// nothing selected.
class DocumentActionsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        using Action = NeighbourServices::DocumentAction;
        m_neighbours.documentActions
            << Action{QStringLiteral("showSessionInFinder"), QStringLiteral("Show Folder"),
                      [this](EVDocument &document, QObject *window) {
                          // Each run appends the selected-session count, so a single trigger with
                          // two sessions selected leaves m_calls as {2}.
                          m_calls << document.selectedSessions().size();
                          // Kept so the test can check that the handler receives the document
                          // window itself.
                          m_windowSeen = window;
                      }}
            << Action{QStringLiteral("splitRecordings"), QStringLiteral("Split"), {}}
            << Action{QStringLiteral("consistencyCheck2"), QStringLiteral("Other"), {}, true};
        // Runs last because the actions must already be in m_neighbours when the window is built.
        MainWindowFixture::SetUp();
    }

    // One entry per run of the finder action, holding the size of the session selection at that
    // moment.
    QList<int> m_calls;
    QObject *m_windowSeen = nullptr;
};

TEST_F(DocumentActionsWindowTest, ActionsJoinTheirMenusAndFollowTheSelection)
{
    QAction *finder = m_window->documentAction(QStringLiteral("showSessionInFinder"));
    QAction *split = m_window->documentAction(QStringLiteral("splitRecordings"));
    QAction *other = m_window->documentAction(QStringLiteral("consistencyCheck2"));
    ASSERT_TRUE(finder && split && other);
    EXPECT_TRUE(m_window->sessionMenu()->actions().contains(finder));
    EXPECT_TRUE(m_window->sessionMenu()->actions().contains(other));
    EXPECT_TRUE(m_window->recordingMenu()->actions().contains(split));
    // An unknown identifier gives null rather than a new action.
    EXPECT_EQ(m_window->documentAction(QStringLiteral("nothing")), nullptr);

    // With no session selected, the two commands that follow the selection turn off, while the one
    // flagged true stays on.
    m_window->sessionSelection()->clearSelection();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(finder->isEnabled());
    EXPECT_FALSE(split->isEnabled());
    EXPECT_TRUE(other->isEnabled());

    const FixtureSession *kot = m_contents.sessionWithFilecode(QStringLiteral("KOT-01"));
    const FixtureSession *aue = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    ASSERT_TRUE(kot && aue);
    DocumentWindowSide *side = m_document->windowSide();
    // The document's window side is the window object itself, so the calls through side act on
    // m_window.
    ASSERT_EQ(side, m_window.get());
    side->selectSessions({aue->id, kot->id, ObjectId()});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(finder->isEnabled());
    // Selected in list order, whatever order they were asked in.
    const QList<ObjectId> shown = side->shownSessionIds();
    const QList<ObjectId> selected = side->selectedSessionIds();
    ASSERT_EQ(selected.size(), 2);
    // AUE-01 is asked for first, but the earlier index in the shown list must come first in the
    // selection.
    EXPECT_LT(shown.indexOf(selected.at(0)), shown.indexOf(selected.at(1)));
    EXPECT_EQ(m_document->selectedSessions(), selected);
    // Polled rather than checked at once. The recording command must end disabled while sessions
    // are selected but no recording is.
    EXPECT_TRUE(waitUntil([split] { return !split->isEnabled(); }));

    // The handler runs with two sessions selected, so one entry of 2 is recorded.
    finder->trigger();
    EXPECT_EQ(m_calls, QList<int>{2});
    EXPECT_EQ(m_windowSeen, m_window.get());

    // Recordings of the selection: select the first one and the recording command wakes.
    ASSERT_TRUE(waitUntil([side] { return !side->shownRecordingIds().isEmpty(); }));
    // The first shown recording becomes the only selected one, and the selection read back must
    // match it.
    side->selectRecordings({side->shownRecordingIds().first()});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(split->isEnabled());
    EXPECT_EQ(side->selectedRecordingIds(), QList<ObjectId>{side->shownRecordingIds().first()});
}

TEST_F(DocumentActionsWindowTest, TheSideSelectsGroupsAndNamesTheFocusedList)
{
    DocumentWindowSide *side = m_window.get();
    const QModelIndex projects = groupWithIdentifier(m_contents.projectIdentifiers.first());
    ASSERT_TRUE(projects.isValid());
    // The path comes from the groups controller, so selecting by it must give back the same path
    // and the same group.
    const IndexPath path(m_window->groupsController()->indexPath(projects));
    side->selectGroup(path);
    ASSERT_TRUE(settle());
    EXPECT_EQ(side->groupSelectionIndexPath(), path);
    ASSERT_NE(side->selectedGroup(), nullptr);
    EXPECT_EQ(side->selectedGroup()->identifier(), m_contents.projectIdentifiers.first());

    // A one-element path names a top-level row of the sidebar.
    side->selectGroup(IndexPath{0});
    ASSERT_TRUE(settle());
    EXPECT_EQ(side->groupSelectionIndexPath(), IndexPath{0});

    m_window->activateWindow();
    m_window->sessionTable()->setFocus();
    // Checked only when the platform really moved focus to the table, since an inactive test
    // window may not receive it.
    if (QApplication::focusWidget() == m_window->sessionTable()) {
        EXPECT_EQ(side->focusedList(), DocumentWindowSide::FocusedList::Sessions);
    }
    // Scrolling to a row below the last one stays inside the list.
    side->scrollSessionToVisible(side->shownSessionIds().last(), 5);
}

} // namespace
} // namespace tessivar::test
