// The LOCATIONS subtree rebuilt from the locations, and the ordering of sidebar siblings.
#include "mainwindow/SidebarFixture.h"

#include "mainwindow/document/DocumentLocationGroups.h"
#include "services/Preferences.h"
#include "support/TempHome.h"

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Adds only tree(), which flattens the LOCATIONS subtree to two levels so that a whole rebuild can
// be checked with a single EXPECT_EQ.
class LocationGroupsTest : public SidebarFixture {
protected:
    // Country folder name -> the names of its location groups, in sidebar order.
    QList<std::pair<QString, QStringList>> tree() const
    {
        QList<std::pair<QString, QStringList>> result;
        // Folders are read through orderedChildren, so the pairs follow sidebar order rather than
        // the order of children(). Only the folder names and their direct children's names are
        // collected.
        for (const Group *folder : LocationGroups::orderedChildren(*top(QStringLiteral("locations"))))
            result.append({folder->name(), childNames(folder)});
        return result;
    }
    using Tree = QList<std::pair<QString, QStringList>>;
};

TEST_F(LocationGroupsTest, OneFolderPerCountryInOrderWithItsLocationsInPreferenceOrder)
{
    // The locations are added out of name order, and one country gets three of them, so both the
    // folder order and the order inside a folder have something to sort.
    addLocation(QStringLiteral("Au"), QStringLiteral("Germany"));
    addLocation(QStringLiteral("Zell"), QStringLiteral("Germany"));
    addLocation(QStringLiteral("Mur"), QStringLiteral("Austria"));
    Location *bach = addLocation(QStringLiteral("Bach"), QStringLiteral("Germany"));
    // Saving and then letting the event loop run closes any open undo step. The count taken next
    // is therefore a clean baseline for the rebuild.
    ASSERT_TRUE(document->save().ok());
    QCoreApplication::processEvents();
    const int steps = document->undoManager()->count();

    // By name when no order is stored.
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context).ok());
    QCoreApplication::processEvents();
    // A rebuild is not a user edit, so the undo count stays at the baseline taken after the save.
    EXPECT_EQ(document->undoManager()->count(), steps);
    // With no stored order, folders sort by country (Austria before Germany) and locations by
    // name: Au, Bach, Zell.
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("Austria"), {QStringLiteral("Mur")}},
                            {QStringLiteral("Germany"),
                             {QStringLiteral("Au"), QStringLiteral("Bach"),
                              QStringLiteral("Zell")}}}));
    const Group *locations = top(QStringLiteral("locations"));
    // The folders' sortBy values are renumbered densely from 0, one per sibling.
    EXPECT_EQ(childSortBys(locations), (QList<qint64>{0, 1}));
    const Group *germany = childNamed(locations, QStringLiteral("Germany"));
    EXPECT_EQ(childSortBys(germany), (QList<qint64>{0, 1, 2}));
    // Each value_or default is the opposite of the expected value, so a flag that was never set
    // fails the check instead of passing by default.
    EXPECT_TRUE(germany->isFolder().value_or(false));
    EXPECT_FALSE(germany->canDD().value_or(true));
    EXPECT_FALSE(germany->canDelete().value_or(true));
    EXPECT_TRUE(germany->filterPredicate().isEmpty());
    // Each group names its location by the record's URI.
    const Group *bachGroup = childNamed(germany, QStringLiteral("Bach"));
    // Location groups can be dragged and all share the identifier "locationChild". Which location
    // a group shows comes only from its filter.
    EXPECT_TRUE(bachGroup->canDD().value_or(false));
    EXPECT_EQ(bachGroup->identifier(), QStringLiteral("locationChild"));
    // The filter is an archived URI filter naming the location record itself, so two locations
    // with the same name still get distinct groups.
    auto filter = ArchivedFilter::unarchive(bachGroup->filterPredicate());
    ASSERT_TRUE(filter.ok() && filter->isUri());
    EXPECT_EQ(filter->uri(), bach->objectId().uri());
    // Saved.
    EXPECT_FALSE(context->hasChanges());

    // The preference's order, rebuilt without duplicates.
    LocationGroups::Options options;
    // With the second field false, the expected order below is Zell, Bach, Au, the reverse of the
    // default, so false here means descending.
    options.locationSortOrder = {SortDescriptor{QStringLiteral("locationName"), false}};
    // This rebuild runs over a tree that already exists. The equality check below shows that each
    // location appears once, not twice.
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context, options).ok());
    // Only the locations inside a folder follow the preference; the folders stay in country order.
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("Austria"), {QStringLiteral("Mur")}},
                            {QStringLiteral("Germany"),
                             {QStringLiteral("Zell"), QStringLiteral("Bach"),
                              QStringLiteral("Au")}}}));
}

TEST_F(LocationGroupsTest, CountriesMatchExactlyAndLocationsWithoutOneComeLast)
{
    addLocation(QStringLiteral("A"), QStringLiteral("Germany"));
    // These countries contain the characters *, _ and ?, which many matchers treat as wildcards.
    // If "Ger*" were used as a pattern, A would also land in its folder; the expected tree shows
    // one location per folder.
    addLocation(QStringLiteral("B"), QStringLiteral("Ger*"));
    addLocation(QStringLiteral("C"), QStringLiteral("G_rmany"));
    // An empty country sends the location to the NoCountryName folder.
    addLocation(QStringLiteral("D"), QString());
    addLocation(QStringLiteral("E"), QStringLiteral("Germany?"));
    ASSERT_TRUE(document->save().ok());
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context).ok());
    // The expected folder order is plain character-code order: '_' comes before 'e', '*' before
    // 'm', and "Germany" before its extension "Germany?". The no-country folder comes last,
    // whatever its name.
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("G_rmany"), {QStringLiteral("C")}},
                            {QStringLiteral("Ger*"), {QStringLiteral("B")}},
                            {QStringLiteral("Germany"), {QStringLiteral("A")}},
                            {QStringLiteral("Germany?"), {QStringLiteral("E")}},
                            {LocationGroups::NoCountryName, {QStringLiteral("D")}}}));
}

TEST_F(LocationGroupsTest, NoLocationsLeaveLocationsEmpty)
{
    Location *gone = addLocation(QStringLiteral("Gone"), QStringLiteral("France"));
    ASSERT_TRUE(document->save().ok());
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context).ok());
    // A single French location gives exactly one folder after the first rebuild.
    ASSERT_EQ(tree().size(), 1);
    ASSERT_TRUE(context->deleteObject(gone).ok());
    ASSERT_TRUE(document->save().ok());
    // After its only location is deleted, the rebuild removes the country folder as well, leaving
    // LOCATIONS with no children rather than an empty folder.
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context).ok());
    EXPECT_TRUE(tree().isEmpty());
    // The rebuild saves its own changes, so nothing is left pending.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(LocationGroupsTest, TheReadOnlyViewAndAMissingLocationsGroupChangeNothing)
{
    addLocation(QStringLiteral("A"), QStringLiteral("Germany"));
    ASSERT_TRUE(document->save().ok());
    LocationGroups::Options readOnly;
    // In read-only mode the rebuild returns ok but writes nothing. The Germany folder that a
    // normal rebuild would add never appears.
    readOnly.readOnly = true;
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*context, readOnly).ok());
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_FALSE(context->hasChanges());

    // Without LOCATIONS the countries do not become top-level groups.
    ASSERT_TRUE(context->deleteObject(top(QStringLiteral("locations"))).ok());
    ASSERT_TRUE(document->save().ok());
    // Counts every parentless Group by fetching all groups. The dynamic_cast is dereferenced at
    // once, so each fetched object must be a Group.
    auto topLevels = [this] {
        auto all = context->fetch(FetchRequest(Group::EntityName));
        int count = 0;
        for (ManagedObject *object : all.value())
            count += dynamic_cast<Group *>(object)->myParent() ? 0 : 1;
        return count;
    };
    const int before = topLevels();
    // Without a LOCATIONS group the rebuild reports failure instead of hanging country folders at
    // the top level. The number of parentless groups stays the same.
    EXPECT_FALSE(LocationGroups::updateLocationsInSidebar(*context).ok());
    EXPECT_EQ(topLevels(), before);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(LocationGroupsTest, TheDocumentsRebuildFollowsThePreference)
{
    addLocation(QStringLiteral("Au"), QStringLiteral("Germany"));
    addLocation(QStringLiteral("Zell"), QStringLiteral("Germany"));
    ASSERT_TRUE(document->save().ok());
    // TempHome supplies a throwaway settings store and documents folder, so the preference written
    // here stays within the test.
    TempHome home;
    auto settings = home.settings();
    Preferences preferences(settings.get(), home.documentsFolder());
    // The order is stored under the "LocationSortOrder" key, descending by locationName.
    preferences.setSortDescriptors(QStringLiteral("LocationSortOrder"),
                                   {SortDescriptor{QStringLiteral("locationName"), false}});
    // This overload takes the document and reads the order from Preferences, unlike the Options
    // overload used in the first test.
    ASSERT_TRUE(LocationGroups::updateLocationsInSidebar(*document, &preferences).ok());
    // Zell before Au shows that the stored preference reached the rebuild.
    EXPECT_EQ(tree(), (Tree{{QStringLiteral("Germany"),
                             {QStringLiteral("Zell"), QStringLiteral("Au")}}}));
}

TEST_F(LocationGroupsTest, SortingProjectsPutsCapitalsFirstAndGoesOneFolderDeep)
{
    // The tree built here: root holds beta, Folder and Alpha; Folder holds zeta, Zeta and Deep;
    // Deep holds y and then X.
    Group *root = top(QStringLiteral("projects"));
    addProject(QStringLiteral("beta"));
    Group *folder = addProject(QStringLiteral("Folder"), nullptr, SidebarProjects::NewFolder);
    addProject(QStringLiteral("Alpha"));
    addProject(QStringLiteral("zeta"), folder);
    addProject(QStringLiteral("Zeta"), folder);
    Group *deep = addProject(QStringLiteral("Deep"), folder, SidebarProjects::NewFolder);
    addProject(QStringLiteral("y"), deep);
    addProject(QStringLiteral("X"), deep);
    LocationGroups::sortProjectsinSidebar(*root);
    // The comparison is case-sensitive, with capitals before lower case: Alpha, Folder, beta.
    // Folders are not grouped first; Folder sorts among the projects by name.
    EXPECT_EQ(childNames(root), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Folder"),
                                             QStringLiteral("beta")}));
    EXPECT_EQ(childSortBys(root), (QList<qint64>{0, 1, 2}));
    // One level down is also sorted: Deep, Zeta, zeta.
    EXPECT_EQ(childNames(folder), (QStringList{QStringLiteral("Deep"), QStringLiteral("Zeta"),
                                               QStringLiteral("zeta")}));
    // Two levels down the order stays.
    EXPECT_EQ(childNames(deep), (QStringList{QStringLiteral("y"), QStringLiteral("X")}));

    // Renumbering keeps the order and makes the numbers 0 to n-1.
    childNamed(root, QStringLiteral("beta"))->setSortBy(-5);
    // cleanUpSortByForItem orders by the current sortBy values, not by name. beta's -5 moves it to
    // the front, and then the values are renumbered 0, 1, 2.
    LocationGroups::cleanUpSortByForItem(*root);
    EXPECT_EQ(childNames(root), (QStringList{QStringLiteral("beta"), QStringLiteral("Alpha"),
                                             QStringLiteral("Folder")}));
    EXPECT_EQ(childSortBys(root), (QList<qint64>{0, 1, 2}));
}

} // namespace
