// The chain from session selection to recordings, the rebuild after undo and redo, the
// sidebar tree's order and refresh, and the selection kept across save and reopen.
#include "mainwindow/SelectionFixture.h"

#include "base/Archive.h"

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Each test gets a fresh fixture, so it also gets its own FixtureDocument. The helpers turn the
// session indices used in the cases into what the window should show, looked up in
// document.facts().
class SelectionChainTest : public ::testing::Test {
protected:
    // Builds the union of recordingIds over the given session indices. A recording shared by two
    // sessions counts once, and an empty list gives an empty set, which is what the "none" case
    // expects to see listed.
    QSet<ObjectId> recordingsOf(const QList<int> &sessions) const
    {
        QSet<ObjectId> ids;
        for (int i : sessions)
            for (const ObjectId &id : document.facts().at(i).recordingIds)
                ids.insert(id);
        return ids;
    }
    // Returns the id of each session at the given indices. The result is a set, so order is lost;
    // selectSessions takes the ids in that form.
    QSet<ObjectId> sessionIds(const QList<int> &sessions) const
    {
        QSet<ObjectId> ids;
        for (int i : sessions)
            ids.insert(document.facts().at(i).id);
        return ids;
    }

    // Built anew for each test, so saves and edits in one test never reach another.
    FixtureDocument document;
};

TEST_F(SelectionChainTest, SelectedSessionsListTheirRecordingsByTime)
{
    OpenWindow window(document.path());
    // "ALL SESSIONS" lists every session, so any index in the cases below can be selected.
    window.selectGroup(QStringLiteral("ALL SESSIONS"));

    struct Case {
        const char *name;
        QList<int> sessions;
    };
    // The cases cover an empty selection, a session with recordings, a session without any, and
    // several sessions at once. The counts are as the case names state; the indices come from the
    // fixture facts.
    const Case cases[] = {
        {"none", {}},
        {"one with three", {3}},
        {"one without any", {4}},
        {"three", {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the previous selection, so the listed recordings must equal exactly
        // the new sessions' union, with nothing left over.
        window.selectSessions(sessionIds(c.sessions));
        EXPECT_EQ(window.listedRecordings(), recordingsOf(c.sessions));
        // previous starts out invalid, so the first row always passes. Each later row must be no
        // earlier than the row above: ascending time, with equal times allowed.
        QDateTime previous;
        for (int row = 0; row < window.recordings->rowCount(); ++row) {
            const QDateTime time = window.recordings->recordingAt(row)->recordingTime();
            EXPECT_TRUE(!previous.isValid() || previous <= time) << row;
            previous = time;
        }
    }
}

TEST_F(SelectionChainTest, OneSessionRepairsItsCountWithoutAnUndoStep)
{
    OpenWindow window(document.path());
    window.selectGroup(QStringLiteral("ALL SESSIONS"));
    // Selecting only WrongCountSession starts the repair of its stored recordings count.
    window.selectSessions(sessionIds({WrongCountSession}));

    auto *session = dynamic_cast<Session *>(
        window.context->objectWithId(document.facts().at(WrongCountSession).id));
    ASSERT_NE(session, nullptr);
    // The test writes the expected count as the index % 4, the fixture's number of recordings for
    // that session.
    EXPECT_EQ(session->recordingsCount(), std::optional<qint64>(WrongCountSession % 4));
    QCoreApplication::processEvents(); // an implicit undo group would close here
    // The stack is still empty after the event loop ran, so the repair was written with undo
    // registration off, and registration is back on afterwards.
    EXPECT_EQ(window.undoStack.count(), 0);
    EXPECT_TRUE(window.context->isUndoRegistrationEnabled());
    // Nor does it leave the document with unsaved changes nobody made.
    EXPECT_FALSE(window.context->hasChanges());

    // With the user's own edits unsaved, the repair waits for their save: it never saves
    // them behind the user's back.
    window.context->refresh(session, false);
    // The next session serves as the user's own edit. Its comment is saved once as "unsaved"
    // together with the planted wrong count of 99, and is then changed again without saving.
    auto *other = dynamic_cast<Session *>(window.context->objectWithId(
        document.facts().at(WrongCountSession + 1).id));
    ASSERT_NE(other, nullptr);
    other->setComment(QStringLiteral("unsaved"));
    session->setRecordingsCount(99);
    ASSERT_TRUE(window.context->save().ok());
    other->setComment(QStringLiteral("still unsaved"));
    // Clearing the selection and then reselecting gives the chain a new single-session selection,
    // so the repair runs again over the wrong count that was just saved.
    window.selectSessions({});
    window.selectSessions(sessionIds({WrongCountSession}));
    EXPECT_EQ(session->recordingsCount(), std::optional<qint64>(WrongCountSession % 4));
    // A second ObjectContext on the same store reads what was persisted. The comment there is
    // still "unsaved", not "still unsaved", so the repair stored the count without saving the
    // user's pending edit.
    ObjectContext reader(window.store);
    auto stored = reader.existingObject(other->objectId());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(dynamic_cast<Session *>(stored.value())->comment(), QStringLiteral("unsaved"));
}

// The recordings filter narrows the list, not the session: the repaired count is the
// number of all its recordings, stored without an undo step and without unsaved changes.
TEST_F(SelectionChainTest, CountRepairCountsRecordingsTheFilterHides)
{
    // Index 7 is the fixture session with three recordings; its filename filter below is written
    // as S7_0.raw.
    constexpr int ThreeRecordings = 7;
    OpenWindow window(document.path());
    window.selectGroup(QStringLiteral("ALL SESSIONS"));
    auto *three = dynamic_cast<Session *>(
        window.context->objectWithId(document.facts().at(ThreeRecordings).id));
    ASSERT_NE(three, nullptr);
    // With undo registration off, the wrong count of 99 is planted and saved without leaving an
    // undo step. This lets every case below expect undoStack.count() to be 0.
    window.context->setUndoRegistrationEnabled(false);
    three->setRecordingsCount(99);
    ASSERT_TRUE(window.context->save().ok());
    window.context->setUndoRegistrationEnabled(true);

    struct Case {
        const char *name;
        int session;
        const char *filter;
        int listed;
    };
    // Session 2 already has the right count. The other two cases hold wrong counts. A filter of
    // 'none' hides every recording, while the S7_0.raw filter keeps one of the three.
    const Case cases[] = {
        {"right count, nothing listed", 2, "filename == 'none'", 0},
        {"wrong count, nothing listed", WrongCountSession, "filename == 'none'", 0},
        {"wrong count, one of three listed", ThreeRecordings, "filename == 'S7_0.raw'", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is cleared before the filter changes, so the next selectSessions is a new
        // selection that runs the repair.
        window.selectSessions({});
        auto filter = Predicate::fromFormat(QString::fromLatin1(c.filter));
        ASSERT_TRUE(filter.ok());
        ASSERT_TRUE(window.recordings->setFilterPredicate(filter.value()).ok());
        const ObjectId id = document.facts().at(c.session).id;
        window.selectSessions({id});
        EXPECT_EQ(window.recordings->rowCount(), c.listed);

        // The expected count is the fact's full number of recordings, not c.listed. In the last
        // case one row is listed, yet the session must still count all three.
        const std::optional<qint64> all(document.facts().at(c.session).recordings);
        auto *session = dynamic_cast<Session *>(window.context->objectWithId(id));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->recordingsCount(), all);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.undoStack.count(), 0);
        EXPECT_FALSE(window.context->hasChanges());
        // The reader confirms that the repaired count reached the store. Together with
        // hasChanges() being false, this shows the count was stored directly rather than left
        // pending.
        ObjectContext reader(window.store);
        auto stored = reader.existingObject(id);
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(dynamic_cast<Session *>(stored.value())->recordingsCount(), all);
    }
}

TEST_F(SelectionChainTest, UndoAndRedoRebuildTheSessionSetButEditsDoNot)
{
    OpenWindow window(document.path());
    // Session 2 carries flag 2, so it starts out of this group's list; setting its flag to 1 moves
    // it in.
    window.selectGroup(QStringLiteral("Check!")); // flagged == 1
    const ObjectId moved = document.facts().at(2).id; // flagged 2
    ASSERT_FALSE(window.listedSessions().contains(moved));
    // Session 1 is selected so the test can check that the selection survives each rebuild.
    window.selectSessions({document.facts().at(1).id});

    auto *session = dynamic_cast<Session *>(window.context->objectWithId(moved));
    // The begin/end pair turns the flag change into exactly one undo step.
    window.context->beginUndoGroup(QStringLiteral("Set Flag"));
    session->setFlagged(1);
    window.context->endUndoGroup();
    ASSERT_EQ(window.undoStack.count(), 1);
    // A new edit is not an undo: the caller decides when the set follows.
    EXPECT_FALSE(window.chain->isRebuildScheduled());
    // After a plain edit the test itself asks for the set, and settle() waits for the chain to
    // finish.
    window.chain->generateSet();
    ASSERT_TRUE(window.settle());
    EXPECT_TRUE(window.listedSessions().contains(moved));
    // The selected session survived the rebuild.
    EXPECT_EQ(window.chain->selectedSessionIds(), QList<ObjectId>{document.facts().at(1).id});

    // An undo schedules a rebuild, but the list stays as it was until the delay has passed and
    // settle() runs.
    window.undoStack.undo();
    EXPECT_TRUE(window.chain->isRebuildScheduled());
    EXPECT_TRUE(window.listedSessions().contains(moved)); // not before the delay
    ASSERT_TRUE(window.settle());
    EXPECT_FALSE(window.listedSessions().contains(moved));

    window.undoStack.redo();
    EXPECT_TRUE(window.chain->isRebuildScheduled());
    ASSERT_TRUE(window.settle());
    EXPECT_TRUE(window.listedSessions().contains(moved));

    // Undo, then a new edit in place of the undone one: the stack's index moves as a
    // redo's would, but this is an edit.
    window.undoStack.undo();
    // After undo, index() is 0. The new edit drops the redo step and moves index() to 1, the same
    // as a redo would, yet no rebuild is scheduled.
    ASSERT_TRUE(window.settle());
    window.context->beginUndoGroup(QStringLiteral("Set Flag"));
    session->setFlagged(3);
    window.context->endUndoGroup();
    EXPECT_EQ(window.undoStack.index(), 1);
    EXPECT_FALSE(window.chain->isRebuildScheduled());
}

TEST_F(SelectionChainTest, SidebarOrdersBySortByAndFollowsGroupChanges)
{
    OpenWindow window(document.path());
    // Collects the top-level names in row order; the order expected below is the one the test name
    // ties to each group's sortBy.
    QStringList top;
    for (int row = 0; row < window.sidebar->rowCount(); ++row)
        top << window.sidebar->index(row, 0).data().toString();
    EXPECT_EQ(top, (QStringList{"ALL SESSIONS", "PROJECTS", "LOCATIONS", "HISTORY", "FILTER",
                                "FLAGGED"}));
    const QModelIndex flagged = window.groupNamed(QStringLiteral("FLAGGED"));
    // FLAGGED has seven children. The child at row 3 is "Half ways", with identifier "3". The
    // child at row 2 reports as many sessions as the fixture holds with flag 2.
    ASSERT_EQ(window.sidebar->rowCount(flagged), 7);
    EXPECT_EQ(window.sidebar->index(3, 0, flagged).data().toString(), QStringLiteral("Half ways"));
    EXPECT_EQ(window.sidebar->index(3, 0, flagged).data(SidebarTreeModel::IdentifierRole),
              QStringLiteral("3"));
    EXPECT_EQ(window.sidebar->index(2, 0, flagged).data(SidebarTreeModel::SessionCountRole),
              qint64(document.sessionsWhere([](auto &f) { return f.flag == 2; }).size()));
    // indexPath gives row numbers from the top down: FLAGGED is top-level row 5, and the child is
    // row 3 under it.
    EXPECT_EQ(window.sidebar->indexPath(window.sidebar->index(3, 0, flagged)),
              (QList<int>{5, 3}));

    window.selectGroup(QStringLiteral("P1"));
    // Remembered so the test can show that the tree rebuild later leaves P1's session list
    // unchanged.
    const int p1Sessions = window.sessions->rowCount();

    // A renamed group repaints in place; a new group rebuilds the tree around the
    // selection, which stays on its group.
    Group *p1 = window.chain->selectedGroup();
    ASSERT_NE(p1, nullptr);
    // Counts model resets, to tell a repaint in place (no reset) from a full rebuild (one reset).
    int resets = 0;
    QObject::connect(window.sidebar.get(), &QAbstractItemModel::modelReset,
                     [&resets] { ++resets; });
    p1->setName(QStringLiteral("P1 renamed"));
    ASSERT_TRUE(window.context->save().ok());
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(window.groupNamed(QStringLiteral("P1 renamed")).isValid());

    // A new group under PROJECTS with sortBy -5. After the save it forces one reset.
    Group *added = Group::insert(*window.context);
    added->setName(QStringLiteral("P0"));
    added->setSortBy(-5);
    added->setMyParent(window.sidebar->groupAt(window.groupNamed(QStringLiteral("PROJECTS"))));
    ASSERT_TRUE(window.context->save().ok());
    EXPECT_EQ(resets, 1);
    // settle() waits for the rebuild to put the selection back on P1.
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.chain->selectedGroup(), p1);
    // P0's lower sortBy puts it at row 0, which pushes P1 to row 1.
    EXPECT_EQ(window.sidebar->indexOf(p1).row(), 1); // P0 now sorts first
    EXPECT_EQ(window.sessions->rowCount(), p1Sessions);
}

TEST_F(SelectionChainTest, SelectionSurvivesSaveAndReopen)
{
    // metadata outlives each scoped block, so a later window can restore what an earlier one
    // wrote.
    QVariantMap metadata;
    const QSet<ObjectId> chosen = sessionIds({2, 10});
    {
        OpenWindow window(document.path());
        window.selectGroup(QStringLiteral("New")); // flagged == 2: sessions 2, 10, 18
        window.selectSessions(chosen);
        // The test starts from the store's current metadata so other keys are kept. writeSelection
        // adds the selection keys, and setMetadata persists them before the window closes.
        metadata = window.store->metadata();
        window.chain->writeSelection(metadata);
        ASSERT_TRUE(window.store->setMetadata(metadata).ok());
    }
    {
        OpenWindow window(document.path());
        // restoreSelection returns true because the keys are present; the last block shows it
        // returns false without them.
        EXPECT_TRUE(window.chain->restoreSelection(window.store->metadata()));
        // The restore finishes asynchronously, so the test waits for two selected sessions and no
        // pending work.
        ASSERT_TRUE(waitUntil([&] {
            return window.chain->selectedSessionIds().size() == 2
                && !window.chain->hasPendingWork();
        }));
        EXPECT_EQ(window.chain->selectedGroup()->name(), QStringLiteral("New"));
        const QList<ObjectId> selected = window.chain->selectedSessionIds();
        // The selected ids are compared as a set, so their order does not matter.
        EXPECT_EQ(QSet<ObjectId>(selected.cbegin(), selected.cend()), chosen);
        EXPECT_EQ(window.listedRecordings(), recordingsOf({2, 10}));
    }
    {
        // Saved rows beyond the list are dropped; a path beyond the tree is clamped.
        OpenWindow window(document.path());
        // The sidebar path {5, 40} asks for row 5, which is FLAGGED, and then child 40, beyond its
        // seven children; the test expects the clamped result to land on "Marked". Among the
        // session rows {0, 2, 99}, 99 is dropped and rows 0 and 2 are kept in order.
        QVariantMap shrunk = metadata;
        shrunk.insert(SelectionChain::SidebarSelectionKey,
                      Archive::archive(QVariantList{5, 40}).value());
        shrunk.insert(SelectionChain::SessionSelectionKey,
                      Archive::archive(QVariantList{0, 2, 99}).value());
        EXPECT_TRUE(window.chain->restoreSelection(shrunk));
        ASSERT_TRUE(waitUntil([&] { return !window.chain->selectedSessionIds().isEmpty(); }));
        EXPECT_EQ(window.chain->selectedGroup()->name(), QStringLiteral("Marked"));
        EXPECT_EQ(window.chain->selectedSessionIds(),
                  (QList<ObjectId>{window.sessions->idAt(0), window.sessions->idAt(2)}));
    }
    {
        // Without the keys the first top-level group is selected.
        OpenWindow window(document.path());
        // With an empty map the call returns false. Waiting until all SessionCount sessions are
        // listed means the default group has loaded.
        EXPECT_FALSE(window.chain->restoreSelection({}));
        ASSERT_TRUE(waitUntil([&] { return window.sessions->rowCount() == SessionCount; }));
        EXPECT_EQ(window.chain->selectedGroup()->name(), QStringLiteral("ALL SESSIONS"));
    }
}

} // namespace
