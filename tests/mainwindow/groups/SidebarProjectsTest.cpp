// Projects, folders and saved filters below PROJECTS and FILTER: where they land, what a
// rename and a delete do to the sessions, and how undo brings them back.
#include "mainwindow/SidebarFixture.h"

#include "services/ScriptedUserInterface.h"

using namespace tessivar;
using namespace tessivar::test;

namespace {

class SidebarProjectsTest : public SidebarFixture {};

TEST_F(SidebarProjectsTest, NewGroupsLandBelowTheSelectedProjectGroup)
{
    Group *root = top(QStringLiteral("projects"));
    Group *first = addProject(QStringLiteral("First"));
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *inner = addProject(QStringLiteral("Inner"), folder);
    ASSERT_TRUE(root && first && folder && inner);
    // The filter is added first so that one case can select it.
    Group *filter = projects->addFilter(Predicate::truePredicate(), QStringLiteral("All")).value();
    Group *allSessions = top(QStringLiteral("allsessions"));

    struct Case {
        const char *name;
        Group *selected;
        Group *expectedParent;
    };
    // A new project lands inside the selected folder, or inside the folder that holds the selected
    // project. Any other selection, including a top-level project, puts it directly under
    // PROJECTS.
    const Case cases[] = {
        {"nothing selected", nullptr, root},
        {"ALL SESSIONS selected", allSessions, root},
        {"a project selected", first, root},
        {"a project inside a folder selected", inner, folder},
        {"a folder selected", folder, folder},
        {"a filter selected", filter, root},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the same tree, so each case adds one more project and the sibling lists
        // keep growing.
        auto added = projects->addProject(SidebarProjects::NewProject, c.selected);
        ASSERT_TRUE(added.ok()) << qPrintable(added.errorMessage());
        Group *made = *added;
        EXPECT_EQ(made->myParent(), c.expectedParent);
        // Last among its siblings, which are numbered 0 to n-1.
        const QList<Group *> siblings = LocationGroups::orderedChildren(*c.expectedParent);
        EXPECT_EQ(siblings.last(), made);
        EXPECT_EQ(made->sortBy(), siblings.size() - 1);
        EXPECT_EQ(made->name(), QStringLiteral("New Project"));
        EXPECT_TRUE(made->isProject().value_or(false));
        EXPECT_TRUE(made->canDD().value_or(false));
        EXPECT_TRUE(made->canDelete().value_or(false));
        // Its filter selects the sessions carrying its identifier; the store is saved.
        auto filterOf = unarchivePredicate(made->filterPredicate());
        ASSERT_TRUE(filterOf.ok());
        EXPECT_EQ(filterOf->format(),
                  QStringLiteral("projectID == \"%1\"").arg(made->identifier()));
        // addProject saves the store itself.
        EXPECT_FALSE(context->hasChanges());
    }
}

TEST_F(SidebarProjectsTest, AFolderCopiesWhatItsParentIs)
{
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    ASSERT_TRUE(folder);
    // A folder under PROJECTS takes isProject and allowFolders from its parent. It is not a filter
    // and has neither an identifier nor a filter predicate.
    EXPECT_TRUE(folder->isProject().value_or(false));
    EXPECT_FALSE(folder->isFilter().value_or(true));
    EXPECT_TRUE(folder->isFolder().value_or(false));
    EXPECT_TRUE(folder->allowFolders().value_or(false));
    EXPECT_TRUE(folder->identifier().isEmpty());
    EXPECT_TRUE(folder->filterPredicate().isEmpty());
    // One undo step removes it again.
    document->undoManager()->undo();
    EXPECT_EQ(childNamed(top(QStringLiteral("projects")), QStringLiteral("Folder")), nullptr);
}

TEST_F(SidebarProjectsTest, ProjectsMadeWithinOneSecondGetDistinctIdentifiers)
{
    // The clock stands still: both projects see the same date text.
    projects->setClock([this] { return m_now; });
    Group *a = addProject(QStringLiteral("A"));
    Group *b = addProject(QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    // The identifiers differ and both parse as positive integers.
    EXPECT_NE(a->identifier(), b->identifier());
    bool ok = false;
    EXPECT_GT(a->identifier().toLongLong(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_GT(b->identifier().toLongLong(&ok), 0);
    EXPECT_TRUE(ok);

    // The hash is stepped past every identifier in use.
    const QString text = QStringLiteral("2023-06-15T10:00:00");
    // The second argument lists identifiers already in use. With first taken, the result is first
    // + 1, so a collision is resolved by stepping the number up.
    const QString first = SidebarProjects::projectIdentifier(text, {});
    const QString second = SidebarProjects::projectIdentifier(text, {first});
    EXPECT_EQ(second.toLongLong(), first.toLongLong() + 1);
    // A date one second later gives a different identifier even when none is in use.
    EXPECT_NE(SidebarProjects::projectIdentifier(QStringLiteral("2023-06-15T10:00:01"), {}),
              first);
}

TEST_F(SidebarProjectsTest, ARenameReachesTheSessionsAfterTheDelay)
{
    Group *project = addProject(QStringLiteral("Old"));
    ASSERT_TRUE(project);
    Session *session = addSession(QStringLiteral("S1"));
    session->setProjectID(project->identifier());
    ASSERT_TRUE(document->save().ok());
    // After the save, the session's project name matches its group.
    ASSERT_EQ(session->project(), QStringLiteral("Old"));

    // A short delay lets the test watch the rename arrive late.
    projects->setRenameDelayMs(150);
    ASSERT_TRUE(projects->renameGroup(project, QStringLiteral("New")).ok());
    // Ending the edit is allowed, and the rename is queued rather than applied.
    EXPECT_TRUE(projects->controlTextShouldEndEditing(project));
    // Not at once.
    EXPECT_EQ(session->project(), QStringLiteral("Old"));
    // One rename is pending until the timer fires.
    EXPECT_EQ(projects->pendingRenameCount(), 1);
    // waitUntil keeps checking until the session shows the new name.
    ASSERT_TRUE(waitUntil([&] { return session->project() == QStringLiteral("New"); }));
    EXPECT_EQ(projects->pendingRenameCount(), 0);
    // Following the name is not an edit the user undoes: one step, the rename.
    document->undoManager()->undo();
    EXPECT_EQ(project->name(), QStringLiteral("Old"));
}

TEST_F(SidebarProjectsTest, ARenameStillWaitingIsSavedWhenTheDocumentCloses)
{
    Group *project = addProject(QStringLiteral("Old"));
    ASSERT_TRUE(project);
    Session *session = addSession(QStringLiteral("S1"));
    session->setProjectID(project->identifier());
    ASSERT_TRUE(document->save().ok());
    const ObjectId sessionId = session->objectId();

    // An hour-long delay ensures the timer never fires during the test.
    projects->setRenameDelayMs(60 * 60 * 1000);
    ASSERT_TRUE(projects->renameGroup(project, QStringLiteral("Renamed")).ok());
    projects->controlTextShouldEndEditing(project);
    ScriptedUserInterface ui;
    ui.queueAlertAnswer(0); // "Save"
    bool closed = false;
    // The close runs asynchronously. The scripted answer 0 is taken to mean saving, and the
    // callback reports whether closing may go ahead.
    document->canCloseDocument(ui, [&](bool yes) { closed = yes; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // Dropping the document closes it, so the reopened copy can show only what reached the store.
    document.reset();

    auto reopened = open();
    ASSERT_TRUE(reopened);
    FetchRequest request(Session::EntityName);
    // Fetches the raw "project" column of that one session, by primary key, from the reopened
    // store.
    request.whereSql = QStringLiteral("t0.\"Z_PK\" = %1").arg(sessionId.primaryKey());
    auto rows = reopened->managedObjectContext()->fetchValues(request,
                                                              {QStringLiteral("project")});
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1);
    // The pending rename was written on close, even though its timer never fired.
    EXPECT_EQ(rows->first().value(0).toString(), QStringLiteral("Renamed"));
}

TEST_F(SidebarProjectsTest, DeletingAFolderClearsTheSessionsOfAllItsProjectsAndUndoBringsThemBack)
{
    // The tree here is Folder holding A and Sub, with Sub holding B; Outside sits beside Folder.
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *a = addProject(QStringLiteral("A"), folder);
    Group *sub = addProject(QStringLiteral("Sub"), folder, SidebarProjects::NewFolder);
    Group *b = addProject(QStringLiteral("B"), sub);
    Group *outside = addProject(QStringLiteral("Outside"));
    ASSERT_TRUE(folder && a && sub && b && outside);
    Session *inA = addSession(QStringLiteral("A1"));
    inA->setProjectID(a->identifier());
    Session *inB = addSession(QStringLiteral("B1"));
    inB->setProjectID(b->identifier());
    Session *kept = addSession(QStringLiteral("O1"));
    kept->setProjectID(outside->identifier());
    ASSERT_TRUE(document->save().ok());
    const QString idA = a->identifier();
    const QString idB = b->identifier();
    // The edits above close their undo step when the event loop turns.
    QCoreApplication::processEvents();
    const int steps = document->undoManager()->count();

    // Deleting the folder clears the project ID and the project name of sessions in every project
    // below it, including B two levels down. Outside's session is kept, and the whole delete is
    // one undo step.
    ASSERT_TRUE(projects->deleteProject(folder).ok());
    EXPECT_EQ(childNamed(top(QStringLiteral("projects")), QStringLiteral("Folder")), nullptr);
    EXPECT_TRUE(inA->projectID().isEmpty());
    EXPECT_TRUE(inB->projectID().isEmpty());
    EXPECT_TRUE(inA->project().isEmpty());
    EXPECT_EQ(kept->projectID(), outside->identifier());
    EXPECT_EQ(document->undoManager()->count(), steps + 1);
    ASSERT_TRUE(document->save().ok());
    // The cleared projectID is also what the store holds after saving.
    EXPECT_TRUE(storedValue(inB, QStringLiteral("projectID")).toString().isEmpty());

    // Undo brings back the folder with its children in their old order (A, then Sub) and restores
    // both sessions' project IDs.
    document->undoManager()->undo();
    Group *back = childNamed(top(QStringLiteral("projects")), QStringLiteral("Folder"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(childNames(back), (QStringList{QStringLiteral("A"), QStringLiteral("Sub")}));
    EXPECT_EQ(inA->projectID(), idA);
    EXPECT_EQ(inB->projectID(), idB);
}

TEST_F(SidebarProjectsTest, FixedGroupsAndFoldersWithoutProjectsDeleteSafely)
{
    // The fixed groups may not be deleted.
    for (const char *identifier : {"projects", "locations", "flagged", "allsessions"}) {
        SCOPED_TRACE(identifier);
        // Deleting a fixed group fails, and the group still exists afterwards.
        EXPECT_FALSE(projects->deleteProject(top(QString::fromLatin1(identifier))).ok());
        EXPECT_NE(top(QString::fromLatin1(identifier)), nullptr);
    }
    // A folder without projects changes no session.
    Group *project = addProject(QStringLiteral("P"));
    Group *empty = addProject(QStringLiteral("Empty"), nullptr, SidebarProjects::NewFolder);
    Session *session = addSession(QStringLiteral("S"));
    session->setProjectID(project->identifier());
    ASSERT_TRUE(document->save().ok());
    // Deleting a folder that holds no projects leaves the session's projectID untouched.
    ASSERT_TRUE(projects->deleteProject(empty).ok());
    EXPECT_EQ(session->projectID(), project->identifier());
}

TEST_F(SidebarProjectsTest, FiltersGoUnderFilterWhateverIsSelectedAndChangeInOneStep)
{
    auto first = projects->addFilter(Predicate::truePredicate(), QStringLiteral("Everything"));
    auto predicate = Predicate::fromFormat(QStringLiteral("flagged == 1"));
    ASSERT_TRUE(predicate.ok());
    auto second = projects->addFilter(*predicate, QStringLiteral("Check"));
    ASSERT_TRUE(first.ok() && second.ok());
    Group *filters = top(QStringLiteral("filters"));
    // Filters go under FILTER in the order they were added, with dense sortBy values.
    EXPECT_EQ(childNames(filters),
              (QStringList{QStringLiteral("Everything"), QStringLiteral("Check")}));
    EXPECT_EQ(childSortBys(filters), (QList<qint64>{0, 1}));
    // A saved filter can be deleted but not dragged.
    EXPECT_TRUE((*second)->isFilter().value_or(false));
    EXPECT_FALSE((*second)->canDD().value_or(true));
    EXPECT_TRUE((*second)->canDelete().value_or(false));

    // The event loop is run first so that the earlier edits have closed their undo steps, making
    // the count a baseline.
    QCoreApplication::processEvents();
    const int steps = document->undoManager()->count();
    auto flagged2 = Predicate::fromFormat(QStringLiteral("flagged == 2"));
    // The name and the predicate change together in one undo step, and one undo restores the old
    // name.
    ASSERT_TRUE(projects->updateFilter(*second, *flagged2, QStringLiteral("New")).ok());
    EXPECT_EQ((*second)->name(), QStringLiteral("New"));
    EXPECT_EQ(unarchivePredicate((*second)->filterPredicate())->format(),
              flagged2->format());
    EXPECT_EQ(document->undoManager()->count(), steps + 1);
    document->undoManager()->undo();
    EXPECT_EQ((*second)->name(), QStringLiteral("Check"));
    // Only a saved filter is updated.
    EXPECT_FALSE(projects->updateFilter(top(QStringLiteral("filters")), *flagged2,
                                        QStringLiteral("x"))
                     .ok());
}

TEST_F(SidebarProjectsTest, OnlyGroupsBelowProjectsCountAsProjectGroups)
{
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *inner = addProject(QStringLiteral("Inner"), folder);
    // A project inside a folder and PROJECTS itself both count as project groups. A flag group and
    // null do not.
    EXPECT_TRUE(SidebarProjects::groupIsChildOfProjectGroup(inner));
    EXPECT_TRUE(SidebarProjects::groupIsChildOfProjectGroup(top(QStringLiteral("projects"))));
    EXPECT_FALSE(SidebarProjects::groupIsChildOfProjectGroup(flagGroup(2)));
    EXPECT_FALSE(SidebarProjects::groupIsChildOfProjectGroup(nullptr));
}

} // namespace
