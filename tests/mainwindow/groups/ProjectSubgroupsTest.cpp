// A project split into subgroups by location and flag: which subgroups appear, in what
// order, what each lists, and when they are made or kept.
#include "mainwindow/SidebarFixture.h"

#include "mainwindow/groups/ProjectSubgroups.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "store/Store.h"

#include <QUndoStack>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Each test starts with one project, "Survey", and the list of flag label names.
class ProjectSubgroupsTest : public SidebarFixture {
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        // labels is indexed by flag value. The tests use labels.at(n) as the expected name of the
        // subgroup for flag n.
        labels = SidebarGroups::flagLabelNames(std::nullopt);
        project = addProject(QStringLiteral("Survey"));
        ASSERT_TRUE(project);
    }

    // A session is tied to a project through the project's identifier string, not the Group
    // pointer. location may be null, and nullopt leaves the session unflagged.
    Session *sessionIn(Group *of, const QString &filecode, Location *location,
                       std::optional<qint64> flagged)
    {
        Session *s = addSession(filecode);
        s->setProjectID(of->identifier());
        s->setMyLocation(location);
        s->setFlagged(flagged);
        return s;
    }

    Location *place(const QString &name, const QString &city)
    {
        // Every place gets the same country, so only the name and the city tell places apart.
        Location *l = addLocation(name, QStringLiteral("DE"));
        l->setCity(city);
        return l;
    }

    // The filecodes a group lists when it is selected.
    QStringList listed(const Group *group)
    {
        // Builds the same SessionSet predicate the sidebar uses when the group is selected, and
        // fetches sessions with it through the store's schema.
        SessionSetBuilder builder(*context);
        const SessionSet set = builder.generateSet(group, false);
        auto request = fetchRequest(Session::EntityName, set.predicate,
                                    context->store()->schema());
        EXPECT_TRUE(request.ok());
        QStringList codes;
        // The EXPECT has already recorded the failure. Returning an empty list lets the later
        // comparisons fail without dereferencing a bad request.
        if (!request)
            return codes;
        for (Session *s : recordsOf<Session>(context->fetch(*request).value()))
            codes << s->filecode();
        // Sorting makes the comparisons independent of fetch order.
        codes.sort();
        return codes;
    }

    Group *newKeptChild(Group *parent)
    {
        Group *g = Group::insert(*context);
        // The name "Old" marks a hand-made child whose survival a test checks.
        g->setName(QStringLiteral("Old"));
        g->setMyParent(parent);
        return g;
    }

    QStringList labels;
    Group *project = nullptr;
};

TEST_F(ProjectSubgroupsTest, LocationsThenFlagsEachListingExactlyItsSessions)
{
    Location *pond = place(QStringLiteral("Pond"), QStringLiteral("Bonn"));
    Location *barn = place(QStringLiteral("Barn"), QStringLiteral("Bonn"));
    // Only flags 0 and 3 are used by sessions that have a location. d has flag 7 and no location,
    // and the expected names below show it adds neither a location subgroup nor a flag subgroup.
    sessionIn(project, QStringLiteral("a"), pond, 0);
    sessionIn(project, QStringLiteral("b"), barn, 3);
    sessionIn(project, QStringLiteral("c"), pond, 3);
    sessionIn(project, QStringLiteral("d"), nullptr, 7);  // no location, flag out of range
    // A session of another project at Pond checks that subgroups filter by project as well as by
    // location.
    Group *other = addProject(QStringLiteral("Other"));
    sessionIn(other, QStringLiteral("x"), pond, 0);
    ASSERT_TRUE(document->save().ok());

    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    // Location subgroups come first, sorted by name (Barn, Pond), then one subgroup per flag in
    // use, in increasing flag value.
    EXPECT_EQ(childNames(project),
              (QStringList{"Barn", "Pond", labels.at(0), labels.at(3)}));
    EXPECT_EQ(childSortBys(project), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_FALSE(project->isLeaf().value_or(true));
    const QList<Group *> subs = LocationGroups::orderedChildren(*project);
    // Location subgroups share the identifier "projectLocation"; a flag subgroup's identifier is
    // the flag number followed by " flagged".
    EXPECT_EQ(subs.at(0)->identifier(), QStringLiteral("projectLocation"));
    EXPECT_EQ(subs.at(3)->identifier(), QStringLiteral("3 flagged"));
    // Every subgroup is a leaf, counts as a project, and can be neither deleted nor dragged.
    for (const Group *sub : subs) {
        EXPECT_TRUE(sub->isLeaf().value_or(false));
        EXPECT_TRUE(sub->isProject().value_or(false));
        EXPECT_FALSE(sub->canDelete().value_or(true));
        EXPECT_FALSE(sub->canDD().value_or(true));
        EXPECT_TRUE(ProjectSubgroups::isSubgroup(sub));
    }
    // Each subgroup lists its own sessions of this project, never the other project's.
    EXPECT_EQ(listed(subs.at(0)), QStringList{"b"});
    // Pond lists a and c but not x, the Pond session of Other. Flag 0 lists a, and flag 3 lists b
    // and c.
    EXPECT_EQ(listed(subs.at(1)), (QStringList{"a", "c"}));
    EXPECT_EQ(listed(subs.at(2)), QStringList{"a"});
    EXPECT_EQ(listed(subs.at(3)), (QStringList{"b", "c"}));

    // Made again, they replace the old ones; subgroups themselves cannot be split.
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    // Four children again: the old subgroups were replaced, not kept alongside the new ones.
    EXPECT_EQ(project->children().size(), 4);
    // Passing a subgroup in place of a project must fail. The ternary avoids calling first() when
    // subs is empty.
    EXPECT_FALSE(ProjectSubgroups::createSubGroups(*context, subs.isEmpty() ? nullptr
                                                   : LocationGroups::orderedChildren(*project).first(),
                                                   labels).ok());
    ASSERT_TRUE(ProjectSubgroups::deleteSubGroups(*context, project).ok());
    EXPECT_TRUE(project->children().isEmpty());
}

TEST_F(ProjectSubgroupsTest, SameNameInTwoCitiesGivesTwoSubgroups)
{
    // Two locations share the name Church but lie in different cities.
    sessionIn(project, QStringLiteral("a"), place(QStringLiteral("Church"), QStringLiteral("Bonn")),
              std::nullopt);
    sessionIn(project, QStringLiteral("b"), place(QStringLiteral("Church"), QStringLiteral("Köln")),
              std::nullopt);
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    const QList<Group *> subs = LocationGroups::orderedChildren(*project);
    ASSERT_EQ(subs.size(), 2);
    // The subgroups have the same name but different filters, because each filter names its own
    // location record.
    EXPECT_EQ(subs.at(0)->name(), subs.at(1)->name());
    EXPECT_NE(subs.at(0)->filterPredicate(), subs.at(1)->filterPredicate());
    EXPECT_EQ(listed(subs.at(0)), QStringList{"a"});
    EXPECT_EQ(listed(subs.at(1)), QStringList{"b"});
}

TEST_F(ProjectSubgroupsTest, SubgroupsAreNoUndoStepAndNoneWithoutSessions)
{
    sessionIn(project, QStringLiteral("a"), place(QStringLiteral("Pond"), {}), 1);
    ASSERT_TRUE(document->save().ok());
    // The undo stack may be absent, so the test records whether undo was already possible before
    // creating the subgroups.
    const bool couldUndo = context->undoStack() && context->undoStack()->canUndo();
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    // One location and one flag in use give two subgroups.
    EXPECT_EQ(project->children().size(), 2);
    // Creating subgroups adds nothing the user could undo.
    if (context->undoStack())
        EXPECT_EQ(context->undoStack()->canUndo(), couldUndo);

    // A project without sessions loses its subgroups and gets none.
    Group *empty = addProject(QStringLiteral("Empty"));
    // A project without sessions succeeds and ends up with no children.
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, empty, labels).ok());
    EXPECT_TRUE(empty->children().isEmpty());
}

TEST_F(ProjectSubgroupsTest, ExpandingProjectsFollowsThePreference)
{
    Group *root = top(QStringLiteral("projects"));
    // Folder holds Inner. Survey and Inner get sessions; Quiet has none, only a hand-made child.
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    Group *inner = addProject(QStringLiteral("Inner"), folder);
    sessionIn(project, QStringLiteral("a"), place(QStringLiteral("Pond"), {}), 2);
    sessionIn(inner, QStringLiteral("b"), nullptr, 4);
    Group *quiet = addProject(QStringLiteral("Quiet"));  // no sessions: keeps its subgroups
    Group *kept = newKeptChild(quiet);

    // With the preference off, expanding PROJECTS returns false and splits nothing.
    EXPECT_FALSE(ProjectSubgroups::itemIsExpanding(*context, root, false, labels));
    EXPECT_TRUE(project->children().isEmpty());

    // With the preference on, only the direct projects of PROJECTS are split; Survey gets Pond and
    // flag 2. Quiet, having no sessions, keeps its child, unlike an empty project passed to
    // createSubGroups.
    EXPECT_TRUE(ProjectSubgroups::itemIsExpanding(*context, root, true, labels));
    EXPECT_EQ(childNames(project), (QStringList{"Pond", labels.at(2)}));
    EXPECT_TRUE(folder->children().contains(inner));  // folders are not split
    EXPECT_TRUE(inner->children().isEmpty());          // nor what lies inside them yet
    EXPECT_EQ(quiet->children(), QList<Group *>{kept});

    // Expanding the folder splits the projects inside it. Inner has no location, so it gets only
    // the flag-4 subgroup.
    EXPECT_TRUE(ProjectSubgroups::itemIsExpanding(*context, folder, true, labels));
    EXPECT_EQ(childNames(inner), QStringList{labels.at(4)});
    // Only PROJECTS and its folders react.
    EXPECT_FALSE(ProjectSubgroups::itemIsExpanding(*context, top(QStringLiteral("filters")),
                                                   true, labels));
}

TEST_F(ProjectSubgroupsTest, NewProjectWithASubgroupSelectedLandsBesideItsProject)
{
    sessionIn(project, QStringLiteral("a"), nullptr, 1);
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    // value(0) gives null when there are no children, which the ASSERT below catches.
    Group *sub = project->children().value(0);
    ASSERT_TRUE(sub);
    // The selection is a subgroup, yet the new project lands beside Survey under Survey's parent,
    // not inside Survey.
    auto added = projects->addProject(SidebarProjects::NewProject, sub);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ((*added)->myParent(), project->myParent());
    // Splitting the project again leaves the new project alone.
    ASSERT_TRUE(ProjectSubgroups::createSubGroups(*context, project, labels).ok());
    EXPECT_EQ((*added)->myParent(), top(QStringLiteral("projects")));
}

} // namespace
