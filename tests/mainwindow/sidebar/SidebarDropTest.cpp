// Drops in the sidebar: which are allowed, what a session drop does to each kind of
// target, and how groups move among their siblings, each drop one undo step.
#include "mainwindow/SidebarFixture.h"

#include "mainwindow/tables/SessionTableDrag.h"
#include "mainwindow/sidebar/SidebarDrop.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"

#include <QMimeData>

using namespace tessivar;
using namespace tessivar::test;

namespace {

using Operation = SidebarDropDecision::Operation;
using Target = SidebarDropDecision::Target;
using Kind = SidebarDragKind;

// One named row of the validation table: a proposal and the decision expected for it.
struct ValidationCase {
    const char *name;
    SidebarDropProposal proposal;
    SidebarDropDecision expected;
};

// Every proposal made here has hasGroup set. The defaults mean row 0, no child position (-1, a
// drop onto the row rather than between its children) and a drag from the same window.
SidebarDropProposal proposal(Kind kind, bool canDD, bool isFolder, int row = 0,
                             int childIndex = -1, bool sameWindow = true)
{
    SidebarDropProposal p;
    p.sameWindow = sameWindow;
    p.kind = kind;
    p.hasGroup = true;
    p.canDD = canDD;
    p.isFolder = isFolder;
    p.row = row;
    p.childIndex = childIndex;
    return p;
}

TEST(SidebarDropValidation, DecidesEveryProposalByTheRules)
{
    // A default-constructed decision stands for a refusal, so refused rows compare equal to it.
    const SidebarDropDecision refused;
    // The same as a group drop onto a folder, except that hasGroup is cleared to model the pointer
    // over no group, that is the invisible root.
    SidebarDropProposal onRoot = proposal(Kind::Groups, true, true);
    onRoot.hasGroup = false;
    // Traced: groups dropped onto a project at row 2 are moved into the project's parent at index
    // 3, just after it. Dropped onto a folder they target the folder with index -1, whatever child
    // position was proposed. Sessions are only linked to a row that is not a folder and allows
    // drops, and any proposal from another window, or with no drag kind, is refused.
    const ValidationCase cases[] = {
        {"sessions onto a project", proposal(Kind::Sessions, true, false, 3),
         {Operation::Link, Target::Proposed, -1}},
        {"sessions onto a flag or a location group", proposal(Kind::Sessions, true, false, 0),
         {Operation::Link, Target::Proposed, -1}},
        {"sessions onto FLAGGED or a project folder", proposal(Kind::Sessions, true, true),
         refused},
        {"sessions between the rows of a folder", proposal(Kind::Sessions, true, true, 1, 2),
         refused},
        {"sessions onto a group without drops", proposal(Kind::Sessions, false, false),
         refused},
        {"groups onto a folder go on the folder", proposal(Kind::Groups, true, true, 2, 4),
         {Operation::Move, Target::Proposed, -1}},
        {"groups onto a project go right after it", proposal(Kind::Groups, true, false, 2),
         {Operation::Move, Target::ParentOfProposed, 3}},
        {"groups onto a group without drops", proposal(Kind::Groups, false, true), refused},
        {"sessions from another window",
         proposal(Kind::Sessions, true, false, 0, -1, false), refused},
        {"groups from another window", proposal(Kind::Groups, true, true, 0, -1, false),
         refused},
        {"nothing of ours on the pasteboard", proposal(Kind::None, true, false), refused},
        {"onto the invisible root", onRoot, refused},
    };
    for (const ValidationCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SidebarDrop::validateDrop(c.proposal), c.expected);
    }
}

TEST(SidebarDropValidation, GroupDragsKeepTheirIdsAndRefuseForeignData)
{
    const ObjectId a(QStringLiteral("Group"), 4, QStringLiteral("store"));
    const ObjectId session(QStringLiteral("Session"), 5, QStringLiteral("store"));
    // The payload mixes one group id with one session id.
    auto bytes = GroupDragAndDropType::encode({a, session});
    ASSERT_TRUE(bytes.ok());
    auto back = GroupDragAndDropType::decode(*bytes);
    ASSERT_TRUE(back.ok());
    // Only the id with the "Group" entity survives decoding. Junk bytes fail outright, while a
    // session-table payload decodes without error but names no group.
    EXPECT_EQ(*back, QList<ObjectId>{a});
    EXPECT_FALSE(GroupDragAndDropType::decode(QByteArray("junk")).ok());
    // A drag of sessions names no group.
    auto sessions = GroupDragAndDropType::decode(SessionTableDrag::encode({session}).value());
    ASSERT_TRUE(sessions.ok());
    EXPECT_TRUE(sessions->isEmpty());
}

// Starts every test with one project, "Rhine", a location "Wald" in "Germany", and three sessions
// S0 to S2.
class SidebarDropTest : public SidebarFixture {
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        project = addProject(QStringLiteral("Rhine"));
        wald = addLocation(QStringLiteral("Wald"), QStringLiteral("Germany"));
        for (int i = 0; i < 3; ++i)
            sessions << addSession(QStringLiteral("S%1").arg(i));
        // The data is saved and the location groups rebuilt before the model is made, so the model
        // starts with Germany/Wald already in the tree.
        ASSERT_TRUE(document->save().ok());
        ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context).ok());
        model = std::make_unique<SidebarTreeModel>(context);
        // Lets queued events run before any test body starts.
        QCoreApplication::processEvents();
    }

    QModelIndex indexOf(const Group *group) const { return model->indexOf(group); }

    // m_mimes owns every QMimeData made here, so it lives until the fixture is destroyed. The
    // encoded session ids go under the session table's MIME type.
    QMimeData *sessionDrag(const QList<ObjectId> &ids)
    {
        auto *mime = new QMimeData;
        mime->setData(SessionTableDrag::MimeType, SessionTableDrag::encode(ids).value());
        m_mimes.emplace_back(mime);
        return mime;
    }
    // Builds the payload through the model's own mimeData from the groups' indexes, so it matches
    // what a real drag from the sidebar carries.
    QMimeData *groupDrag(const QList<const Group *> &groups)
    {
        QModelIndexList rows;
        for (const Group *group : groups)
            rows << indexOf(group);
        QMimeData *mime = model->mimeData(rows);
        m_mimes.emplace_back(mime);
        return mime;
    }

    QList<ObjectId> sessionIds() const
    {
        QList<ObjectId> ids;
        for (const Session *s : sessions)
            ids << s->objectId();
        return ids;
    }

    Group *project = nullptr;
    Location *wald = nullptr;
    QList<Session *> sessions;
    std::unique_ptr<SidebarTreeModel> model;
    // Holds every payload made during a test, including a nullptr from a refused mimeData call.
    std::vector<std::unique_ptr<QMimeData>> m_mimes;
};

// Each case links all three sessions to a different kind of target. It then checks the change, the
// count badge, that nothing is left unsaved and that the drop took exactly one undo step. Undoing
// that step must restore the sessions and set the badge to 0.
TEST_F(SidebarDropTest, SessionsDroppedOnEachTargetAreSavedInOneUndoStep)
{
    Group *germany = childNamed(top(QStringLiteral("locations")), QStringLiteral("Germany"));
    ASSERT_NE(germany, nullptr);
    Group *waldGroup = childNamed(germany, QStringLiteral("Wald"));
    struct Case {
        const char *name;
        Group *target;
        std::function<bool(const Session *)> changed;
    };
    const Case cases[] = {
        {"flag group", flagGroup(4),
         [](const Session *s) { return s->flagged() == 4; }},
        {"location group", waldGroup,
         [this](const Session *s) { return s->myLocation() == wald; }},
        {"project", project,
         [this](const Session *s) {
             return s->projectID() == project->identifier() && s->project() == "Rhine";
         }},
    };
    // A session deleted after the drag began is skipped.
    Session *gone = addSession(QStringLiteral("gone"));
    ASSERT_TRUE(document->save().ok());
    const ObjectId goneId = gone->objectId();
    ASSERT_TRUE(context->deleteObject(gone).ok());
    ASSERT_TRUE(document->save().ok());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.target, nullptr);
        // Queued events run before the undo index is read, so work left over from earlier changes
        // is not counted as part of this drop.
        QCoreApplication::processEvents();
        const int steps = document->undoManager()->index();
        QList<ObjectId> ids = sessionIds();
        // The dead id goes in the middle of the list, so skipping it must not stop the sessions
        // after it.
        ids.insert(1, goneId);
        QMimeData *mime = sessionDrag(ids);
        const QModelIndex on = indexOf(c.target);
        // Row -1 with a parent index means a drop onto the target row itself.
        ASSERT_TRUE(model->canDropMimeData(mime, Qt::LinkAction, -1, 0, on));
        ASSERT_TRUE(model->dropMimeData(mime, Qt::LinkAction, -1, 0, on));
        for (const Session *s : sessions)
            EXPECT_TRUE(c.changed(s));
        // The badge counts them (a location's count comes from one read of all).
        EXPECT_EQ(indexOf(c.target).data(SidebarTreeModel::SessionCountRole).toLongLong(),
                  sessions.size());
        // The drop saved its own changes.
        EXPECT_FALSE(context->hasChanges());
        EXPECT_EQ(document->undoManager()->index(), steps + 1);
        document->undoManager()->undo();
        for (const Session *s : sessions)
            EXPECT_FALSE(c.changed(s));
        EXPECT_EQ(indexOf(c.target).data(SidebarTreeModel::SessionCountRole).toLongLong(), 0);
    }
}

// FLAGGED, the projects header, a folder, history and filters must all refuse a session link. The
// flags recorded before the drops are compared afterwards, and no unsaved change may remain, so a
// refusal must not have written anything.
TEST_F(SidebarDropTest, SessionsAreRefusedByFoldersAndHeaders)
{
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    QMimeData *mime = sessionDrag(sessionIds());
    QList<std::optional<qint64>> flags;
    for (const Session *s : sessions)
        flags << s->flagged();
    const QList<Group *> targets{top(QStringLiteral("flagged")), top(QStringLiteral("projects")),
                                 folder, top(QStringLiteral("history")),
                                 top(QStringLiteral("filters"))};
    for (const Group *target : targets) {
        SCOPED_TRACE(target->name().toStdString());
        EXPECT_FALSE(model->canDropMimeData(mime, Qt::LinkAction, -1, 0, indexOf(target)));
        EXPECT_FALSE(model->dropMimeData(mime, Qt::LinkAction, -1, 0, indexOf(target)));
    }
    for (int i = 0; i < sessions.size(); ++i)
        EXPECT_EQ(sessions.at(i)->flagged(), flags.at(i));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(SidebarDropTest, GroupsMoveAmongTheirSiblingsAndStayNumbered)
{
    // The projects header, whose children are compared by name and by sort order below.
    Group *root = top(QStringLiteral("projects"));
    Group *b = addProject(QStringLiteral("B"));
    Group *c = addProject(QStringLiteral("C"));
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *x = addProject(QStringLiteral("X"), folder);
    // The tree is reloaded so the model shows the groups just added.
    model->reload();
    ASSERT_EQ(childNames(root), (QStringList{QStringLiteral("Rhine"), QStringLiteral("B"),
                                             QStringLiteral("C"), QStringLiteral("Folder")}));

    // Onto a project: right after it.
    QCoreApplication::processEvents();
    // This test counts steps with count(), while the session test uses index().
    int steps = document->undoManager()->count();
    // Traced: C dropped onto Rhine goes right after it, giving Rhine, C, B, Folder. The sort
    // values are then renumbered 0 to 3 to match.
    ASSERT_TRUE(model->dropMimeData(groupDrag({c}), Qt::MoveAction, -1, 0, indexOf(project)));
    EXPECT_EQ(childNames(root), (QStringList{QStringLiteral("Rhine"), QStringLiteral("C"),
                                             QStringLiteral("B"), QStringLiteral("Folder")}));
    EXPECT_EQ(childSortBys(root), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(document->undoManager()->count(), steps + 1);

    // Dragging three groups moves the last only; onto a folder it goes first.
    ASSERT_TRUE(model->dropMimeData(groupDrag({project, b, c}), Qt::MoveAction, -1, 0,
                                    indexOf(folder)));
    EXPECT_EQ(c->myParent(), folder);
    EXPECT_EQ(childNames(folder), (QStringList{QStringLiteral("C"), QStringLiteral("X")}));
    EXPECT_EQ(childSortBys(folder), (QList<qint64>{0, 1}));
    EXPECT_EQ(project->myParent(), root);
    EXPECT_EQ(b->myParent(), root);

    // Between the rows inside a folder counts as onto the folder.
    ASSERT_TRUE(model->dropMimeData(groupDrag({b}), Qt::MoveAction, 1, 0, indexOf(folder)));
    EXPECT_EQ(childNames(folder),
              (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("X")}));

    // Undo puts a move back in one step.
    QCoreApplication::processEvents();
    // The count is read just before undo, and it is the same afterwards, so undoing does not
    // remove the step from the count.
    steps = document->undoManager()->count();
    document->undoManager()->undo();
    EXPECT_EQ(b->myParent(), root);
    EXPECT_EQ(childNames(folder), (QStringList{QStringLiteral("C"), QStringLiteral("X")}));
    EXPECT_EQ(document->undoManager()->count(), steps);
    // X was never dragged and keeps its folder throughout.
    EXPECT_EQ(x->myParent(), folder);
}

TEST_F(SidebarDropTest, AGroupNeverGoesInsideItselfNorLeavesItsSection)
{
    // A folder holding a folder that holds a project, so moving the outer folder into either level
    // below it can be tried.
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *inner = addProject(QStringLiteral("Inner"), folder, SidebarProjects::NewFolder);
    Group *leaf = addProject(QStringLiteral("Leaf"), inner);
    model->reload();
    QCoreApplication::processEvents();
    // None of the refused drops below may add an undo step, which is checked against this count at
    // the end.
    const int steps = document->undoManager()->count();
    // Onto its own subgroup, or onto a project inside it.
    EXPECT_FALSE(model->dropMimeData(groupDrag({folder}), Qt::MoveAction, -1, 0,
                                     indexOf(inner)));
    EXPECT_FALSE(model->dropMimeData(groupDrag({folder}), Qt::MoveAction, -1, 0,
                                     indexOf(leaf)));
    // A project dropped on a flag group would land among the flags.
    EXPECT_FALSE(model->dropMimeData(groupDrag({project}), Qt::MoveAction, -1, 0,
                                     indexOf(flagGroup(1))));
    // The refused drops changed no parent.
    EXPECT_EQ(inner->myParent(), folder);
    EXPECT_EQ(folder->myParent(), top(QStringLiteral("projects")));
    EXPECT_EQ(project->myParent(), top(QStringLiteral("projects")));
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->count(), steps);
    // Fixed groups and location groups cannot be dragged at all.
    EXPECT_EQ(model->mimeData({indexOf(top(QStringLiteral("projects"))),
                               indexOf(flagGroup(0))}),
              nullptr);
}

} // namespace
