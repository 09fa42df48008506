#include "TestSchema.h"

#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUndoStack>

#include <algorithm>

using namespace tessivar;
using namespace tessivar::test;

namespace {
const QString Parent = QStringLiteral("Parent");
const QString Child = QStringLiteral("Child");
const QString Children = QStringLiteral("children");
const QString ParentKey = QStringLiteral("parent");
const QString Label = QStringLiteral("label");
const QString Name = QStringLiteral("name");
const QString Count = QStringLiteral("count");

QStringList labelsOf(const QList<ManagedObject *> &objects)
{
    QStringList labels;
    for (ManagedObject *o : objects)
        labels << o->value(Label).toString();
    labels.sort();
    return labels;
}

// A parent's members as the in-memory pointers say they should be.
QStringList expectedLabels(const QList<ManagedObject *> &children, const ManagedObject *parent)
{
    QList<ManagedObject *> members;
    for (ManagedObject *c : children)
        if (!c->isDeleted() && c->toOne(ParentKey) == parent)
            members << c;
    return labelsOf(members);
}

// Counts the hook calls that a primitive set must not make.
class CountingObject : public ManagedObject {
public:
    int changes = 0;

protected:
    void didChangeValue(const QString &) override { ++changes; }
};
} // namespace

// A to-many load after many unsaved changes of every kind (edits that leave the pointer
// alone, re-pointing there and back, inserts, deletes, a new parent) answers exactly the
// members the pointers name; after a rollback or a save, the stored ones.
TEST_F(StoreFixture, ToManyLoadsAfterManyPendingChangesAnswerThePointedMembers)
{
    QList<ManagedObject *> parents;
    QList<ManagedObject *> children;
    for (int p = 0; p < 3; ++p) {
        parents << insertParent(QStringLiteral("p%1").arg(p));
        for (int c = 0; c < 40; ++c)
            children << insertChild(Child, parents.last(), QStringLiteral("%1-%2").arg(p).arg(c));
    }
    ASSERT_TRUE(context->save().ok());
    const QStringList stored[] = {expectedLabels(children, parents[0]),
                                  expectedLabels(children, parents[1]),
                                  expectedLabels(children, parents[2])};
    reopen();
    auto fetched = context->fetch(FetchRequest(Child));
    ASSERT_TRUE(fetched.ok());
    children = *fetched;
    parents.clear();
    for (int p = 0; p < 3; ++p)
        parents << children.at(p * 40)->toOne(ParentKey);

    ManagedObject *fresh = insertParent(QStringLiteral("new"));
    for (int i = 0; i < children.size(); ++i) {
        ManagedObject *c = children.at(i);
        c->setValue(Label, QString(c->value(Label).toString() + QLatin1Char('*')));  // not a move
        if (i % 7 == 0)
            c->setToOne(ParentKey, parents[(i / 40 + 1) % 3]);  // moved to the next parent
        if (i % 11 == 0) {  // moved away and back again
            c->setToOne(ParentKey, fresh);
            c->setToOne(ParentKey, parents[i / 40]);
        }
        if (i % 17 == 0) {
            c->setToOne(ParentKey, nullptr);
        } else if (i % 13 == 0) {
            ASSERT_TRUE(context->deleteObject(c).ok());
        }
    }
    for (int n = 0; n < 5; ++n) {
        children << insertChild(Child, parents[n % 3], QStringLiteral("i%1").arg(n));
        children << insertChild(Child, fresh, QStringLiteral("f%1").arg(n));
    }
    // One moved after the parent's list was loaded: the loaded list follows too.
    ASSERT_FALSE(parents[1]->toMany(Children).isEmpty());
    children.at(5)->setToOne(ParentKey, parents[1]);

    for (ManagedObject *p : parents + QList<ManagedObject *>{fresh}) {
        context->refresh(p);  // drops any list loaded above: loads it again
        EXPECT_EQ(labelsOf(p->toMany(Children)), expectedLabels(children, p))
            << p->value(Name).toString().toStdString();
    }

    context->rollback();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(labelsOf(parents[p]->toMany(Children)), stored[p]);

    // The same kinds of change, saved: a new context loads what this one showed.
    children.at(3)->setToOne(ParentKey, parents[2]);
    ManagedObject *late = insertChild(Child, parents[0], QStringLiteral("late"));
    Q_UNUSED(late)
    QStringList shown[3];
    for (int p = 0; p < 3; ++p) {
        context->refresh(parents[p]);
        shown[p] = labelsOf(parents[p]->toMany(Children));
    }
    ASSERT_TRUE(context->save().ok());
    const ObjectId ids[] = {parents[0]->objectId(), parents[1]->objectId(),
                            parents[2]->objectId()};
    reopen();
    for (int p = 0; p < 3; ++p) {
        auto loaded = context->existingObject(ids[p]);
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(labelsOf((*loaded)->toMany(Children)), shown[p]);
    }
}

// Undoing a delete or a move finds the member again through the unsaved pointers.
TEST_F(StoreFixture, ToManyLoadsFollowUndoOfDeletesAndMoves)
{
    QUndoStack stack;
    ManagedObject *a = insertParent(QStringLiteral("a"));
    ManagedObject *b = insertParent(QStringLiteral("b"));
    ManagedObject *c1 = insertChild(Child, a, QStringLiteral("c1"));
    insertChild(Child, a, QStringLiteral("c2"));
    ASSERT_TRUE(context->save().ok());
    context->setUndoStack(&stack);

    context->beginUndoGroup(QStringLiteral("Move and Delete"));
    c1->setToOne(ParentKey, b);
    ManagedObject *c3 = insertChild(Child, b, QStringLiteral("c3"));
    ASSERT_TRUE(context->deleteObject(c3).ok());
    context->endUndoGroup();
    context->refresh(a);
    context->refresh(b);
    EXPECT_EQ(labelsOf(a->toMany(Children)), QStringList{QStringLiteral("c2")});
    EXPECT_EQ(labelsOf(b->toMany(Children)), QStringList{QStringLiteral("c1")});

    stack.undo();
    context->refresh(a);
    context->refresh(b);
    EXPECT_EQ(labelsOf(a->toMany(Children)), (QStringList{QStringLiteral("c1"),
                                                          QStringLiteral("c2")}));
    EXPECT_TRUE(b->toMany(Children).isEmpty());
    stack.redo();
    context->refresh(b);
    EXPECT_EQ(labelsOf(b->toMany(Children)), QStringList{QStringLiteral("c1")});
}

// A primitive set is a value as loaded: no change, no undo, no notification, no hook, not
// saved; a reload replaces it with the stored value. An unsaved change of the key stays
// a change and is saved with the primitive value.
TEST_F(StoreFixture, PrimitiveSetLeavesNoChangeAndGivesWayToTheStoredValue)
{
    store->registerClass(Parent, [] { return new CountingObject; });
    QUndoStack stack;
    context->setUndoStack(&stack);
    ManagedObject *p = insertParent(QStringLiteral("stored"), 1);
    ASSERT_TRUE(context->save().ok());
    QCoreApplication::processEvents();
    stack.clear();
    auto *counting = dynamic_cast<CountingObject *>(p);
    ASSERT_NE(counting, nullptr);
    counting->changes = 0;
    QSignalSpy changed(context.get(), &ObjectContext::objectsDidChange);

    p->setPrimitiveValue(Name, QStringLiteral("derived"));
    p->setPrimitiveValue(Count, QStringLiteral("7"));  // converted to the attribute's type
    p->setPrimitiveValue(QStringLiteral("noSuchKey"), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->value(Name).toString(), QStringLiteral("derived"));
    EXPECT_EQ(p->value(Count), QVariant(qint64(7)));
    EXPECT_EQ(p->committedValue(Name).toString(), QStringLiteral("derived"));
    EXPECT_FALSE(p->hasChanges());
    EXPECT_TRUE(p->changedValues().isEmpty());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(counting->changes, 0);
    ASSERT_TRUE(context->save().ok());  // nothing to write

    // A primitive value on a fault survives the fault being filled.
    ObjectContext other(store);
    ManagedObject *fault = other.objectWithId(p->objectId());
    ASSERT_TRUE(fault && fault->isFault());
    fault->setPrimitiveValue(Name, QStringLiteral("set on a fault"));
    EXPECT_EQ(fault->value(Name).toString(), QStringLiteral("set on a fault"));
    EXPECT_EQ(fault->value(Count).toLongLong(), 1);
    other.refresh(fault);
    EXPECT_EQ(fault->value(Name).toString(), QStringLiteral("stored"));

    context->refresh(p);
    EXPECT_EQ(p->value(Name).toString(), QStringLiteral("stored"));
    EXPECT_EQ(p->value(Count).toLongLong(), 1);

    p->setValue(Count, 5);
    p->setPrimitiveValue(Count, 6);
    EXPECT_EQ(p->changedValues(), (QVariantMap{{Count, qint64(6)}}));
    EXPECT_EQ(p->committedValue(Count).toLongLong(), 1);
    ASSERT_TRUE(context->save().ok());
    other.refresh(fault);
    EXPECT_EQ(fault->value(Count).toLongLong(), 6);
}

// The look-up table answers unsaved state and follows every kind of change to its
// entity; other entities' changes keep it.
TEST_F(StoreFixture, LookupValuesFollowChangesOfItsEntity)
{
    ManagedObject *a = insertParent(QStringLiteral("a"), 1);
    insertParent(QStringLiteral("b"), 2);
    ASSERT_TRUE(context->save().ok());
    const auto counts = [this](const QString &name) {
        auto values = context->lookupValues(Parent, Name, name, Count);
        EXPECT_TRUE(values.ok()) << values.errorMessage().toStdString();
        QList<qint64> out;
        if (values.ok())
            for (const QVariant &v : values.value())
                out << v.toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(counts(QStringLiteral("a")), QList<qint64>{1});
    EXPECT_TRUE(counts(QStringLiteral("zz")).isEmpty());
    EXPECT_TRUE(counts(QString()).isEmpty());
    EXPECT_FALSE(context->lookupValues(Parent, QStringLiteral("nope"), Name, Count).ok());

    insertParent(QStringLiteral("a"), 3);  // unsaved insert
    EXPECT_EQ(counts(QStringLiteral("a")), (QList<qint64>{1, 3}));
    a->setValue(Name, QStringLiteral("renamed"));  // unsaved rename
    EXPECT_EQ(counts(QStringLiteral("a")), QList<qint64>{3});
    EXPECT_EQ(counts(QStringLiteral("renamed")), QList<qint64>{1});
    context->rollback();
    EXPECT_EQ(counts(QStringLiteral("a")), QList<qint64>{1});
    ASSERT_TRUE(context->deleteObject(a).ok());
    EXPECT_TRUE(counts(QStringLiteral("a")).isEmpty());
    context->rollback();

    // Another context's saved rename reaches it through the merge.
    {
        ObjectContext other(store);
        auto otherA = other.existingObject(a->objectId());
        ASSERT_TRUE(otherA.ok());
        (*otherA)->setValue(Name, QStringLiteral("elsewhere"));
        ASSERT_TRUE(other.save().ok());
        ChangeSet saved;
        saved.addUpdated(a->objectId(), {Name});
        context->mergeChanges(saved);
    }
    EXPECT_EQ(counts(QStringLiteral("elsewhere")), QList<qint64>{1});

    // Built once, then kept while only other entities change: the file is not asked again.
    EXPECT_EQ(counts(QStringLiteral("b")), QList<qint64>{2});
    {
        auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->exec(QStringLiteral("UPDATE Parent SET count = 99")).ok());
    }
    insertChild(Child, a, QStringLiteral("other entity"));
    EXPECT_EQ(counts(QStringLiteral("b")), QList<qint64>{2});
    context->refresh(a);  // a Parent may have changed: built again from the file
    EXPECT_EQ(counts(QStringLiteral("b")), QList<qint64>{99});
}
