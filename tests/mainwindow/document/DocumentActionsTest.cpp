/*
 * Checks the action-enabling rules and the divider limits by feeding fixed inputs and comparing
 * results. `DocumentActions` maps an action name and a selection `State` to enabled or not, and
 * `ChildWindowCatalog` answers from the same rules. A table built from scratch takes added rules
 * without touching the shared standard table. `SplitLimits` turns window and sidebar sizes into
 * minimum and maximum divider positions, and clamps positions into those ranges.
 */
#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/inspector/SplitLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessivar::test {
namespace {

using State = DocumentActions::State;

// Gives every case a non-empty open-with title, so the open-with actions are enabled unless a case
// overrides it. All other fields keep their defaults.
State selection(int sessions, int recordings)
{
    State state;
    state.selectedSessions = sessions;
    state.selectedRecordings = recordings;
    state.openWithTitle = QStringLiteral("Open with Sound Viewer");
    return state;
}

TEST(DocumentActionsTest, RulesByActionName)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QString action;
        State state;
        bool enabled;
    };
    State online = selection(1, 0);
    online.hasInternet = true;
    State located = selection(0, 3);
    located.largestLatitude = 52.1;
    located.largestLongitude = 13.4;
    // The coordinates are left at their defaults, which the case name treats as all-zero. Together
    // with `halfZero` this shows that one zero coordinate is enough to disable the map and KML
    // actions.
    State zero = selection(0, 3);
    State halfZero = located;
    halfZero.largestLongitude = 0;
    // Both coordinates NaN still enable the map, so the check is "not equal to zero" rather than
    // "a real position".
    State notANumber = selection(0, 1);
    notANumber.largestLatitude = nan;
    notANumber.largestLongitude = nan;
    State noProgram = selection(0, 1);
    noProgram.openWithTitle = DocumentActions::noOpenWithTitle();
    // Meets every other requirement (sessions, recordings, coordinates, internet), so each false
    // result in the versions cases comes from `browsingVersions` alone.
    State versions = selection(2, 2);
    versions.browsingVersions = true;
    versions.largestLatitude = versions.largestLongitude = 1;
    versions.hasInternet = true;
    const QList<Case> cases = {
        {"session command without a session", "removeSession", selection(0, 5), false},
        {"session command with one", "removeSession", selection(1, 0), true},
        {"upload needs the internet", "activityUpload", selection(1, 0), false},
        {"upload with the internet", "activityUpload", online, true},
        {"recording command without one", "deleteRecordings", selection(4, 0), false},
        {"recording command with one", "exportWaveFiles", selection(0, 1), true},
        {"map with coordinates", "showRecordingsInMap", located, true},
        {"map at all-zero coordinates", "showRecordingsInMap", zero, false},
        {"KML with one coordinate zero", "createKLMForRecordings", halfZero, false},
        {"NaN counts as non-zero", "showRecordingsInMap", notANumber, true},
        {"open with a program", "openWithQuorrin", selection(0, 1), true},
        {"open with no program", "openWithQuorrin", noProgram, false},
        {"compare one session", "compareSessions", selection(1, 0), false},
        {"compare two sessions", "compareSessions", selection(2, 0), true},
        {"compare three sessions", "compareSessions", selection(3, 0), false},
        {"a child window with a session", "showNoctGraph", selection(1, 0), true},
        {"a child window that needs nothing", "showTaxonEditor", selection(0, 0), true},
        {"unknown action: standard", "saveDocument", selection(0, 0), true},
        {"versions mode: session command", "removeSession", versions, false},
        {"versions mode: map", "showRecordingsInMap", versions, false},
        {"versions mode: compare", "compareSessions", versions, false},
        {"versions mode: unknown action", "saveDocument", versions, false},
    };
    const DocumentActions &table = DocumentActions::standard();
    for (const Case &c : cases)
        EXPECT_EQ(table.isEnabled(c.action, c.state), c.enabled) << c.name;
}

TEST(DocumentActionsTest, LaterActionsAddTheirRules)
{
    // A default-constructed table starts with no rules, so any name it doesn't know is enabled.
    DocumentActions table;
    EXPECT_TRUE(table.isEnabled(QStringLiteral("newThing"), selection(0, 0)));
    table.addRule(QStringLiteral("newThing"), DocumentActions::Rule::Sessions);
    EXPECT_FALSE(table.isEnabled(QStringLiteral("newThing"), selection(0, 0)));
    table.addRule(QStringLiteral("countThree"),
                  [](const State &state) { return state.selectedSessions == 3; });
    EXPECT_TRUE(table.isEnabled(QStringLiteral("countThree"), selection(3, 0)));
    State versions = selection(3, 0);
    versions.browsingVersions = true;
    EXPECT_FALSE(table.isEnabled(QStringLiteral("countThree"), versions));
    // The standard table is not changed by a window's additions.
    EXPECT_FALSE(DocumentActions::standard().contains(QStringLiteral("newThing")));

    // The child-window catalog answers from the same table.
    ChildWindowCatalog::Selection none;
    // `kindForAction` returns a pointer, which is checked before it is dereferenced.
    const auto *yearly = ChildWindowCatalog::kindForAction(QStringLiteral("showYearlyActivity"));
    ASSERT_TRUE(yearly);
    EXPECT_FALSE(ChildWindowCatalog::isEnabled(*yearly, none));
    none.hasSessions = true;
    EXPECT_TRUE(ChildWindowCatalog::isEnabled(*yearly, none));
}

TEST(SplitLimitsTest, DividerLimits)
{
    using namespace SplitLimits;
    // For a height of 800 the range is 620 to 776, and the boolean picks one end: true gives the
    // minimum, false the maximum.
    const Range activity = activityDivider(800);
    EXPECT_EQ(activity.minimum, 620);
    EXPECT_EQ(activity.maximum, 776);
    EXPECT_EQ(activityDividerPosition(800, true), 620);
    EXPECT_EQ(activityDividerPosition(800, false), 776);
    EXPECT_EQ(recordingDetailsDivider(600).minimum, 345);
    EXPECT_EQ(recordingDetailsDivider(600).maximum, 600);
    EXPECT_EQ(sidebarDivider().minimum, 140);
    EXPECT_EQ(sidebarDivider().maximum, 350);

    struct Case {
        const char *name;
        double sidebar;
        bool hidden;
        double width;
        double minimum, maximum;
    };
    // With the sidebar visible at 200, both limits move up by 200 (180→380, 450→650). At width
    // 1025 the maximum is still 650, but at 1000 it drops to 525, so a narrow window caps the
    // maximum.
    const QList<Case> cases = {
        {"sidebar hidden", 200, true, 1500, 180, 450},
        {"room enough", 200, false, 1500, 380, 650},
        {"exactly enough", 200, false, 1025, 380, 650},
        {"narrow window", 200, false, 1000, 380, 525},
    };
    for (const Case &c : cases) {
        const Range range = sessionDivider(c.sidebar, c.hidden, c.width);
        EXPECT_EQ(range.minimum, c.minimum) << c.name;
        EXPECT_EQ(range.maximum, c.maximum) << c.name;
    }
    // Dragging divider 0 from 200 to 300 moves divider 1 by the same 100.
    const double before = keepSessionWidth(200, 310, 1);
    EXPECT_EQ(keepSessionWidth(300, 310, 1) - before, 100);
    EXPECT_EQ(clamp(100, sidebarDivider()), 140);
    EXPECT_EQ(clamp(500, sidebarDivider()), 350);
    // In an inverted range (minimum 380 above maximum 300), `clamp` returns the minimum.
    EXPECT_EQ(clamp(200, Range{380, 300}), 380);
}

} // namespace
} // namespace tessivar::test
