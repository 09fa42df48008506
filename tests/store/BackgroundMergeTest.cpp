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
