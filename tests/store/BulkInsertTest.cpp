#include "TestSchema.h"

#include "store/BulkInsert.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>

using namespace tessivar;
using namespace tessivar::test;

namespace {

BulkInsert::Row childRow(BulkInsert &bulk, int entity, const QVariant &label,
                         const QVariant &when, qint64 parent)
{
    BulkInsert::Row row = bulk.row(entity);
    row[bulk.slot(entity, QStringLiteral("label"))] = label;
    row[bulk.slot(entity, QStringLiteral("when"))] = when;
    row[bulk.slot(entity, QStringLiteral("parent"))] = parent;
    return row;
}

} // namespace

// Records and plain rows written in one transaction reach the file and the main context
// only at the commit, announced once, exactly as a save would have written them.
TEST_F(StoreFixture, BulkInsertCommitsOnceAndTheMainContextSeesItAsASave)
{
    ManagedObject *parent = insertParent(QStringLiteral("main"));
    insertChild(QStringLiteral("Child"), parent, QStringLiteral("saved"));
    ASSERT_TRUE(context->save().ok());
    ASSERT_EQ(parent->toMany(QStringLiteral("children")).size(), 1);  // cached now
    context->automaticallyMergesChangesFromStore(true);
    QSignalSpy merged(context.get(), &ObjectContext::objectsDidChange);

    ObjectContext worker(store);
    QSignalSpy saved(&worker, &ObjectContext::didSave);
    ManagedObject *made = worker.insertObject(QStringLiteral("Parent"));
    made->setValue(QStringLiteral("name"), QStringLiteral("made"));
    const QDateTime when(QDate(2024, 3, 31), QTime(1, 59, 59, 123), QTimeZone::utc());
    {
        BulkInsert bulk(worker);
        ASSERT_TRUE(bulk.begin().ok());
        ASSERT_TRUE(bulk.writeInsertedObjects().ok());
        ASSERT_FALSE(made->objectId().isTemporary());
        EXPECT_FALSE(worker.hasChanges());
        const int child = bulk.entity(QStringLiteral("Child"));
        ASSERT_GE(child, 0);
        EXPECT_EQ(bulk.entity(QStringLiteral("Nothing")), -1);
        const qint64 mainKey = parent->objectId().primaryKey();
        const qint64 madeKey = made->objectId().primaryKey();
        for (const auto &[label, at, owner] :
             {std::tuple{QVariant(QStringLiteral("a")), QVariant(when), mainKey},
              std::tuple{QVariant(QStringLiteral("")), QVariant(), mainKey},
              std::tuple{QVariant(), QVariant(when), madeKey}})
            ASSERT_TRUE(bulk.insert(child, childRow(bulk, child, label, at, owner)).ok());
        // Nothing shows on other connections before the commit.
        EXPECT_EQ(countOf(QStringLiteral("Child")), 1);
        ASSERT_TRUE(bulk.commit().ok());
    }
    EXPECT_EQ(saved.count(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(merged.count(), 1);
    const auto changes = merged.at(0).at(0).value<ChangeSet>();
    EXPECT_EQ(changes.inserted.value(QStringLiteral("Child")).size(), 3);
    EXPECT_EQ(changes.inserted.value(QStringLiteral("Parent")).size(), 1);

    QStringList labels;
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
    EXPECT_FALSE(children.at(0)->value(QStringLiteral("label")).isValid());
    EXPECT_EQ(children.at(0)->value(QStringLiteral("when")).toDateTime(), when);

    // The keys handed out are taken: a later save goes on after them.
    ManagedObject *later = insertChild(QStringLiteral("Child"), parent);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(later->objectId().primaryKey(), 5);
}

// A rollback, or an end without commit, leaves the file as it was and forgets the records
// written; changed records wait for a save and are refused.
TEST_F(StoreFixture, BulkInsertWithoutCommitLeavesNothingAndForgetsItsRecords)
{
    ManagedObject *parent = insertParent(QStringLiteral("main"));
    ASSERT_TRUE(context->save().ok());

    for (const bool explicitRollback : {true, false}) {
        SCOPED_TRACE(explicitRollback ? "rollback" : "destroyed");
        ObjectContext worker(store);
        ManagedObject *made = worker.insertObject(QStringLiteral("Parent"));
        QSignalSpy changed(&worker, &ObjectContext::objectsDidChange);
        ObjectId madeId;
        {
            BulkInsert bulk(worker);
            ASSERT_TRUE(bulk.begin().ok());
            ASSERT_TRUE(bulk.writeInsertedObjects().ok());
            madeId = made->objectId();
            const int child = bulk.entity(QStringLiteral("Child"));
            ASSERT_TRUE(bulk.insert(child, childRow(bulk, child, QStringLiteral("x"), {},
                                                    madeId.primaryKey()))
                            .ok());
            if (explicitRollback)
                bulk.rollback();
        }
        EXPECT_EQ(countOf(QStringLiteral("Parent")), 1);
        EXPECT_EQ(countOf(QStringLiteral("Child")), 0);
        EXPECT_EQ(worker.registeredObject(madeId), nullptr);
        EXPECT_FALSE(worker.hasChanges());
        ASSERT_EQ(changed.count(), 1);
        EXPECT_TRUE(changed.at(0).at(0).value<ChangeSet>().isDeleted(madeId));
    }

    ObjectContext worker(store);
    auto loaded = worker.existingObject(parent->objectId());
    ASSERT_TRUE(loaded.ok());
    (*loaded)->setValue(QStringLiteral("name"), QStringLiteral("changed"));
    BulkInsert bulk(worker);
    ASSERT_TRUE(bulk.begin().ok());
    const Status refused = bulk.writeInsertedObjects();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(path)) << refused.errorMessage().toStdString();
}
