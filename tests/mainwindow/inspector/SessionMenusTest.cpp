/*
 * Tests `SessionMenus`, which fills two shared menus (session type and flag), takes their route
 * and keeps each entry's mark in step with the selected sessions. The fixture installs the menus
 * for a fresh saved document. Its `select` helper inserts sessions with given type or flag values,
 * saves them, closes the insertion's undo step and selects them. The cases cover handing the route
 * between documents, marks for single, mixed and invalid values, toggles saved at once in one undo
 * step, renamed flag labels and a database without the flag groups.
 */
#include "mainwindow/inspector/SessionMenus.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/Session.h"
#include "services/SharedMenu.h"
#include "store/ObjectContext.h"

#include "mainwindow/DocumentFixture.h"

#include <QSignalSpy>

namespace tessivar::test {
namespace {

using State = SharedMenu::State;
using Value = std::optional<qint64>;
constexpr State Off = State::Off;
constexpr State On = State::On;
constexpr State Mixed = State::Mixed;

// One character per menu entry — x for On, - for Mixed and . for Off — so a whole menu compares as
// one string such as "--..".
std::string statesText(const QList<State> &states)
{
    std::string text;
    for (State s : states)
        text += s == On ? 'x' : s == Mixed ? '-' : '.';
    return text;
}

// A saved database with the fixed sidebar groups; each case adds its sessions and selects
// them. The shared menus stand in for the application's.
class SessionMenusTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        document = create();
        ASSERT_TRUE(document);
        document->setWindowSide(&side);
        // `install` is what fills the shared menus and takes their route; every test relies on it
        // having run.
        menus = std::make_unique<SessionMenus>(document.get(), &typeMenu, &flagMenu);
        menus->install();
    }
    void TearDown() override
    {
        // Destroying an installed `SessionMenus` gives up the route, as the first test shows once
        // `otherMenus` goes out of scope.
        menus.reset();
        if (document)
            document->setWindowSide(nullptr);
    }

    // Sessions with the given values of `key`, saved and selected.
    QList<Session *> select(const QString &key, const QList<Value> &values)
    {
        ObjectContext *context = document->managedObjectContext();
        QList<Session *> sessions;
        for (const Value &value : values) {
            Session *session = Session::insert(*context);
            session->setFilecode(QStringLiteral("S%1").arg(sessions.size()));
            // Any key other than "flagged" sets the session type.
            if (key == QStringLiteral("flagged"))
                session->setFlagged(value);
            else
                session->setSessionType(value);
            sessions.append(session);
        }
        EXPECT_TRUE(document->save().ok());
        // The insertions' own undo step closes on the event loop.
        QCoreApplication::processEvents();
        QList<ObjectId> ids;
        for (Session *session : sessions)
            ids.append(session->objectId());
        document->selection()->setSelectedSessions(ids);
        return sessions;
    }

    FakeWindowSide side;
    std::unique_ptr<EVDocument> document;
    // The shared menus are declared before `menus`, so they are destroyed after the object that
    // points at them.
    SharedMenu typeMenu{QStringLiteral("Session Type")};
    SharedMenu flagMenu{QStringLiteral("Flag")};
    std::unique_ptr<SessionMenus> menus;
};

// The type menu has four entries whose images share their titles. The flag menu has seven entries,
// with images "0" to "6" and the default label names. The later install of another document takes
// the route from this one. This document's `uninstall` must leave the route with the other
// document.
TEST_F(SessionMenusTest, InstallFillsTheSharedMenusAndRoutesThemHere)
{
    EXPECT_EQ(typeMenu.entries(), SessionMenus::typeTitles());
    EXPECT_EQ(typeMenu.images(), SessionMenus::typeTitles());
    EXPECT_EQ(typeMenu.entries().size(), 4);
    EXPECT_EQ(flagMenu.entries().size(), 7);
    EXPECT_EQ(flagMenu.entries(), SidebarGroups::flagLabelNames(std::nullopt));
    EXPECT_EQ(flagMenu.images(), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(typeMenu.isEnabled());
    EXPECT_TRUE(flagMenu.isEnabled());
    EXPECT_EQ(typeMenu.routeOwner(), menus.get());

    // Another document's window comes to the front: the menus serve it, not this one.
    auto other = create(QStringLiteral("Other.tvr3sql"));
    ASSERT_TRUE(other);
    {
        SessionMenus otherMenus(other.get(), &typeMenu, &flagMenu);
        otherMenus.install();
        EXPECT_EQ(flagMenu.routeOwner(), &otherMenus);
        EXPECT_FALSE(menus->isInstalled());
        // The one left behind may not take the marks away from the front document.
        menus->uninstall();
        EXPECT_EQ(flagMenu.routeOwner(), &otherMenus);
    }
    // The front document's window went: nothing is routed, the items are off.
    EXPECT_EQ(flagMenu.routeOwner(), nullptr);
    EXPECT_FALSE(flagMenu.isEnabled());
    EXPECT_FALSE(typeMenu.trigger(0));
}

// The type values fold onto four entries: 0 to 2 are Auto, 3 and 4 Timer, 6 and 7 ROZ, and 9 to 11
// Box. -1, 99 and an unset value mark nothing. An entry is mixed when some but not all selected
// sessions fall under it; {0, -1} gives "-...".
TEST_F(SessionMenusTest, TypeMarksFollowTheSelectedSessions)
{
    struct Case {
        const char *name;
        QList<Value> types;
        std::string expected;  // x on, - mixed, . off; Auto, Timer, ROZ, Box
    };
    const QList<Case> cases = {
        {"nothing selected", {}, "...."},
        {"one Auto", {0}, "x..."},
        {"one Auto on battery", {1}, "x..."},
        {"one Box with a full card", {11}, "...x"},
        {"one without a mode", {-1}, "...."},
        {"one corrupted", {99}, "...."},
        {"one never given a mode", {std::nullopt}, "...."},
        {"Auto and Auto with a full card", {0, 2}, "x..."},
        {"Auto and Timer", {0, 3}, "--.."},
        {"Auto beside one without a mode", {0, -1}, "-..."},
        {"Auto beside a corrupted one", {1, 99}, "-..."},
        {"ROZ twice and Box", {6, 7, 10}, "..--"},
    };
    for (const Case &c : cases) {
        select(QStringLiteral("sessionType"), c.types);
        menus->updateTypeMenu();
        EXPECT_EQ(statesText(typeMenu.states()), c.expected) << c.name;
    }
}

// Flags 0 to 6 each mark their own entry, while 7, 12 and an unset flag mark none. A flag shared
// by all selected sessions is On and one held by only some is Mixed, so {0, 3} gives "-..-...".
TEST_F(SessionMenusTest, FlagMarksFollowTheSelectedSessions)
{
    struct Case {
        const char *name;
        QList<Value> flags;
        std::string expected;  // one mark per flag 0 to 6
    };
    const QList<Case> cases = {
        {"nothing selected", {}, "......."},
        {"one with flag 0", {0}, "x......"},
        {"one with flag 6", {6}, "......x"},
        {"one without a flag", {7}, "......."},
        {"one with a value past the flags", {12}, "......."},
        {"one never flagged", {std::nullopt}, "......."},
        {"flag 0 twice", {0, 0}, "x......"},
        {"flag 0 beside no flag", {0, 7}, "-......"},
        {"flag 0 beside a never flagged one", {std::nullopt, 0}, "-......"},
        {"flags 0 and 3", {0, 3}, "-..-..."},
        {"no flag twice", {7, 7}, "......."},
    };
    for (const Case &c : cases) {
        select(QStringLiteral("flagged"), c.flags);
        menus->updateFlagMenu();
        EXPECT_EQ(statesText(flagMenu.states()), c.expected) << c.name;
    }
}

// Each session is toggled on its own. A session already holding the entry's exact value is
// cleared: -1 for a type and 7 for a flag. Every other session is set to that value, for example
// Auto on {0, 4} gives {-1, 0]. The change is saved immediately as one undo step, and flag changes
// also redraw the sidebar.
TEST_F(SessionMenusTest, TogglesChangeAllSelectedInOneSavedUndoStep)
{
    struct Case {
        const char *name;
        QString key;
        int tag;
        QList<Value> before;
        QList<Value> after;
        std::string marksAfter;
    };
    const QString type = QStringLiteral("sessionType");
    const QString flag = QStringLiteral("flagged");
    const QList<Case> cases = {
        {"Auto on exact Auto and Timer on battery", type, 0, {0, 4}, {-1, 0}, "-..."},
        {"Auto on Auto on battery sets, not clears", type, 0, {1}, {0}, "x..."},
        {"Timer on exact Timer clears", type, 1, {3}, {-1}, "...."},
        {"Box on sessions without a mode", type, 3, {std::nullopt, 99}, {9, 9}, "...x"},
        {"a flag already carried is removed", flag, 3, {3}, {7}, "......."},
        {"flag 0 already carried is removed", flag, 0, {0}, {7}, "......."},
        {"flag 0 on mixed flags", flag, 0, {0, 7, 5}, {7, 0, 0}, "-......"},
        {"flag 0 on flags 2 and 5", flag, 0, {2, 5}, {0, 0}, "x......"},
        {"flag on never flagged", flag, 6, {std::nullopt}, {6}, "......x"},
    };
    QUndoStack *undo = document->undoManager();
    for (const Case &c : cases) {
        const QList<Session *> sessions = select(c.key, c.before);
        const int steps = undo->count();
        const int redraws = side.redraws;
        SharedMenu &menu = c.key == type ? typeMenu : flagMenu;
        QSignalSpy marked(&menu, &SharedMenu::statesChanged);

        // The choice reaches the document through the shared menu's route.
        ASSERT_TRUE(menu.trigger(c.tag)) << c.name;

        for (int i = 0; i < sessions.size(); ++i) {
            const Value now = c.key == type ? sessions.at(i)->sessionType()
                                            : sessions.at(i)->flagged();
            EXPECT_EQ(now, c.after.at(i)) << c.name << ", session " << i;
        }
        EXPECT_FALSE(document->isDocumentEdited()) << c.name << ": saved at once";
        EXPECT_EQ(undo->count(), steps + 1) << c.name;
        if (c.key == flag)
            EXPECT_GT(side.redraws, redraws) << c.name << ": the sidebar redraws";
        // The marks follow a moment later.
        if (statesText(menu.states()) != c.marksAfter)
            marked.wait(2000);
        EXPECT_EQ(statesText(menu.states()), c.marksAfter) << c.name;

        // One undo step takes back the whole choice.
        undo->undo();
        for (int i = 0; i < sessions.size(); ++i) {
            const Value now = c.key == type ? sessions.at(i)->sessionType()
                                            : sessions.at(i)->flagged();
            EXPECT_EQ(now, c.before.at(i)) << c.name << ", undone " << i;
        }
    }
}

// `updateFlagLabels` renames both the flag groups and the menu entries without adding an undo
// step. The count is 0 because this test never inserts sessions.
TEST_F(SessionMenusTest, LabelNamesRenameTheFlagGroupsAndEntries)
{
    const QStringList names = {"Done", "Check", "Bats", "Noise", "Later", "Grey", "Other"};
    menus->updateFlagLabels(names);
    QStringList groupNames;
    for (Group *group : menus->flagGroups())
        groupNames.append(group->name());
    EXPECT_EQ(groupNames, names);
    EXPECT_EQ(flagMenu.entries(), names);
    // A renamed label is no step the user could undo.
    EXPECT_EQ(document->undoManager()->count(), 0);

    // A short list renames the first flags; the others keep their default names.
    menus->updateFlagLabels(QStringList{"Only"});
    const QStringList defaults = SidebarGroups::flagLabelNames(std::nullopt);
    EXPECT_EQ(flagMenu.entries().first(), QStringLiteral("Only"));
    EXPECT_EQ(flagMenu.entries().mid(1), defaults.mid(1));
}

TEST_F(SessionMenusTest, WithoutAFlaggedGroupThereIsNoFlagMenu)
{
    // Delete the FLAGGED group (the last top-level group by sortBy).
    ObjectContext *context = document->managedObjectContext();
    const QList<Group *> flags = menus->flagGroups();
    ASSERT_FALSE(flags.isEmpty());
    // The flag groups' parent is deleted, and a fresh install then finds no flag groups.
    Group *flagged = flags.first()->myParent();
    ASSERT_TRUE(context->deleteObject(flagged).ok());
    ASSERT_TRUE(document->save().ok());

    SessionMenus again(document.get(), &typeMenu, &flagMenu);
    again.install();
    // With no flag groups, the flag menu is empty, disabled and refuses triggers, while the type
    // menu still works.
    EXPECT_TRUE(flagMenu.entries().isEmpty());
    EXPECT_FALSE(flagMenu.isEnabled());
    EXPECT_FALSE(flagMenu.trigger(0));
    EXPECT_TRUE(typeMenu.isEnabled());
}

} // namespace
} // namespace tessivar::test
