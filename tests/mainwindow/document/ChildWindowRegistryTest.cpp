/*
 * Checks the child-window registry and the catalog of child-window kinds. The registry tests use
 * bare QObjects as window controllers. They cover lookup by kind, closing windows counted as
 * absent, removal and the windowRemoved signal when an object is destroyed, and kept editors. The
 * catalog tests check a table of actions against selections for their enabled state, then some
 * kinds' opening policy and show delay, and the alert given when no recordings are selected.
 */
#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/ChildWindowRegistry.h"

#include <QCoreApplication>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {
namespace {

const QString Tree = QStringLiteral("EVSpeciesTree");
const QString Graph = QStringLiteral("EVYearlyGraph");

TEST(ChildWindowRegistryTest, OneWindowPerKindUntilItCloses)
{
    ChildWindowRegistry registry;
    // A kind with no registered window finds nothing.
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), nullptr);

    auto first = std::make_unique<QObject>();
    auto other = std::make_unique<QObject>();
    registry.addWindowController(Tree, first.get());
    registry.addWindowController(Graph, other.get());
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), first.get());
    EXPECT_EQ(registry.checkIfWCIsLoaded(Graph), other.get());

    // A window that agreed to close counts as absent, even before it is gone.
    registry.markClosing(first.get());
    // markClosing makes isClosing true and hides the window from checkIfWCIsLoaded, while the
    // Graph window is unaffected.
    EXPECT_TRUE(registry.isClosing(first.get()));
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), nullptr);
    EXPECT_EQ(registry.checkIfWCIsLoaded(Graph), other.get());

    // Its successor is found once the closing one is destroyed.
    auto second = std::make_unique<QObject>();
    registry.addWindowController(Tree, second.get());
    // Destroying first removes it from the registry, so the Tree lookup now reaches second.
    first.reset();
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), second.get());
    EXPECT_EQ(registry.windowsOfKind(Tree), QList<QObject *>{second.get()});
    // The list keeps the order of adding, other then second, with first gone.
    EXPECT_EQ(registry.windowControllers(), (QList<QObject *>{other.get(), second.get()}));
}

TEST(ChildWindowRegistryTest, FirstWindowOfKindDecidesEvenWhenClosing)
{
    // Several windows of one kind exist only for kinds opened anew each time.
    ChildWindowRegistry registry;
    QObject closing;
    QObject open;
    // A window marked through the property also counts as closing.
    closing.setProperty(ChildWindowRegistry::ClosingProperty, true);
    registry.addWindowController(Tree, &closing);
    registry.addWindowController(Tree, &open);
    EXPECT_TRUE(registry.isClosing(&closing));
    // The first Tree window is closing, so the lookup gives null even though open follows it.
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), nullptr);
    registry.removeWindowController(&closing);
    // Once the closing window is removed, open is first of its kind and is found.
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), &open);
}

TEST(ChildWindowRegistryTest, DestroyedWindowsLeaveAndAreAnnounced)
{
    ChildWindowRegistry registry;
    int removed = 0;
    QObject::connect(&registry, &ChildWindowRegistry::windowRemoved, &registry,
                     [&removed] { ++removed; });
    auto *window = new QObject;
    registry.addWindowController(Tree, window);
    registry.addWindowController(Graph, window); // keeps its first kind
    EXPECT_EQ(registry.kindOf(window), Tree);
    delete window;
    // Deleting the object, with no call to the registry, removes it and emits windowRemoved
    // exactly once.
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(registry.windowControllers().isEmpty());
    EXPECT_EQ(registry.checkIfWCIsLoaded(Tree), nullptr);
}

TEST(ChildWindowRegistryTest, KeptEditorsSurviveClosingUntilReleased)
{
    ChildWindowRegistry registry;
    QObject editor;
    const QString kind = QStringLiteral("EVTaxonEditor");
    registry.keep(kind, &editor);
    registry.markClosing(&editor);
    // Kept windows are found as kept, not through the bring-to-front check.
    EXPECT_EQ(registry.kept(kind), &editor);
    EXPECT_EQ(registry.checkIfWCIsLoaded(kind), nullptr);
    // release drops the kept entry, and no controller stays listed.
    registry.release(kind);
    EXPECT_EQ(registry.kept(kind), nullptr);
    EXPECT_TRUE(registry.windowControllers().isEmpty());
}

TEST(ChildWindowCatalogTest, ActionsAreEnabledByTheirSelection)
{
    using Selection = ChildWindowCatalog::Selection;
    struct Case {
        const char *action;
        Selection selection;
        bool enabled;
    };
    const Selection none;
    // none is all defaults. The others set fields by position, and two differs from sessions only
    // in its fifth field.
    const Selection sessions{true, false, false, false};
    const Selection recordings{false, true, false, false};
    const Selection online{true, false, true, false};
    const Selection browsing{true, true, true, true};
    const Selection two{true, false, false, false, true};
    // compareSessions is off with sessions but on with two, so its rule depends on that fifth
    // field.
    const Case cases[] = {
        {"showYearlyActivity", none, false},   {"showYearlyActivity", sessions, true},
        {"showNoctGraph", recordings, false},  {"geoLocate", sessions, false},
        {"geoLocate", recordings, true},       {"showFreqPlot", none, true},
        {"activityUpload", sessions, false},   {"activityUpload", online, true},
        {"showTaxonEditor", none, true},       {"showTaxonEditor", browsing, false},
        {"speciesList", browsing, false},      {"consistencyCheck", none, true},
        {"compareSessions", sessions, false},  {"compareSessions", two, true},
        {"evaluateTSLValues", none, false},    {"evaluateTSLValues", sessions, true},
        {"showFileBrowser", sessions, false},  {"showFileBrowser", recordings, true},
        {"uploadRecordings", none, false},     {"uploadRecordings", recordings, true},
    };
    for (const Case &c : cases) {
        const auto *kind = ChildWindowCatalog::kindForAction(QString::fromLatin1(c.action));
        // An unknown action name stops the test here, before the result is dereferenced.
        ASSERT_NE(kind, nullptr) << c.action;
        EXPECT_EQ(ChildWindowCatalog::isEnabled(*kind, c.selection), c.enabled) << c.action;
    }
    EXPECT_EQ(ChildWindowCatalog::kinds().size(), 19);
    EXPECT_EQ(ChildWindowCatalog::kindForAction(QStringLiteral("geoLocate"))->opening,
              ChildWindowCatalog::Opening::AlwaysNew);
    // Each microphone test evaluation is a window of its own.
    EXPECT_EQ(ChildWindowCatalog::kindForAction(QStringLiteral("evaluateTSLValues"))->opening,
              ChildWindowCatalog::Opening::AlwaysNew);
    // A closed Locations window is made anew, so its list and sidebar start fresh.
    EXPECT_EQ(ChildWindowCatalog::kindForAction(QStringLiteral("showLocationEditor"))->opening,
              ChildWindowCatalog::Opening::OncePerDocument);
    // This kind is found through its layout name instead of an action.
    EXPECT_EQ(ChildWindowCatalog::kindForLayout(QStringLiteral("NocturnalActivity"))->showDelayMs,
              100);
}

TEST(ChildWindowCatalogTest, NoSelectionGivesNoListAndTheAlert)
{
    // An empty selection gives no file list at all, rather than an empty one.
    EXPECT_FALSE(ChildWindowCatalog::selectedFiles({}).has_value());
    const Alert alert = ChildWindowCatalog::noRecordingsAlert();
    EXPECT_EQ(alert.title, QStringLiteral("No recordings selected"));
    EXPECT_EQ(alert.text, QStringLiteral("Please select analyzed recordings before running "
                                         "species identification."));
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("Ok")});
}

} // namespace
} // namespace tessivar::test
