// Selecting a sidebar group lists exactly the sessions its filter stands for.
#include "mainwindow/SelectionFixture.h"

#include <QSignalSpy>

#include <mutex>

using namespace tessivar;
using namespace tessivar::test;

namespace {

using Keep = std::function<bool(const SessionFact &)>;

// Pairs a sidebar group name with a rule over the fixture's session facts that says which sessions
// the group must list.
struct GroupCase {
    const char *group;
    Keep keep;
};

bool changedWithin(const SessionFact &f, int days)
{
    // Strictly later than pinnedNow minus days, matching the Greater operator checked in the last
    // test. With days = 7, a change exactly seven days before the pinned moment is excluded.
    return f.changedate > pinnedNow().addDays(-days);
}

// Used for headings and for groups whose filter matches no fixture session.
const Keep none = [](const SessionFact &) { return false; };

std::vector<GroupCase> groupCases()
{
    std::vector<GroupCase> cases{
        {"ALL SESSIONS", [](const SessionFact &) { return true; }},
        // Projects, including those inside folders.
        {"PROJECTS", [](const SessionFact &f) { return !f.projectID.isNull(); }},
        {"P1", [](const SessionFact &f) { return f.projectID == QLatin1String("proj-1"); }},
        {"Folder", [](const SessionFact &f) { return f.projectID == QLatin1String("proj-2"); }},
        {"Empty Folder", none},
        {"LOCATIONS", none},
        {"Wald", [](const SessionFact &f) { return f.location == 1; }},
        {"HISTORY", none},
        {"Last Import",
         [](const SessionFact &f) { return f.creationdate >= pinnedNow().addSecs(-60); }},
        {"Last Changed", none},
        {"Last Week", [](const SessionFact &f) { return changedWithin(f, 7); }},
        {"Last Month", [](const SessionFact &f) { return changedWithin(f, 30); }},
        {"FILTER", none},
        // Relative dates count from the moment of selecting, at any depth.
        {"Recent", [](const SessionFact &f) { return changedWithin(f, 10); }},
        {"Recent or Check",
         [](const SessionFact &f) { return f.flag == 1 || changedWithin(f, 3); }},
        {"Nested",
         [](const SessionFact &f) {
             // Nested keeps a session only if its index is not 0 and it either has flag 3 or
             // changed within 20 days.
             return f.index != 0 && (f.flag == 3 || changedWithin(f, 20));
         }},
        {"FLAGGED", none},
    };
    // The position of each label fixes its flag value: the group named labels[i] must list exactly
    // the sessions with flag i.
    const char *labels[] = {"Done", "Check!", "New", "Half ways", "Difficult",
                            "Check in winter", "Marked"};
    for (int i = 0; i < 7; ++i)
        cases.push_back({labels[i], [i](const SessionFact &f) { return f.flag == i; }});
    return cases;
}

class SessionSetTest : public ::testing::Test {
protected:
    // Each test gets its own fixture document, so a selection made in one test cannot affect
    // another.
    FixtureDocument document;
};

TEST_F(SessionSetTest, EachGroupListsExactlyTheSessionsItsFilterSelects)
{
    OpenWindow window(document.path());
    for (const GroupCase &c : groupCases()) {
        SCOPED_TRACE(c.group);
        window.selectGroup(QString::fromUtf8(c.group));
        // The expected set is computed from the facts. It is compared both as a set of IDs and as
        // a row count, so duplicate rows would also be caught.
        const QSet<ObjectId> expected = document.sessionsWhere(c.keep);
        EXPECT_EQ(window.listedSessions(), expected);
        EXPECT_EQ(window.sessions->rowCount(), expected.size());
    }
    // Every selection above only read: nothing is left to save or undo.
    EXPECT_FALSE(window.context->hasChanges());
    // Selecting only reads, so the undo stack stays at zero entries.
    EXPECT_EQ(window.undoStack.count(), 0);
}

TEST_F(SessionSetTest, ProjectsShowChildsOnlyKeepsFoldersEmpty)
{
    OpenWindow window(document.path());
    // With this option on, PROJECTS and a folder list nothing, while a project such as P1 still
    // lists its own sessions.
    window.chain->builder().setOptions({true});
    for (const char *name : {"PROJECTS", "Folder"}) {
        window.selectGroup(QString::fromUtf8(name));
        EXPECT_EQ(window.sessions->rowCount(), 0) << name;
    }
    window.selectGroup(QStringLiteral("P1"));
    EXPECT_GT(window.sessions->rowCount(), 0);
}

QStringList g_messages;
// The handler may be called from any thread, so appends to the shared list are guarded by this
// mutex.
std::mutex g_messagesMutex;

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(g_messagesMutex);
    g_messages << message;
}

TEST_F(SessionSetTest, UnreadableFilterListsNothingAndSaysWhy)
{
    OpenWindow window(document.path());
    // Filling the list first makes the drop to zero below a real clearing rather than a list that
    // was never filled.
    window.selectGroup(QStringLiteral("ALL SESSIONS"));
    ASSERT_EQ(window.sessions->rowCount(), SessionCount);

    g_messages.clear();
    // The collecting handler is installed only around the one selection and the previous handler
    // is restored at once, so other tests' messages are not captured.
    QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    window.selectGroup(QStringLiteral("Broken"));
    qInstallMessageHandler(previous);

    EXPECT_EQ(window.sessions->rowCount(), 0);
    // Besides listing nothing, the set records a problem, and some log message names the group
    // "Broken".
    EXPECT_FALSE(window.sessions->sessionSet().problem.isEmpty());
    const bool named = std::any_of(g_messages.cbegin(), g_messages.cend(), [](const QString &m) {
        return m.contains(QStringLiteral("Broken"));
    });
    EXPECT_TRUE(named) << qPrintable(g_messages.join(u'\n'));
}

TEST_F(SessionSetTest, VanishedLocationListsNothingAndAsksForRebuild)
{
    OpenWindow window(document.path());
    // The spy counts requests to rebuild the location groups.
    QSignalSpy rebuild(window.chain.get(), &SelectionChain::locationGroupsNeedUpdate);
    window.selectGroup(QStringLiteral("Gone"));
    EXPECT_EQ(window.sessions->rowCount(), 0);
    EXPECT_TRUE(window.sessions->sessionSet().locationMissing);
    // No request arrives during the selection itself. It comes later, so the test waits up to 5000
    // ms and then expects exactly one.
    EXPECT_EQ(rebuild.count(), 0); // asked for a second later, not at once
    EXPECT_TRUE(rebuild.wait(5000));
    EXPECT_EQ(rebuild.count(), 1);
}

TEST_F(SessionSetTest, SubtreePredicatesStopAtTheFirstFilterOnEachBranch)
{
    OpenWindow window(document.path());
    Group *projects = window.sidebar->groupAt(window.groupNamed(QStringLiteral("PROJECTS")));
    ASSERT_NE(projects, nullptr);
    QList<Predicate> found;
    // Collects the predicates found in the tree below PROJECTS into found.
    EXPECT_TRUE(SessionSetBuilder::predicatesInChildTreeOf(*projects, found).ok());
    QStringList formats;
    for (const Predicate &p : found)
        formats << p.format();
    // Sorting makes the check independent of the order in which branches are visited.
    formats.sort();
    EXPECT_EQ(formats, (QStringList{QStringLiteral("projectID == \"proj-1\""),
                                    QStringLiteral("projectID == \"proj-2\"")}))
        << qPrintable(formats.join(u" | "));
}

TEST(SessionSetPredicates, DateBoundPredicatesMeasureFromTheGivenMoment)
{
    const QDateTime now = pinnedNow();
    // Seven days back from now gives changedate > now - 7 days, with Greater, so the boundary
    // moment itself is excluded.
    const Predicate week =
        SessionSetBuilder::predicateWithDateDaysAgo(7, QStringLiteral("changedate"), now);
    EXPECT_EQ(week.op(), PredicateOperator::Greater);
    EXPECT_EQ(week.left().keyPath(), QStringLiteral("changedate"));
    EXPECT_EQ(week.right().constantValue().toDateTime(), now.addDays(-7));

    // The last import covers creation dates in the 60 seconds up to now, boundary included.
    const Predicate import = SessionSetBuilder::predicateForLastImport(now);
    EXPECT_EQ(import.op(), PredicateOperator::GreaterOrEqual);
    EXPECT_EQ(import.left().keyPath(), QStringLiteral("creationdate"));
    EXPECT_EQ(import.right().constantValue().toDateTime(), now.addSecs(-60));
}

} // namespace
