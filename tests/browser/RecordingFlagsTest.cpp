/*
 * Tests the flag state of a selection and the toggling of one flag across two recordings of the
 * fixture survey. SetUp writes the starting flags outside the undo history and saves them, so each
 * test begins with an empty undo stack. State is found by counting the recordings that have the
 * flag. Toggling sets or clears the flag on both recordings in a single named undo step.
 */
#include "browser/RecordingFlags.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QUndoStack>

#include <gtest/gtest.h>

using namespace tessivar;
using RecordingFlags::Flag;
using RecordingFlags::State;

namespace {

class RecordingFlagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = test::FixtureDocument::writeAndOpen(
            m_home.file(QStringLiteral("Survey.tvr3sql")), m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_document = std::move(opened->document);
        // This takes the first two recordings across all sessions, in fixture order.
        for (const auto &session : opened->contents.sessions)
            for (const ObjectId &id : session.recordings)
                if (m_pair.size() < 2)
                    m_pair.append(id);
        ASSERT_EQ(m_pair.size(), 2);
        // One marked, one not; neither audited; both unsafe. Not an edit to undo.
        context().setUndoRegistrationEnabled(false);
        setFlags(0, true, false, true);
        setFlags(1, false, false, true);
        context().setUndoRegistrationEnabled(true);
        ASSERT_TRUE(context().save());
    }
    ObjectContext &context() { return *m_document->managedObjectContext(); }
    Recording *recording(int i)
    {
        return dynamic_cast<Recording *>(context().existingObject(m_pair[i]).value());
    }
    void setFlags(int i, bool marked, bool audited, bool unsafe)
    {
        recording(i)->setMarked(marked);
        recording(i)->setAudited(audited);
        recording(i)->setUnsafe(unsafe);
    }
    // Reads the selection's state for one flag from the context through RecordingFlags::state and
    // unwraps the result.
    State stored(Flag flag) { return RecordingFlags::state(context(), m_pair, flag).value(); }

    test::TempHome m_home;
    std::unique_ptr<EVDocument> m_document;
    QList<ObjectId> m_pair;
};

} // namespace

TEST_F(RecordingFlagsTest, StateOfTheSelectionByCounting)
{
    EXPECT_EQ(stored(Flag::Marked), State::Some);
    EXPECT_EQ(stored(Flag::Audited), State::None);
    EXPECT_EQ(stored(Flag::Unsafe), State::All);
    // Opacity per state: Some gives 0.5, All gives 1.0 and None gives 0.6.
    EXPECT_DOUBLE_EQ(RecordingFlags::opacity(State::Some), 0.5);
    EXPECT_DOUBLE_EQ(RecordingFlags::opacity(State::All), 1.0);
    EXPECT_DOUBLE_EQ(RecordingFlags::opacity(State::None), 0.6);
    // An empty selection counts as None.
    EXPECT_EQ(RecordingFlags::state(context(), {}, Flag::Marked).value(), State::None);
}

TEST_F(RecordingFlagsTest, ToggleSetsEveryRecordingInOneUndoStep)
{
    QUndoStack *undo = context().undoStack();
    // Toggling from Some sets the flag on every recording, so the state becomes All, in a single
    // step.
    auto state = RecordingFlags::toggle(context(), m_pair, Flag::Marked, State::Some);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, State::All);
    EXPECT_EQ(recording(0)->marked(), true);
    EXPECT_EQ(recording(1)->marked(), true);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Set Marked"));
    ASSERT_TRUE(context().save());
    EXPECT_EQ(stored(Flag::Marked), State::All);

    // Toggling from All clears the flag on both recordings, adding a second undo step.
    state = RecordingFlags::toggle(context(), m_pair, Flag::Marked, *state);
    EXPECT_EQ(*state, State::None);
    EXPECT_EQ(recording(0)->marked(), false);
    EXPECT_EQ(recording(1)->marked(), false);
    EXPECT_EQ(undo->count(), 2);

    undo->undo();
    EXPECT_EQ(recording(0)->marked(), true);
    EXPECT_EQ(recording(1)->marked(), true);
    // The second undo returns to the setup state: the first recording marked and the second not.
    undo->undo();
    EXPECT_EQ(recording(0)->marked(), true);
    EXPECT_EQ(recording(1)->marked(), false);
    // The other flags were not touched.
    EXPECT_EQ(recording(1)->unsafe(), true);
    EXPECT_EQ(recording(1)->audited(), false);
}
