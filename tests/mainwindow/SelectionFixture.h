/*
 * Builds a pinned-clock document on disk and opens it the way the main window does, so that
 * selection tests can compare the session and recording lists against facts held in memory.
 * FixtureDocument writes locations, the sidebar's group tree and 24 sessions with their recordings
 * through one context, saving twice, and records a SessionFact per session. Its sessionsWhere
 * turns a condition on those facts into the expected set of ids. OpenWindow then opens the same
 * file with a new context and builds the three models and the selection chain between them. Its
 * selectGroup and selectSessions wait until the chain has no pending work before the test reads
 * listedSessions or listedRecordings.
 */
#pragma once

// A small document for the main window's lists: the sidebar's fixed groups, projects,
// locations and saved filters, 24 sessions with 0-3 recordings each, all at a pinned
// moment. Built once per test in a temporary file through a scratch context, then opened
// in a fresh main context so that every record loads from the file.

#include "mainwindow/tables/RecordingTableModel.h"
#include "support/WaitUntil.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/groups/SessionSetBuilder.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/RelativeDate.h"
#include "support/TempHome.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QSet>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <optional>

namespace tessivar {
// Lets GoogleTest print an ObjectId as its string form in failure messages. It sits in ObjectId's
// namespace so that argument-dependent lookup finds it.
inline void PrintTo(const ObjectId &id, std::ostream *out)
{
    *out << id.toString().toStdString();
}
} // namespace tessivar

namespace tessivar::test {

constexpr int SessionCount = 24;
// Session 5 has 5 % 4 = 1 recording but stores a count of 99, so a list can be checked against the
// real number rather than the stored field.
constexpr int WrongCountSession = 5; // stored recordingsCount 99

inline QDateTime pinnedNow()
{
    // Every fixture date is an offset from this moment, and the store, the facts and the chain's
    // builder all read it, so results do not depend on the day a test runs.
    return QDateTime(QDate(2024, 6, 15), QTime(12, 0));
}

// What the fixture made of session i, for filtering in memory.
struct SessionFact {
    int index = 0;
    // Filled only at the end of build, after the file has been saved twice.
    ObjectId id;
    // Empty for sessions with i % 8 == 7 (7, 15, 23), which get no flagged value; otherwise i % 8,
    // in the range 0 to 6.
    std::optional<int> flag;
    QString projectID;     // "proj-1", "proj-2" or null
    int location = 0;      // 1 "Wald", 2 "Feld", 0 none
    QDateTime changedate;
    QDateTime creationdate;
    int recordings = 0;
    // Ids of the session's recordings, in insertion order.
    QList<ObjectId> recordingIds;
};

inline std::shared_ptr<const ModelEnvironment> pinnedEnvironment()
{
    // The store is given an environment whose clock always returns pinnedNow, both while building
    // and when OpenWindow reopens the file.
    auto env = std::make_shared<ModelEnvironment>();
    env->now = [] { return pinnedNow(); };
    return env;
}

// The document on disk, with what was put into it.
class FixtureDocument {
public:
    // m_home is declared before m_path, so the temporary home exists when the path inside it is
    // made. The whole document is then built in the constructor.
    FixtureDocument() : m_path(m_home.file(QStringLiteral("fixture.tvr3sql"))) { build(); }

    QString path() const { return m_path; }
    const QList<SessionFact> &facts() const { return m_facts; }
    QSet<ObjectId> sessionsWhere(const std::function<bool(const SessionFact &)> &keep) const
    {
        // Applies keep to each recorded session and returns the ids it accepts. For example,
        // f.location == 1 gives sessions 0, 4, 8, 12, 16 and 20.
        QSet<ObjectId> ids;
        for (const SessionFact &f : m_facts)
            if (keep(f))
                ids.insert(f.id);
        return ids;
    }

private:
    static QByteArray archived(const Predicate &p)
    {
        return archivePredicate(p).value();
    }
    static Predicate parsed(const QString &format, const QVariantList &args = {})
    {
        // A format that does not parse is a non-fatal test failure. The false predicate is
        // returned instead, so the build goes on.
        auto p = Predicate::fromFormat(format, args);
        EXPECT_TRUE(p.ok()) << qPrintable(format) << qPrintable(p.errorMessage());
        return p.ok() ? p.value() : Predicate::falsePredicate();
    }

    Group *group(ObjectContext &c, const QString &name, const QString &identifier,
                 Group *parent, qint64 sortBy, bool folder = false, bool project = false,
                 const QByteArray &filter = {})
    {
        // A folder is made non-leaf and a leaf non-folder. The filter is set only when one is
        // given, so folders carry none.
        Group *g = Group::insert(c);
        g->setName(name);
        g->setIdentifier(identifier);
        g->setMyParent(parent);
        g->setSortBy(sortBy);
        g->setIsLeaf(!folder);
        g->setIsFolder(folder);
        g->setIsProject(project);
        if (!filter.isEmpty())
            g->setFilterPredicate(filter);
        return g;
    }

    void build()
    {
        // Opens the file, creating it if needed. On failure the assertion returns from build and
        // leaves the test marked failed.
        auto store = ModelSchema::openStore(m_path, Store::OpenMode::CreateOrOpen,
                                            pinnedEnvironment());
        ASSERT_TRUE(store.ok()) << qPrintable(store.errorMessage());
        ObjectContext c(store.value());
        const QDateTime now = pinnedNow();

        Location *wald = Location::insert(c);
        wald->setLocationName(QStringLiteral("Wald"));
        wald->setCity(QStringLiteral("Bonn"));
        Location *feld = Location::insert(c);
        feld->setLocationName(QStringLiteral("Feld"));
        feld->setCity(QStringLiteral("Köln"));
        // Gone is saved once and given a location group, then deleted. This leaves a sidebar group
        // whose filter names a location no longer in the file.
        Location *gone = Location::insert(c);
        gone->setLocationName(QStringLiteral("Gone"));

        // The fixed tree, top-level positions by sortBy.
        group(c, QStringLiteral("ALL SESSIONS"), QStringLiteral("allsessions"), nullptr, -1,
              false, false, archived(Predicate::truePredicate()));
        // ALL SESSIONS takes sortBy -1, below the 0 to 4 of the five top-level folders. Its filter
        // is the true predicate.
        Group *projects = group(c, QStringLiteral("PROJECTS"), QStringLiteral("projects"),
                                nullptr, 0, true, true);
        Group *locations = group(c, QStringLiteral("LOCATIONS"), QStringLiteral("locations"),
                                 nullptr, 1, true);
        Group *history = group(c, QStringLiteral("HISTORY"), QStringLiteral("history"),
                               nullptr, 2, true);
        Group *filters = group(c, QStringLiteral("FILTER"), QStringLiteral("filters"),
                               nullptr, 3, true);
        Group *flagged = group(c, QStringLiteral("FLAGGED"), QStringLiteral("flagged"),
                               nullptr, 4, true);

        // Project leaves filter on projectID. P2 sits one level down inside Folder, and Empty
        // Folder gets no children.
        group(c, QStringLiteral("P1"), QStringLiteral("proj-1"), projects, 0, false, true,
              archived(parsed(QStringLiteral("projectID == 'proj-1'"))));
        Group *folder = group(c, QStringLiteral("Folder"), QStringLiteral("folder"), projects,
                              1, true, true);
        group(c, QStringLiteral("P2"), QStringLiteral("proj-2"), folder, 0, false, true,
              archived(parsed(QStringLiteral("projectID == 'proj-2'"))));
        group(c, QStringLiteral("Empty Folder"), QStringLiteral("folder"), projects, 2, true,
              true);

        // Location groups name saved locations; their URIs are set after the first save.
        Group *waldGroup = group(c, QStringLiteral("Wald"), QStringLiteral("locationChild"),
                                 locations, 0);
        Group *goneGroup = group(c, QStringLiteral("Gone"), QStringLiteral("locationChild"),
                                 locations, 1);

        // Last Import's predicate is built from the pinned moment. The first two sessions were
        // created 30 seconds before it, and the rest whole days before.
        group(c, QStringLiteral("Last Import"), QStringLiteral("lastImport"), history, 0, false,
              false, archived(SessionSetBuilder::predicateForLastImport(now)));
        Group *changed = group(c, QStringLiteral("Last Changed"), QStringLiteral("lastChanged"),
                               history, 1, true);
        const QString changedate = QStringLiteral("changedate");
        // Both Last Changed children share sortBy 0 and differ only in their day count on
        // changedate: 7 and 30, counted back from the pinned moment.
        group(c, QStringLiteral("Last Week"), QStringLiteral("lastWeek"), changed, 0, false,
              false, archived(SessionSetBuilder::predicateWithDateDaysAgo(7, changedate, now)));
        group(c, QStringLiteral("Last Month"), QStringLiteral("lastMonth"), changed, 0, false,
              false, archived(SessionSetBuilder::predicateWithDateDaysAgo(30, changedate, now)));

        // Saved filters with relative dates, made at a moment long before the pinned one:
        // they must count from the moment of selecting.
        const QDateTime saved = now.addDays(-100);
        // Each relative date is anchored at saved, 100 days back. If counted from the pinned
        // moment, Recent's 10 days would cover sessions 0 to 4, since 2i + 0.5 < 10 only for i ≤
        // 4.
        const auto daysAgo = [&](int n) {
            return QVariant::fromValue(RelativeDate::initWithTimeDifference(n, 0, saved));
        };
        group(c, QStringLiteral("Recent"), QStringLiteral("filter"), filters, 0, false, false,
              archived(parsed(QStringLiteral("changedate > %@"), {daysAgo(10)})));
        group(c, QStringLiteral("Recent or Check"), QStringLiteral("filter"), filters, 1, false,
              false,
              archived(parsed(QStringLiteral("flagged == 1 OR changedate > %@"), {daysAgo(3)})));
        // Counted from the pinned moment, 20 days keep sessions 1 to 9. The flag-3 sessions 3, 11
        // and 19 are kept as well, and S00 is excluded by filecode.
        group(c, QStringLiteral("Nested"), QStringLiteral("filter"), filters, 2, false, false,
              archived(parsed(QStringLiteral("(NOT (filecode == 'S00')) AND (flagged == 3 "
                                             "OR changedate > %@)"),
                              {daysAgo(20)})));
        // The length is passed explicitly so the bytes after the embedded zero bytes stay in the
        // filter.
        group(c, QStringLiteral("Broken"), QStringLiteral("filter"), filters, 3, false, false,
              QByteArray("TVAR\x00\x01garbage", 13));

        const QStringList labels{QStringLiteral("Done"), QStringLiteral("Check!"),
                                 QStringLiteral("New"), QStringLiteral("Half ways"),
                                 QStringLiteral("Difficult"), QStringLiteral("Check in winter"),
                                 QStringLiteral("Marked")};
        // One flag group for each value from 0 to 6, matching flagged == i. Sessions 7, 15 and 23
        // have no flag and fall in none of them.
        for (int i = 0; i < 7; ++i)
            group(c, labels.at(i), QString::number(i), flagged, i, false, false,
                  archived(parsed(QStringLiteral("flagged == %d"), {i})));

        QList<Session *> sessions;
        QList<QList<Recording *>> recordings;
        for (int i = 0; i < SessionCount; ++i) {
            SessionFact f;
            f.index = i;
            Session *s = Session::insert(c);
            // Filecodes are zero-padded to two digits, S00 to S23. Recording file names use the
            // bare index, as in S5_0.raw.
            s->setFilecode(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')));
            // Sample dates run from 40 days before the pinned moment for session 0 to 17 days
            // before for session 23. Start times are 8 hours later, at 20:00.
            s->setSampledate(now.addDays(-40 + i));
            s->setStarttime(now.addDays(-40 + i).addSecs(8 * 3600));
            if (i % 8 != 7) {
                f.flag = i % 8;
                s->setFlagged(i % 8);
            }
            // i % 3 == 0 gives proj-1, i % 3 == 1 gives proj-2, and i % 3 == 2 gives no project:
            // eight sessions each.
            if (i % 3 != 2) {
                f.projectID = i % 3 == 0 ? QStringLiteral("proj-1") : QStringLiteral("proj-2");
                s->setProjectID(f.projectID);
            }
            // i % 4 picks Wald for 0, Feld for 1, and no location for 2 and 3, so six sessions go
            // to each named location.
            f.location = i % 4 == 0 ? 1 : (i % 4 == 1 ? 2 : 0);
            s->setMyLocation(f.location == 1 ? wald : (f.location == 2 ? feld : nullptr));
            s->setSessionType(i % 12);
            QList<Recording *> mine;
            // The counts repeat 0, 1, 2, 3, which gives 36 recordings over the 24 sessions.
            f.recordings = i % 4;
            for (int k = 0; k < f.recordings; ++k) {
                Recording *r = Recording::insert(c);
                r->setFilename(QStringLiteral("S%1_%2.raw").arg(i).arg(k));
                // Later files first in insertion order, so the time sort shows.
                r->setRecordingTime(s->starttime().addSecs(600 - 60 * k));
                r->setMySession(s);
                mine << r;
            }
            s->setRecordingsCount(i == WrongCountSession ? 99 : f.recordings);
            // Session i ≥ 2 was created i days back. Changedate is 2i + 0.5 days back: 12 hours
            // for session 0 and 6.5 days for session 3.
            f.creationdate = i < 2 ? now.addSecs(-30) : now.addDays(-i);
            f.changedate = now.addSecs(-qint64((i * 2 + 0.5) * 86400));
            s->setCreationdate(f.creationdate);
            s->setChangedate(f.changedate);
            sessions << s;
            recordings << mine;
            m_facts << f;
        }
        // The location groups' filters are written only after this save, from the locations' ids
        // as they stand then.
        Status saved1 = c.save();
        ASSERT_TRUE(saved1.ok()) << qPrintable(saved1.errorMessage());
        waldGroup->setFilterPredicate(ArchivedFilter::archive(wald->objectId().uri()).value());
        goneGroup->setFilterPredicate(ArchivedFilter::archive(gone->objectId().uri()).value());
        // The second save then removes Gone from the file while its group's filter still names it.
        ASSERT_TRUE(c.deleteObject(gone).ok());
        Status saved2 = c.save();
        ASSERT_TRUE(saved2.ok()) << qPrintable(saved2.errorMessage());
        // Ids are collected only after both saves, so the facts carry the ids of saved objects
        // that the reopened window's lists are compared against.
        for (int i = 0; i < SessionCount; ++i) {
            m_facts[i].id = sessions.at(i)->objectId();
            for (Recording *r : recordings.at(i))
                m_facts[i].recordingIds << r->objectId();
        }
    }

    TempHome m_home;
    QString m_path;
    QList<SessionFact> m_facts;
};

// The document opened as the main window has it: a main context with its undo stack, the
// three models, their selection models and the chain between them.
class OpenWindow {
public:
    // `checked`: a model tester watches each model (it reads every row, so large lists
    // go without).
    explicit OpenWindow(const QString &path, bool checked = true)
    {
        auto opened = ModelSchema::openStore(path, Store::OpenMode::OpenExisting,
                                             pinnedEnvironment());
        EXPECT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        store = opened.value();
        context = std::make_unique<ObjectContext>(store);
        // The undo stack is a member declared before context, so it outlives the context that
        // points to it.
        context->setUndoStack(&undoStack);
        sidebar = std::make_unique<SidebarTreeModel>(context.get());
        sessions = std::make_unique<SessionTableModel>(context.get());
        recordings = std::make_unique<RecordingTableModel>(context.get());
        // Only the sidebar and the session table get selection models; the recording model gets
        // none here.
        sidebarSelection = std::make_unique<QItemSelectionModel>(sidebar.get());
        sessionSelection = std::make_unique<QItemSelectionModel>(sessions.get());
        // In Fatal mode a tester reports the first broken model rule through qFatal, which stops
        // the run.
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(sidebar.get()),
                                      static_cast<QAbstractItemModel *>(sessions.get()),
                                      static_cast<QAbstractItemModel *>(recordings.get())})
            if (checked)
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        chain = std::make_unique<SelectionChain>(
            context.get(),
            SelectionChain::Models{sidebar.get(), sidebarSelection.get(), sessions.get(),
                                   sessionSelection.get(), recordings.get()});
        // The builder's clock is pinned too, so whatever it computes from the current time uses
        // the fixture's moment.
        chain->builder().setClock([] { return pinnedNow(); });
    }
    ~OpenWindow()
    {
        // The chain goes first and then the testers, while the models and selection models they
        // refer to still exist.
        chain.reset();
        testers.clear();
    }

    QModelIndex groupNamed(const QString &name, const QModelIndex &parent = {}) const
    {
        // Searches depth first, checking each row before its children. It returns the first group
        // whose display text equals name, or an invalid index when none does.
        for (int row = 0; row < sidebar->rowCount(parent); ++row) {
            const QModelIndex at = sidebar->index(row, 0, parent);
            if (at.data().toString() == name)
                return at;
            if (const QModelIndex below = groupNamed(name, at); below.isValid())
                return below;
        }
        return {};
    }

    // Selects a group as a click would and waits for the lists to follow.
    void selectGroup(const QString &name)
    {
        const QModelIndex at = groupNamed(name);
        ASSERT_TRUE(at.isValid()) << qPrintable(name);
        // ClearAndSelect replaces any earlier group selection, as a click does.
        sidebarSelection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(settle());
    }

    void selectSessions(const QSet<ObjectId> &ids)
    {
        QItemSelection selection;
        for (const ObjectId &id : ids) {
            // rowOf gives a negative row for an id the session list does not show. The assertion
            // then leaves this helper with the test marked failed.
            const int row = sessions->rowOf(id);
            ASSERT_GE(row, 0);
            // Each row is selected across every column. An empty set of ids clears the selection.
            selection.select(sessions->index(row, 0),
                             sessions->index(row, sessions->columnCount() - 1));
        }
        sessionSelection->select(selection, QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(settle());
    }

    // Polls through waitUntil until the chain reports no pending work, and passes on its result.
    bool settle() { return waitUntil([this] { return !chain->hasPendingWork(); }); }

    QSet<ObjectId> listedSessions() const
    {
        const QList<ObjectId> ids = sessions->ids();
        // Turning the list into a set drops its order, so comparisons with sessionsWhere ignore
        // sorting.
        return QSet<ObjectId>(ids.cbegin(), ids.cend());
    }
    QSet<ObjectId> listedRecordings() const
    {
        const QList<ObjectId> ids = recordings->ids();
        return QSet<ObjectId>(ids.cbegin(), ids.cend());
    }

    // Declared first, so the store outlives everything in this object that is built on it.
    std::shared_ptr<Store> store;
    QUndoStack undoStack;
    std::unique_ptr<ObjectContext> context;
    std::unique_ptr<SidebarTreeModel> sidebar;
    std::unique_ptr<SessionTableModel> sessions;
    std::unique_ptr<RecordingTableModel> recordings;
    std::unique_ptr<QItemSelectionModel> sidebarSelection;
    std::unique_ptr<QItemSelectionModel> sessionSelection;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::unique_ptr<SelectionChain> chain;
};

} // namespace tessivar::test
