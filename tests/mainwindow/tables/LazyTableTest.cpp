// The session and recording tables load records a page at a time, keep the selection on
// its records when re-sorted, and follow deletions, edits and insertions of records.
#include "mainwindow/SelectionFixture.h"

#include "store/SqlDatabase.h"

#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

constexpr int LargeCount = 50000;

// A document with one ALL SESSIONS group and LargeCount bare sessions, written straight
// into the file: a store of that size through records would dominate the test's time.
QString largeDocument(const TempHome &home)
{
    const QString path = home.file(QStringLiteral("large.tvr3sql"));
    auto store = ModelSchema::openStore(path, Store::OpenMode::CreateOrOpen,
                                        pinnedEnvironment());
    EXPECT_TRUE(store.ok()) << qPrintable(store.errorMessage());
    {
        ObjectContext context(store.value());
        Group *all = Group::insert(context);
        all->setName(QStringLiteral("ALL SESSIONS"));
        all->setSortBy(-1);
        all->setFilterPredicate(archivePredicate(Predicate::truePredicate()).value());
        EXPECT_TRUE(context.save().ok());
    }
    auto db = store.value()->openConnection();
    EXPECT_TRUE(db.ok());
    SqlTransaction transaction(*db.value());
    EXPECT_TRUE(transaction.begin().ok());
    auto insert = db.value()->prepare(QStringLiteral(
        "INSERT INTO \"Session\" (\"filecode\", \"sampledate\", \"changedate\", "
        "\"creationdate\", \"recordingsCount\") VALUES (?, ?, ?, ?, 0)"));
    EXPECT_TRUE(insert.ok());
    const double base = double(pinnedNow().toSecsSinceEpoch());
    for (int i = 0; i < LargeCount; ++i) {
        // Dates shuffled against the insertion order, so that sorting has work to do.
        const double date = base - 86400.0 * ((i * 7919) % LargeCount);
        insert->bindAll({QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0')), date, date,
                         date});
        EXPECT_TRUE(insert->run().ok());
        insert->reset();
    }
    EXPECT_TRUE(transaction.commit().ok());
    return path;
}

TEST(LazyTableTest, FiftyThousandSessionsShowTheirFirstRowsWithOnePageLoaded)
{
    TempHome home;
    const QString path = largeDocument(home);
    OpenWindow window(path, false);
    window.selectGroup(QStringLiteral("ALL SESSIONS"));

    ASSERT_EQ(window.sessions->rowCount(), LargeCount);
    EXPECT_EQ(window.sessions->loadedRowCount(), 0); // ids only, so far
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < window.sessions->columnCount(); ++column)
            (void)window.sessions->index(row, column).data();
    EXPECT_EQ(window.sessions->loadedRowCount(), RecordTableModel::PageSize);
    EXPECT_LT(window.context->registeredObjectCount(), 2 * RecordTableModel::PageSize);
    // Sorted by sampledate: the first rows are the oldest nights.
    EXPECT_LE(window.sessions->sessionAt(0)->sampledate(),
              window.sessions->sessionAt(39)->sampledate());

    // Scrolling far down loads that page alone.
    EXPECT_FALSE(window.sessions->index(30000, 1).data().toString().isEmpty());
    EXPECT_EQ(window.sessions->loadedRowCount(), 2 * RecordTableModel::PageSize);

    // Re-sorting keeps the selected session selected, wherever it moves.
    window.selectSessions({window.sessions->idAt(0)});
    const ObjectId chosen = window.sessions->idAt(0);
    window.sessions->sort(SessionTableModel::FilecodeColumn, Qt::DescendingOrder);
    EXPECT_EQ(window.sessions->index(0, SessionTableModel::FilecodeColumn).data().toString(),
              QStringLiteral("F%1").arg(LargeCount - 1));
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.chain->selectedSessionIds(), QList<ObjectId>{chosen});
    EXPECT_EQ(window.sessionSelection->selectedRows().value(0).row(),
              window.sessions->rowOf(chosen));
}

TEST(LazyTableTest, ListedRecordsFollowDeletionsAndEdits)
{
    FixtureDocument document;
    OpenWindow window(document.path());
    window.selectGroup(QStringLiteral("ALL SESSIONS"));
    ASSERT_EQ(window.sessions->rowCount(), SessionCount);
    window.selectSessions({document.facts().at(3).id});
    ASSERT_EQ(window.recordings->rowCount(), 3);

    // An edit repaints its row without changing the list.
    QSignalSpy repainted(window.sessions.get(), &QAbstractItemModel::dataChanged);
    auto *edited = dynamic_cast<Session *>(
        window.context->objectWithId(document.facts().at(7).id));
    edited->setFilecode(QStringLiteral("edited"));
    ASSERT_TRUE(window.context->save().ok());
    ASSERT_EQ(repainted.count(), 1);
    const int editedRow = window.sessions->rowOf(edited->objectId());
    EXPECT_EQ(repainted.at(0).at(0).value<QModelIndex>().row(), editedRow);
    EXPECT_EQ(window.sessions->index(editedRow, SessionTableModel::FilecodeColumn).data(),
              QStringLiteral("edited"));

    // Deleting the selected session takes it and its recordings out of both lists.
    auto *doomed = dynamic_cast<Session *>(
        window.context->objectWithId(document.facts().at(3).id));
    ASSERT_TRUE(window.context->deleteObject(doomed).ok());
    ASSERT_TRUE(window.context->save().ok());
    EXPECT_EQ(window.sessions->rowCount(), SessionCount - 1);
    EXPECT_EQ(window.sessions->rowOf(document.facts().at(3).id), -1);
    EXPECT_EQ(window.recordings->rowCount(), 0);
}

TEST(LazyTableTest, UnsavedSessionsKeepTheirRowsThroughTheirFirstSave)
{
    FixtureDocument document;
    OpenWindow window(document.path());
    window.selectGroup(QStringLiteral("ALL SESSIONS"));
    Session *fresh = Session::insert(*window.context);
    fresh->setFilecode(QStringLiteral("fresh"));
    window.chain->generateSet();
    ASSERT_TRUE(window.settle());
    ASSERT_EQ(window.sessions->rowCount(), SessionCount + 1);
    const int row = window.sessions->rowOf(fresh->objectId());
    ASSERT_GE(row, 0);

    ASSERT_TRUE(window.context->save().ok());
    EXPECT_FALSE(fresh->objectId().isTemporary());
    EXPECT_EQ(window.sessions->rowOf(fresh->objectId()), row);
    EXPECT_EQ(window.sessions->idAt(row), fresh->objectId());
    EXPECT_EQ(window.sessions->sessionAt(row), fresh);
}

// Inserted records join the lists where a fresh fetch puts them, whether made here (placed
// in memory, a few runs of rows or many) or merged from another context (fetched), and only
// when the shown group and the recordings filter take them. No list is reset: the selected
// session stays selected.
TEST(LazyTableTest, InsertedRecordsJoinWhereAFreshFetchPutsThem)
{
    FixtureDocument document;
    OpenWindow window(document.path());
    window.selectGroup(QStringLiteral("P1"));
    const ObjectId kept = document.facts().at(3).id;
    window.selectSessions({kept});
    ASSERT_TRUE(window.recordings
                    ->setFilterPredicate(Predicate::fromFormat(QStringLiteral("filename != %@"),
                                                               {QStringLiteral("skip.raw")})
                                             .value())
                    .ok());
    ASSERT_TRUE(window.settle());
    ASSERT_EQ(window.recordings->rowCount(), 3);
    QSignalSpy sessionResets(window.sessions.get(), &QAbstractItemModel::modelReset);
    QSignalSpy recordingResets(window.recordings.get(), &QAbstractItemModel::modelReset);
    const auto freshSessions = [&] {
        SessionTableModel fresh(window.context.get());
        fresh.setSessionSet(window.sessions->sessionSet());
        return fresh.ids();
    };

    // Sessions between the listed ones, of the shown project and of another one: first a
    // few runs of rows, then more runs than are inserted one by one.
    int made = 0;
    const auto addSessions = [&](int count) {
        for (int i = 0; i < count; ++i, ++made) {
            Session *session = Session::insert(*window.context);
            session->setFilecode(QStringLiteral("N%1").arg(made));
            session->setSampledate(pinnedNow().addDays(-40).addSecs(3600 * (29 * made % 500)));
            session->setProjectID(made % 4 == 3 ? QStringLiteral("proj-2")
                                                : QStringLiteral("proj-1"));
        }
        QCoreApplication::processEvents();
    };
    const int listed = window.sessions->rowCount();
    addSessions(4);
    EXPECT_EQ(window.sessions->rowCount(), listed + 3);
    EXPECT_EQ(window.sessions->ids(), freshSessions());
    addSessions(40);
    EXPECT_EQ(window.sessions->rowCount(), listed + 33);
    EXPECT_EQ(window.sessions->ids(), freshSessions());
    EXPECT_EQ(window.chain->selectedSessionIds(), QList<ObjectId>{kept});
    EXPECT_EQ(sessionResets.count(), 0);

    // Recordings saved by another context into the selected session, merged here.
    ObjectContext worker(window.store);
    QObject::connect(&worker, &ObjectContext::didSave, window.context.get(),
                     [&](const ChangeSet &changes) { window.context->mergeChanges(changes); });
    auto *session = dynamic_cast<Session *>(worker.objectWithId(kept));
    ASSERT_NE(session, nullptr);
    for (const QString &name : {QStringLiteral("late.raw"), QStringLiteral("skip.raw")}) {
        Recording *recording = Recording::insert(worker);
        recording->setFilename(name);
        recording->setRecordingTime(session->starttime().addSecs(30));
        recording->setMySession(session);
    }
    ASSERT_TRUE(worker.save().ok());
    ASSERT_TRUE(waitUntil([&] { return !window.recordings->isRearrangePending(); }));
    RecordingTableModel fresh(window.context.get());
    ASSERT_TRUE(fresh.setFilterPredicate(window.recordings->filterPredicate()).ok());
    fresh.setSessions({kept});
    EXPECT_EQ(window.recordings->rowCount(), 4);
    EXPECT_EQ(window.recordings->ids(), fresh.ids());
    EXPECT_EQ(recordingResets.count(), 0);
}

} // namespace
