/*
 * Tests BulkInsert on a worker ObjectContext through one sequence of steps. It attaches a separate
 * SQLite file and begins a transaction. It writes the context's inserted objects so they get
 * permanent keys, then copies rows from the attached file with an INSERT ... SELECT built from
 * insertHead and a block of keys reserved by takeKeys, and finally commits or rolls back.
 * sourceFile builds the source files and copyChildren performs the copy as Child rows. The tests
 * check that only the commit makes rows visible and that it brings one didSave and one merge into
 * the main context, that a rollback or destruction leaves nothing behind, and that a damaged
 * source yields SourceDamagedCode without reaching the damage handler.
 */
#include "TestSchema.h"

#include "store/BulkInsert.h"
#include "store/SqlDatabase.h"
#include "store/SqlFunction.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// A file of rows to copy from: (n, label, seconds since 1970 or NULL, owner).
QString sourceFile(const QString &path, const QString &rows)
{
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros return early and so only work
    // in functions returning void.
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::Create);
    EXPECT_TRUE(db.ok());
    // rows is spliced verbatim into the VALUES clause, so callers pass ready SQL tuples.
    const Status made = (*db)->exec(
        QStringLiteral("CREATE TABLE source (n INTEGER PRIMARY KEY, label, at, owner); "
                       "INSERT INTO source VALUES %1")
            .arg(rows));
    EXPECT_TRUE(made.ok()) << made.errorMessage().toStdString();
    // Returns the path even when creation failed; the failure shows up through the expectations
    // above.
    return path;
}

// Copies the attached source's rows as children, their keys taken in the source's order.
Status copyChildren(BulkInsert &bulk, qint64 count)
{
    // entity gives the index of an entity, -1 for an unknown name; slot gives the column index
    // that insertHead takes.
    const int child = bulk.entity(QStringLiteral("Child"));
    // Reserves count consecutive keys and yields the first one; the statement numbers its rows
    // from there.
    auto first = bulk.takeKeys(child, count);
    if (!first)
        return first.error();
    const QList<int> columns{bulk.slot(child, QStringLiteral("label")),
                             bulk.slot(child, QStringLiteral("when")),
                             bulk.slot(child, QStringLiteral("parent"))};
    // Keys follow the order of n. For example, with first = 2 and three rows, row_number() gives
    // 1, 2, 3, so the keys are 2, 3, 4.
    auto copy = bulk.database()->prepare(
        bulk.insertHead(child, columns)
        + QStringLiteral(" SELECT ?1 + row_number() OVER (ORDER BY n) - 1, label, at, owner "
                         "FROM src.source ORDER BY n"));
    if (!copy)
        return copy.error();
    // Binds the first reserved key to ?1.
    copy->bind(1, *first);
    // The Status of copyRows becomes the helper's result.
    return bulk.copyRows(*copy);
}

} // namespace

// Records and copied rows written in one transaction reach the file and the main context
// only at the commit, announced once, exactly as a save would have written them.
TEST_F(StoreFixture, BulkInsertCommitsOnceAndTheMainContextSeesItAsASave)
{
    ManagedObject *parent = insertParent(QStringLiteral("main"));
    insertChild(QStringLiteral("Child"), parent, QStringLiteral("saved"));
    ASSERT_TRUE(context->save().ok());
    ASSERT_EQ(parent->toMany(QStringLiteral("children")).size(), 1);  // cached now
    // Automatic merging must be on before the worker commits so that the main context takes in the
    // commit.
    context->automaticallyMergesChangesFromStore(true);
    QSignalSpy merged(context.get(), &ObjectContext::objectsDidChange);

    // A separate context on the same store, the way a background worker would use it.
    ObjectContext worker(store);
    QSignalSpy saved(&worker, &ObjectContext::didSave);
    ManagedObject *made = worker.insertObject(QStringLiteral("Parent"));
    made->setValue(QStringLiteral("name"), QStringLiteral("made"));
    const QDateTime when(QDate(2024, 3, 31), QTime(1, 59, 59, 123), QTimeZone::utc());
    const qint64 mainKey = parent->objectId().primaryKey();
    // main is the only stored Parent, so the new Parent takes the key after main's.
    const qint64 madeKey = mainKey + 1;  // the next key of the entity
    {
        BulkInsert bulk(worker);
        const int child = bulk.entity(QStringLiteral("Child"));
        ASSERT_GE(child, 0);
        EXPECT_EQ(bulk.entity(QStringLiteral("Nothing")), -1);
        // storageValue converts the date into the form a save writes, so the source rows hold it
        // the same way.
        const QString at =
            bulk.storageValue(child, bulk.slot(child, QStringLiteral("when")), when).toString();
        // Three rows: a dated row 'a' owned by main, an undated row with an empty label owned by
        // main, and a dated row with a NULL label owned by made.
        const QString source = sourceFile(
            m_dir.filePath(QStringLiteral("source.sqlite")),
            QStringLiteral("(1, 'a', %1, %2), (2, '', NULL, %2), (3, NULL, %1, %3)")
                .arg(at)
                .arg(mainKey)
                .arg(madeKey));
        ASSERT_TRUE(bulk.attach(source, QStringLiteral("src")).ok());
        // begin has to come before writeInsertedObjects. Writing the inserted objects gives made
        // its permanent key and clears the worker's changes, as the next checks show.
        ASSERT_TRUE(bulk.begin().ok());
        ASSERT_TRUE(bulk.writeInsertedObjects().ok());
        ASSERT_FALSE(made->objectId().isTemporary());
        EXPECT_FALSE(worker.hasChanges());
        ASSERT_EQ(made->objectId().primaryKey(), madeKey);
        // Three keys are reserved, one for each source row.
        ASSERT_TRUE(copyChildren(bulk, 3).ok());
        // Nothing shows on other connections before the commit.
        EXPECT_EQ(countOf(QStringLiteral("Child")), 1);
        ASSERT_TRUE(bulk.commit().ok());
    }
    // didSave fires once, at the commit, although objects and copied rows were written in separate
    // steps.
    EXPECT_EQ(saved.count(), 1);
    // The merge into the main context arrives through the event loop.
    QCoreApplication::processEvents();
    ASSERT_EQ(merged.count(), 1);
    const auto changes = merged.at(0).at(0).value<ChangeSet>();
    EXPECT_EQ(changes.inserted.value(QStringLiteral("Child")).size(), 3);
    EXPECT_EQ(changes.inserted.value(QStringLiteral("Parent")).size(), 1);

    QStringList labels;
    // main's children after the merge are the saved child and the two copied rows it owns. A NULL
    // label would print as "nil", which keeps it apart from the empty string.
    for (ManagedObject *c : parent->toMany(QStringLiteral("children")))
        labels << (c->value(QStringLiteral("label")).isValid()
                       ? c->value(QStringLiteral("label")).toString()
                       : QStringLiteral("nil"));
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("saved"), QStringLiteral("a"), QStringLiteral("")}));
    auto mine = context->existingObject(made->objectId());
    ASSERT_TRUE(mine.ok());
    const auto children = (*mine)->toMany(QStringLiteral("children"));
    ASSERT_EQ(children.size(), 1);
    // The NULL label stays invalid instead of becoming an empty string, and the date comes back
    // equal to the one converted for the source.
    EXPECT_FALSE(children.at(0)->value(QStringLiteral("label")).isValid());
    EXPECT_EQ(children.at(0)->value(QStringLiteral("when")).toDateTime(), when);

    // The keys handed out are taken: a later save goes on after them.
    ManagedObject *later = insertChild(QStringLiteral("Child"), parent);
    ASSERT_TRUE(context->save().ok());
    // Keys 2 to 4 went to the copied children, so the next Child key is 5.
    EXPECT_EQ(later->objectId().primaryKey(), 5);
}

// A rollback, or an end without commit, leaves the file as it was and forgets the records
// written; changed records wait for a save and are refused.
TEST_F(StoreFixture, BulkInsertWithoutCommitLeavesNothingAndForgetsItsRecords)
{
    ManagedObject *parent = insertParent(QStringLiteral("main"));
    ASSERT_TRUE(context->save().ok());

    // Runs twice: once rolling back explicitly, once just letting the BulkInsert go out of scope.
    for (const bool explicitRollback : {true, false}) {
        SCOPED_TRACE(explicitRollback ? "rollback" : "destroyed");
        ObjectContext worker(store);
        ManagedObject *made = worker.insertObject(QStringLiteral("Parent"));
        QSignalSpy changed(&worker, &ObjectContext::objectsDidChange);
        ObjectId madeId;
        {
            BulkInsert bulk(worker);
            // Each pass uses its own file name, so each starts from a newly created source table.
            ASSERT_TRUE(bulk.attach(sourceFile(m_dir.filePath(explicitRollback
                                                                  ? QStringLiteral("a.sqlite")
                                                                  : QStringLiteral("b.sqlite")),
                                               QStringLiteral("(1, 'x', NULL, 1)")),
                                    QStringLiteral("src"))
                            .ok());
            ASSERT_TRUE(bulk.begin().ok());
            ASSERT_TRUE(bulk.writeInsertedObjects().ok());
            // The id is taken after writeInsertedObjects, when it is the permanent one, and the
            // checks below look it up under that id.
            madeId = made->objectId();
            ASSERT_TRUE(copyChildren(bulk, 1).ok());
            if (explicitRollback)
                bulk.rollback();
        }
        // 1 Parent means only main is stored, and there are no Child rows.
        EXPECT_EQ(countOf(QStringLiteral("Parent")), 1);
        EXPECT_EQ(countOf(QStringLiteral("Child")), 0);
        // The object written in the abandoned transaction is unregistered and the worker reports
        // no changes.
        EXPECT_EQ(worker.registeredObject(madeId), nullptr);
        EXPECT_FALSE(worker.hasChanges());
        ASSERT_EQ(changed.count(), 1);
        // A single objectsDidChange reports the written object as deleted.
        EXPECT_TRUE(changed.at(0).at(0).value<ChangeSet>().isDeleted(madeId));
    }

    // A loaded object with an unsaved edit makes writeInsertedObjects refuse, since such edits
    // belong to a save.
    ObjectContext worker(store);
    auto loaded = worker.existingObject(parent->objectId());
    ASSERT_TRUE(loaded.ok());
    (*loaded)->setValue(QStringLiteral("name"), QStringLiteral("changed"));
    BulkInsert bulk(worker);
    ASSERT_TRUE(bulk.begin().ok());
    const Status refused = bulk.writeInsertedObjects();
    ASSERT_FALSE(refused.ok());
    // The error message names the store file's path.
    EXPECT_TRUE(refused.errorMessage().contains(path)) << refused.errorMessage().toStdString();
}

// A copy from a damaged file is that file's fault: the error says so for the caller to
// name it, and the document's damage handler never hears of it.
TEST_F(StoreFixture, BulkInsertReportsADamagedSourceAsTheSourcesFault)
{
    const QString source = m_dir.filePath(QStringLiteral("damaged.sqlite"));
    {
        auto db = SqlDatabase::open(source, SqlDatabase::Mode::Create);
        ASSERT_TRUE(db.ok());
        // 1024-byte pages and 2000 rows of 100-character labels make a table that spans many
        // pages.
        ASSERT_TRUE((*db)->exec(QStringLiteral(
                                    "PRAGMA page_size = 1024; "
                                    "CREATE TABLE source (n INTEGER PRIMARY KEY, label, at, owner); "
                                    "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
                                    "WHERE n < 2000) INSERT INTO source SELECT n, "
                                    "printf('%0100d', n), NULL, NULL FROM k"))
                        .ok());
    }
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Rounds down to a page boundary near the middle of the file. For example, 300000 bytes gives
    // 150000 / 1024 = 146, times 1024 = 149504.
    ASSERT_TRUE(file.seek(file.size() / 2 / 1024 * 1024));
    file.write(QByteArray(1024, '\xa5'));  // a page in the middle of the table
    file.close();

    ObjectContext worker(store);
    int damageReports = 0;
    BulkInsert bulk(worker);
    ASSERT_TRUE(bulk.attach(source, QStringLiteral("src")).ok());
    ASSERT_TRUE(bulk.begin().ok());
    // Installed after attach and begin, so only the copy could report to it.
    bulk.database()->setDamageHandler([&](const Error &) { ++damageReports; });
    const Status copied = copyChildren(bulk, 2000);
    ASSERT_FALSE(copied.ok());
    // SourceDamagedCode marks the failure as the source file's fault.
    EXPECT_EQ(copied.error().code, BulkInsert::SourceDamagedCode) << copied.errorMessage().toStdString();
    EXPECT_EQ(damageReports, 0);
    bulk.rollback();
    // After the rollback, no Child has been copied.
    EXPECT_EQ(countOf(QStringLiteral("Child")), 0);
}
