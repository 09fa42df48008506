#include "TestSchema.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

using namespace tessivar;
using namespace tessivar::test;

// A worker thread saves through its own context and connection; the main context merges
// on the GUI thread, once, and keeps its own unsaved edits.
TEST_F(StoreFixture, BackgroundSaveIsMergedIntoTheMainContextOnce)
{
    ManagedObject *parent = insertParent(QStringLiteral("main"), 1);
    ManagedObject *old = insertChild(QStringLiteral("Child"), parent, QStringLiteral("old"));
    ASSERT_TRUE(context->save().ok());
    ASSERT_EQ(parent->toMany(QStringLiteral("children")).size(), 1);  // cached now
    parent->setValue(QStringLiteral("count"), 7);                     // unsaved, stays
    context->automaticallyMergesChangesFromStore(true);

    int merges = 0;
    bool onGuiThread = false;
    ChangeSet merged;
    QObject::connect(context.get(), &ObjectContext::objectsDidChange, context.get(),
                     [&](const ChangeSet &changes) {
                         ++merges;
                         onGuiThread = QThread::currentThread() == qApp->thread();
                         merged = changes;
                     });

    const ObjectId parentId = parent->objectId(), oldId = old->objectId();
    Status workerStatus;
    std::unique_ptr<QThread> worker(QThread::create([&, store = store] {
        ObjectContext background(store);
        auto p = background.existingObject(parentId);
        auto o = background.existingObject(oldId);
        if (!p.ok() || !o.ok()) {
            workerStatus = Error(QStringLiteral("records missing in the worker"));
            return;
        }
        for (int i = 0; i < 1000; ++i) {
            ManagedObject *c = background.insertObject(QStringLiteral("Child"));
            c->setValue(QStringLiteral("label"), QStringLiteral("bg %1").arg(i));
            c->setToOne(QStringLiteral("parent"), *p);
        }
        (*p)->setValue(QStringLiteral("name"), QStringLiteral("renamed"));
        (void)background.deleteObject(*o);
        workerStatus = background.save();
    }));
    worker->start();
    ASSERT_TRUE(worker->wait());
    ASSERT_TRUE(workerStatus.ok()) << workerStatus.errorMessage().toStdString();
    EXPECT_EQ(merges, 0);  // delivered through the GUI thread's event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(merges, 1);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(merged.insertedCount(), 1000);
    EXPECT_EQ(merged.deletedCount(), 1);
    EXPECT_TRUE(merged.isUpdated(parentId));

    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
    EXPECT_EQ(parent->value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(old->isDeleted());
    const auto children = parent->toMany(QStringLiteral("children"));
    EXPECT_EQ(children.size(), 1000);
    EXPECT_FALSE(children.contains(old));
    EXPECT_EQ(countOf(QStringLiteral("Child")), 1000);
    ASSERT_TRUE(context->save().ok());
}

// Another context's save is newer than this context's unsaved values of the same keys:
// after the merge its values show, and the next save here does not write the stale ones
// over them. Unsaved values of other keys stay and are saved.
TEST_F(StoreFixture, MergedSaveWinsOverStaleUnsavedValuesOfTheSameKeys)
{
    ManagedObject *parent = insertParent(QStringLiteral("first"), 1);
    ASSERT_TRUE(context->save().ok());
    context->automaticallyMergesChangesFromStore(true);
    parent->setValue(QStringLiteral("name"), QStringLiteral("stale"));
    parent->setValue(QStringLiteral("count"), 7);
    {
        ObjectContext other(store);
        auto p = other.existingObject(parent->objectId());
        ASSERT_TRUE(p.ok());
        (*p)->setValue(QStringLiteral("name"), QStringLiteral("imported"));
        ASSERT_TRUE(other.save().ok());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("imported"));
    EXPECT_EQ(parent->value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_TRUE(parent->hasChanges());  // the count
    ASSERT_TRUE(context->save().ok());

    ObjectContext reader(store);
    auto stored = reader.existingObject(parent->objectId());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ((*stored)->value(QStringLiteral("name")).toString(), QStringLiteral("imported"));
    EXPECT_EQ((*stored)->value(QStringLiteral("count")).toLongLong(), 7);

    // Only the other save's keys: an unsaved edit of a key it did not touch stays.
    parent->setValue(QStringLiteral("name"), QStringLiteral("mine"));
    {
        ObjectContext other(store);
        auto p = other.existingObject(parent->objectId());
        ASSERT_TRUE(p.ok());
        (*p)->setValue(QStringLiteral("count"), 9);
        ASSERT_TRUE(other.save().ok());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
    EXPECT_EQ(parent->value(QStringLiteral("count")).toLongLong(), 9);
    EXPECT_TRUE(context->hasChanges());
}
