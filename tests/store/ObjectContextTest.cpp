/*
 * Tests ObjectContext against the fixture's store file. A save commits and sends one
 * objectsDidChange and one didSave, and rollback restores memory. Values of every attribute type
 * come back through a reopen. A failed save leaves the file at the last good save while the edits
 * stay in memory. Fetches fold unsaved edits into the SQL results, relationships load lazily and
 * keep both ends in step, delete rules cascade, nullify and deny, and changesMade reports each
 * event-loop turn once. Values read after reopen are compared with what was saved before it.
 */
#include "TestSchema.h"

#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTimeZone>
#include <QUndoStack>

using namespace tessivar;
using namespace tessivar::test;

namespace {
const QString Parent = QStringLiteral("Parent");
const QString Child = QStringLiteral("Child");

// Reads "name" from each object, keeping the order so that result order can be compared.
QStringList names(const QList<ManagedObject *> &objects)
{
    QStringList out;
    for (ManagedObject *o : objects)
        out << o->value(QStringLiteral("name")).toString();
    return out;
}
} // namespace

TEST_F(StoreFixture, CommitPersistsAndRollbackLeavesNothing)
{
    // The spies are attached before any insert so that an early announcement would be counted.
    QSignalSpy changed(context.get(), &ObjectContext::objectsDidChange);
    QSignalSpy saved(context.get(), &ObjectContext::didSave);
    ManagedObject *p = insertParent(QStringLiteral("Ada"), 3);
    insertChild(Child, p, QStringLiteral("one"));
    insertChild(Child, p, QStringLiteral("two"));
    EXPECT_EQ(changed.count(), 0);  // nothing announced before the commit
    ASSERT_TRUE(context->save().ok());
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(saved.count(), 1);
    // didSave carries the ChangeSet, with 3 inserts: the parent and its two children.
    const auto cs = saved.first().first().value<ChangeSet>();
    EXPECT_EQ(cs.insertedCount(), 3);
    EXPECT_FALSE(context->hasChanges());

    // Unsaved edits of every kind, then rollback: memory and file as after the commit.
    p->setValue(QStringLiteral("name"), QStringLiteral("Changed"));
    insertParent(QStringLiteral("Extra"));
    // Deleting a child removes it from the parent's to-many at once, before any save.
    ASSERT_TRUE(context->deleteObject(p->toMany(QStringLiteral("children")).first()).ok());
    EXPECT_EQ(p->toMany(QStringLiteral("children")).size(), 1);
    // rollback reverts the rename, the extra insert and the delete together.
    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(p->value(QStringLiteral("name")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(p->toMany(QStringLiteral("children")).size(), 2);

    // After reopen the file holds only what was saved: Ada with two children, and no Extra.
    reopen();
    auto parents = context->fetch(FetchRequest(Parent));
    ASSERT_TRUE(parents.ok());
    ASSERT_EQ(names(*parents), QStringList{QStringLiteral("Ada")});
    ManagedObject *loaded = parents->first();
    QStringList labels;
    for (ManagedObject *c : loaded->toMany(QStringLiteral("children")))
        labels << c->value(QStringLiteral("label")).toString();
    // Sorted so that the check does not depend on the order of the to-many.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(StoreFixture, EveryAttributeTypeRoundTripsExactly)
{
    // Milliseconds in UTC, to show that both the milliseconds and the zone survive.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    struct Case {
        const char *key;
        QVariant value;
    };
    // price goes in as a string and must come back as the same string; count needs all 64 bits;
    // ratio must stay a float and not be widened.
    const std::vector<Case> cases = {
        {"name", QStringLiteral("Grüße \"quoted\" ' 🦇")},
        {"born", when},
        {"price", QStringLiteral("49.123456789012345")},
        {"count", qint64(9007199254740993)},  // 2^53 + 1: not representable as a double
        {"ratio", 0.1f},
        {"weight", 1.0 / 3.0},
        {"active", false},
        {"blob", QByteArray("\0\1\2binary\xff", 10)},
    };
    ManagedObject *full = context->insertObject(Parent);
    for (const Case &c : cases)
        full->setValue(QString::fromLatin1(c.key), c.value);
    // A second object that has only an empty blob set; each of its other keys must read back
    // invalid.
    ManagedObject *empty = context->insertObject(Parent);  // every value nil
    empty->setValue(QStringLiteral("blob"), QByteArray(""));  // empty, yet not nil
    ASSERT_TRUE(context->save().ok());
    const ObjectId fullId = full->objectId(), emptyId = empty->objectId();

    reopen();
    auto a = context->existingObject(fullId);
    auto b = context->existingObject(emptyId);
    ASSERT_TRUE(a.ok() && b.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant got = (*a)->value(QString::fromLatin1(c.key));
        // The type must match as well as the value, so an equal value of another QVariant type
        // fails.
        EXPECT_EQ(got.typeId(), c.value.typeId());
        EXPECT_EQ(got, c.value);
        // blob is left out on the second object because it was set there.
        if (QLatin1String(c.key) != QLatin1String("blob")) {
            EXPECT_FALSE((*b)->value(QString::fromLatin1(c.key)).isValid());
        }
    }
    const QVariant emptyBlob = (*b)->value(QStringLiteral("blob"));
    EXPECT_TRUE(emptyBlob.isValid());
    EXPECT_TRUE(emptyBlob.toByteArray().isEmpty());
}

TEST_F(StoreFixture, FailedSaveRollsBackTheFileAndKeepsChanges)
{
    // count 1 is saved; the later unsaved 2 must not reach the file while the save fails.
    ManagedObject *kept = insertParent(QStringLiteral("kept"), 1);
    ASSERT_TRUE(context->save().ok());
    kept->setValue(QStringLiteral("count"), 2);
    insertParent(QStringLiteral("a"));
    ManagedObject *boom = insertParent(QStringLiteral("boom"));
    insertChild(Child, boom, QStringLiteral("c"));

    // The file refuses the write midway, as a full disk would.
    auto other = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
    ASSERT_TRUE(other.ok());
    // A second connection to the same file adds a trigger that aborts the insert of "boom", so the
    // save fails when it reaches that row.
    ASSERT_TRUE((*other)->exec(QStringLiteral(
        "CREATE TRIGGER full BEFORE INSERT ON \"Parent\" WHEN NEW.name = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")).ok());

    const Status failed = context->save();
    ASSERT_FALSE(failed.ok());
    // The error carries the absolute file path and SQLite's message.
    EXPECT_TRUE(failed.errorMessage().contains(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(failed.errorMessage().contains(QLatin1String("disk is full")));
    EXPECT_TRUE(context->hasChanges());
    // boom keeps its temporary id, so no key from the failed transaction sticks to it.
    EXPECT_TRUE(boom->objectId().isTemporary());
    EXPECT_EQ(boom->toMany(QStringLiteral("children")).size(), 1);
    {
        ObjectContext reader(store);  // what the file holds: the last good save only
        auto rows = reader.fetch(FetchRequest(Parent));
        ASSERT_TRUE(rows.ok());
        ASSERT_EQ(names(*rows), QStringList{QStringLiteral("kept")});
        EXPECT_EQ(rows->first()->value(QStringLiteral("count")).toLongLong(), 1);
        // count returns a result, and value() unwraps it.
        EXPECT_EQ(reader.count(FetchRequest(Child)).value(), 0);
    }

    // With the trigger gone, the same pending changes save: kept, a and boom, plus boom's child.
    ASSERT_TRUE((*other)->exec(QStringLiteral("DROP TRIGGER full")).ok());
    ASSERT_TRUE(context->save().ok());
    reopen();
    EXPECT_EQ(countOf(Parent), 3);
    EXPECT_EQ(countOf(Child), 1);
}

// Fetches see unsaved objects where they belong in sort order and limit, and never return
// deleted ones; sorting by a to-one path works in SQL and in memory alike.
TEST_F(StoreFixture, FetchMergesUnsavedChangesIntoSortedLimitedResults)
{
    // Twenty parents p00 to p19 with counts 0, 10, ..., 190; zero-padding the names keeps their
    // text order equal to their numeric order.
    for (int i = 0; i < 20; ++i)
        insertParent(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), i * 10);
    ASSERT_TRUE(context->save().ok());

    FetchRequest req(Parent);
    // whereSql filters the stored rows, and matches is its in-memory form for unsaved and changed
    // objects; the two have to agree.
    req.whereSql = QStringLiteral("t0.\"count\" < ?");
    req.bindings = {100};
    req.matches = [](const ManagedObject &o) {
        return o.value(QStringLiteral("count")).toLongLong() < 100;
    };
    // Sorted by count descending, so p09 comes first, offset 1 skips it and limit 4 takes p08 to
    // p05.
    req.sortDescriptors = {{QStringLiteral("count"), false}};
    req.limit = 4;
    req.offset = 1;
    auto first = context->fetch(req);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(names(*first), (QStringList{"p08", "p07", "p06", "p05"}));

    auto all = context->fetch(FetchRequest(Parent));
    ASSERT_TRUE(all.ok());
    // These index positions follow the names the side comments give them: index 9 is p09.
    all->at(9)->setValue(QStringLiteral("count"), 500);              // p09 leaves the set
    all->at(12)->setValue(QStringLiteral("count"), 75);              // p12 enters
    ASSERT_TRUE(context->deleteObject(all->at(8)).ok());             // p08 deleted
    insertParent(QStringLiteral("new"), 99);                         // unsaved insert
    insertParent(QStringLiteral("big"), 1000);                       // does not match

    auto merged = context->fetch(req);
    ASSERT_TRUE(merged.ok());
    // Trace: the matches are now p00 to p07, p12 (75) and new (99). In descending order: new, p12,
    // p07, p06, p05. Offset 1 drops new and limit 4 leaves p12, p07, p06, p05.
    EXPECT_EQ(names(*merged), (QStringList{"p12", "p07", "p06", "p05"}));
    // count honours the limit and offset as well, giving 4.
    EXPECT_EQ(context->count(req).value(), 4);
    req.limit = 0;
    req.offset = 0;
    EXPECT_EQ(context->count(req).value(), 10);  // p00..p07, p12, new
    EXPECT_EQ(context->fetchIds(req).value().size(), 10);

    ASSERT_TRUE(context->save().ok());
    // After the save the SQL path gives the same order, new then p12, with no limit or offset.
    EXPECT_EQ(names(context->fetch(req).value()).mid(0, 2), (QStringList{"new", "p12"}));

    // Sort children by their parent's name, stored and unsaved.
    auto parents = context->fetch(FetchRequest(Parent)).value();
    // x goes under p03 and y under p01, both saved; z goes under p02 and stays unsaved.
    insertChild(Child, parents.at(3), QStringLiteral("x"));
    insertChild(Child, parents.at(1), QStringLiteral("y"));
    ASSERT_TRUE(context->save().ok());
    // Because z is unsaved, the sort has to place an in-memory object among stored rows by its
    // parent's name, giving y, z, x.
    insertChild(Child, parents.at(2), QStringLiteral("z"));
    FetchRequest byParent(Child);
    byParent.sortDescriptors = {{QStringLiteral("parent.name"), true}};
    auto values = context->fetchValues(byParent, {QStringLiteral("label")});
    ASSERT_TRUE(values.ok());
    QStringList labels;
    for (const QVariantList &row : *values)
        labels << row.value(0).toString();
    EXPECT_EQ(labels, (QStringList{"y", "z", "x"}));
    ASSERT_TRUE(context->save().ok());
    // Distinct parent names come to three, p01 first in ascending order.
    auto distinct = context->fetchValues(byParent, {QStringLiteral("parent.name")}, true);
    ASSERT_TRUE(distinct.ok());
    EXPECT_EQ(distinct->size(), 3);
    EXPECT_EQ(distinct->first().value(0).toString(), QStringLiteral("p01"));
}

TEST_F(StoreFixture, RelationshipsLoadLazilyAndStayInStep)
{
    ManagedObject *a = insertParent(QStringLiteral("a"));
    ManagedObject *b = insertParent(QStringLiteral("b"));
    ManagedObject *c = insertChild(Child, a, QStringLiteral("c"));
    ASSERT_TRUE(context->save().ok());
    const ObjectId childId = c->objectId();

    reopen();
    ManagedObject *child = context->existingObject(childId).value();
    // toOne hands back an unloaded object, and reading one of its values loads it.
    ManagedObject *parent = child->toOne(QStringLiteral("parent"));
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->isFault());  // the target is not loaded until touched
    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("a"));
    EXPECT_FALSE(parent->isFault());

    // QList::value(0) returns nullptr if no Parent named b matched.
    auto other = context->fetch([] {
        FetchRequest r(QStringLiteral("Parent"));
        r.whereSql = QStringLiteral("t0.\"name\" = 'b'");
        return r;
    }()).value().value(0);
    // Touching children loads them before the move, so the test checks that an already-loaded
    // to-many gets updated.
    ASSERT_EQ(parent->toMany(QStringLiteral("children")).size(), 1);
    EXPECT_TRUE(other->toMany(QStringLiteral("children")).isEmpty());
    // Setting the to-one updates both inverse to-manys at once: the old one loses the child and
    // the new one gains it.
    child->setToOne(QStringLiteral("parent"), other);
    EXPECT_TRUE(parent->toMany(QStringLiteral("children")).isEmpty());
    EXPECT_EQ(other->toMany(QStringLiteral("children")), QList<ManagedObject *>{child});

    // One-to-one: taking the badge from one parent clears it there.
    ManagedObject *badge = insertChild(QStringLiteral("Badge"), parent, QStringLiteral("gold"));
    // insertChild links the badge to parent, as parent's badge shows; moving it to other clears it
    // on parent and sets its holder.
    EXPECT_EQ(parent->toOne(QStringLiteral("badge")), badge);
    other->setToOne(QStringLiteral("badge"), badge);
    EXPECT_EQ(parent->toOne(QStringLiteral("badge")), nullptr);
    EXPECT_EQ(badge->toOne(QStringLiteral("holder")), other);
    ASSERT_TRUE(context->save().ok());
    // b is never used directly; the same record is fetched as other.
    Q_UNUSED(b)

    reopen();
    auto moved = context->existingObject(childId).value();
    // After reopen, key paths follow the to-ones from storage: the child is under b, whose badge
    // is gold.
    EXPECT_EQ(moved->valueForKeyPath(QStringLiteral("parent.name")).toString(), "b");
    EXPECT_EQ(moved->valueForKeyPath(QStringLiteral("parent.badge.label")).toString(), "gold");
}

TEST_F(StoreFixture, DeleteRulesCascadeNullifyAndDeny)
{
    ManagedObject *p = insertParent(QStringLiteral("p"));
    insertChild(Child, p);
    insertChild(Child, p);
    ManagedObject *tag = insertChild(QStringLiteral("Tag"), p);
    ManagedObject *guard = insertChild(QStringLiteral("Guard"), p);
    ASSERT_TRUE(context->save().ok());
    const qint64 deletedKey = p->objectId().primaryKey();

    // The guard denies deleting its parent while it exists, and the refused delete leaves no
    // changes behind.
    const Status denied = context->deleteObject(p);
    ASSERT_FALSE(denied.ok());
    EXPECT_TRUE(denied.errorMessage().contains(QLatin1String("guards")));
    EXPECT_FALSE(context->hasChanges());

    ASSERT_TRUE(context->deleteObject(guard).ok());
    // With the guard gone, deleting p cascades to its two children and nullifies the tag's owner.
    ASSERT_TRUE(context->deleteObject(p).ok());
    EXPECT_TRUE(p->isDeleted());
    EXPECT_EQ(tag->toOne(QStringLiteral("owner")), nullptr);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(countOf(Parent), 0);
    EXPECT_EQ(countOf(Child), 0);
    // The tag survives with its owner nil.
    EXPECT_EQ(countOf(QStringLiteral("Tag")), 1);

    // Keys are never handed out twice, so undo can restore a deleted record's key.
    ManagedObject *next = insertParent(QStringLiteral("next"));
    ASSERT_TRUE(context->save().ok());
    // The new key is above the deleted one, so a key is never reused.
    EXPECT_GT(next->objectId().primaryKey(), deletedKey);
}

// The report of a turn of the event loop: once, after the turn, naming every object touched
// during it under the id it has then, saved since or not.
TEST_F(StoreFixture, EachTurnReportsItsEditsOnceUnderTheirCurrentIds)
{
    // With an undo stack set, all the edits of one turn can be undone as a single step.
    QUndoStack undo;
    context->setUndoStack(&undo);
    ManagedObject *kept = insertParent(QStringLiteral("Kept"));
    ManagedObject *doomed = insertParent(QStringLiteral("Doomed"));
    ASSERT_TRUE(context->save().ok());
    // Drains the turn of the first save so the spy only sees the next turn.
    QCoreApplication::processEvents();
    QSignalSpy turns(context.get(), &ObjectContext::changesMade);

    ManagedObject *saved = insertParent(QStringLiteral("Saved"));
    ManagedObject *dropped = insertParent(QStringLiteral("Dropped"));
    kept->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    kept->setValue(QStringLiteral("count"), 7);
    ASSERT_TRUE(context->deleteObject(doomed).ok());
    ASSERT_TRUE(context->deleteObject(dropped).ok());
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(turns.count(), 0);  // not before the turn ends
    QCoreApplication::processEvents();
    ASSERT_EQ(turns.count(), 1);
    auto report = turns.takeFirst().first().value<ChangeSet>();
    // Saved is reported as inserted under its permanent id, although it was temporary when
    // inserted. Dropped, inserted and deleted in the same turn, does not appear among the inserts.
    EXPECT_EQ(report.inserted.value(Parent), QList<ObjectId>{saved->objectId()});
    EXPECT_FALSE(saved->objectId().isTemporary());
    EXPECT_EQ(report.updated.value(Parent), QList<ObjectId>{kept->objectId()});
    // The updated keys are listed in the order they were first set: name, then count.
    EXPECT_EQ(report.updatedKeys.value(kept->objectId()),
              (QStringList{QStringLiteral("name"), QStringLiteral("count")}));
    EXPECT_EQ(report.deletedCount(), 2);
    EXPECT_TRUE(report.isDeleted(doomed->objectId()));

    // Undoing the whole turn brings the deleted one back: it is reported inserted.
    ASSERT_TRUE(undo.canUndo());
    // undo reverts the whole turn: Saved goes away, Doomed comes back and Kept's edits are undone,
    // all reported in one turn.
    undo.undo();
    QCoreApplication::processEvents();
    ASSERT_EQ(turns.count(), 1);
    report = turns.takeFirst().first().value<ChangeSet>();
    EXPECT_TRUE(report.isInserted(doomed->objectId()));
    EXPECT_TRUE(report.isDeleted(saved->objectId()));
    EXPECT_TRUE(report.isUpdated(kept->objectId()));
}
