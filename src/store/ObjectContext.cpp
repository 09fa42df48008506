/*
 * Keeps one in-memory object per stored record and tracks what changed before a save. Objects live
 * in an identity map keyed by entity and primary key, are built by per-entity factories and are
 * filled lazily from rows read through one per-thread connection and a statement cache. Edits,
 * inserts and deletions move objects between the inserted, changed, deleted and graveyard sets,
 * keep inverse relationships consistent in memory, bump look-up generations, record undo steps and
 * note the object for the changesMade signal. Deletion runs in two passes, checkDeny then
 * deleteRecursively, so a refused delete leaves nothing half done.
 */
#include "store/ObjectContext.h"

#include "base/Log.h"
#include "store/EntityLayout.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreValues.h"
#include "store/UndoGroupCommand.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QThread>
#include <QVarLengthArray>
#include <QUndoStack>

#include <unordered_map>

namespace tessivar {

namespace {
// An invalid QVariant stands for an empty to-one relationship and yields nullptr.
ManagedObject *asObject(const QVariant &v)
{
    return v.isValid() ? v.value<ManagedObject *>() : nullptr;
}
// The inverse of asObject: nullptr becomes an invalid QVariant, so an emptied relationship reads
// back as no value.
QVariant fromObject(ManagedObject *o)
{
    return o ? QVariant::fromValue(o) : QVariant();
}
} // namespace

// Statements a context runs again and again (row loads, to-many loads), prepared once and
// kept by what they serve (a layout or a relationship). A statement is taken out while it
// runs, so a nested load (awakeFromFetch faulting in another record) prepares its own.
class StatementCache {
public:
    // makeSql is called only when no valid statement is cached for the key, so the SQL text is
    // built and prepared once per key until the cache is replaced.
    template <typename MakeSql>
    Result<SqlStatement> take(SqlDatabase &db, const void *key, MakeSql makeSql)
    {
        SqlStatement &cached = m_statements[key];
        if (cached.isValid())
            return std::move(cached);
        return db.prepare(makeSql());
    }
    // Resets the statement (ending its read) and keeps it for the next use.
    void give(const void *key, SqlStatement statement)
    {
        statement.reset();
        SqlStatement &cached = m_statements[key];
        // If a nested load already gave back a statement for this key, the slot is valid and this
        // one is dropped, so at most one statement is kept per key.
        if (!cached.isValid())
            cached = std::move(statement);
    }

private:
    // Keys are addresses of EntityLayout or RelationshipDescription objects; they are only
    // compared, never dereferenced.
    std::unordered_map<const void *, SqlStatement> m_statements;
};

// Members initialise in declaration order, and m_store precedes m_storeId, so m_store is already
// set when uuid() is read.
ObjectContext::ObjectContext(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_storeId(m_store->uuid()),
      m_statements(new StatementCache)
{
}

ObjectContext::~ObjectContext()
{
    // The undo stack may outlive us; its commands check their QPointer to the context.
    delete m_undoGroup;
    // The context owns its objects. Registered ones are held through the identity map and removed
    // ones through the graveyard. forgetObject takes an object out of the map before adding it to
    // the graveyard, and reviveDeleted takes it back out, so an object is not held by both.
    qDeleteAll(m_objects);
    qDeleteAll(m_graveyard);
}

const EntityDescription *ObjectContext::entityNamed(const QString &name) const
{
    // Callers treat nullptr as an unknown entity name.
    return m_store->schema().entity(name);
}

void ObjectContext::reconnect()
{
    // Statements are finalised before their connection closes.
    m_statements = std::make_unique<StatementCache>();
    // connection() opens a new connection lazily on its next call; loaded objects and pending
    // changes are not touched.
    m_db.reset();
}

// Opens the connection on first use. On failure it returns nullptr and fills `error` when given;
// m_db stays empty, so the next call tries again.
SqlDatabase *ObjectContext::connection(Status *error)
{
    // Q_ASSERT_X is compiled out of release builds, so there the thread check does not run.
    Q_ASSERT_X(QThread::currentThread() == thread(), "ObjectContext",
               "used from a thread other than its own");
    if (!m_db) {
        auto db = m_store->openConnection();
        if (!db) {
            if (error)
                *error = db.error();
            return nullptr;
        }
        m_db = std::move(db.value());
    }
    return m_db.get();
}

ManagedObject *ObjectContext::makeObject(const EntityDescription &entity, qint64 pk)
{
    // The first object of an entity copies the store's factory under the store's mutex, because
    // that table is shared with contexts in other threads. The copy is cached even when empty, so
    // the lock is taken once per entity.
    auto factory = m_factories.find(&entity);
    if (factory == m_factories.end()) {
        QMutexLocker lock(&m_store->m_mutex);
        factory = m_factories.insert(&entity, m_store->m_factories.value(entity.name));
    }
    // An entity without a registered factory gets an empty std::function from value(), and a plain
    // ManagedObject is made.
    ManagedObject *object = *factory ? (*factory)() : new ManagedObject;
    object->m_layout = m_store->layout(entity);
    object->m_context = this;
    object->m_pk = pk;
    // QHash::insert replaces an entry with the same key; objectFor calls this only after its
    // look-up missed.
    m_objects.insert(ObjectKey(&entity, pk), object);
    return object;
}

ManagedObject *ObjectContext::objectFor(const EntityDescription &entity, qint64 pk)
{
    if (ManagedObject *known = m_objects.value(ObjectKey(&entity, pk)))
        return known;
    return makeObject(entity, pk);
}

ManagedObject *ObjectContext::registeredObject(const ObjectId &id) const
{
    // Ids of another store are refused before the name is resolved, so an entity of the same name
    // in another schema never matches.
    if (id.storeId() != m_storeId)
        return nullptr;
    const EntityDescription *entity = entityNamed(id.entityName());
    return entity ? m_objects.value(ObjectKey(entity, id.primaryKey())) : nullptr;
}

ObjectContext::ObjectKey ObjectContext::objectKey(const ManagedObject *object)
{
    return ObjectKey(object->entityPtr(), object->m_pk);
}

ManagedObject *ObjectContext::insertObject(const QString &entityName)
{
    const EntityDescription *entity = entityNamed(entityName);
    if (!entity) {
        qCWarning(lcStore) << "insertObject: unknown entity" << entityName;
        return nullptr;
    }
    ManagedObject *object =
        makeObject(*entity, ObjectId::temporary(entityName, m_storeId).primaryKey());
    // The object is marked inserted before awakeFromInsert runs. Values the hook sets then go
    // through noteChange, which leaves inserted objects out of m_changed.
    object->m_fault = false;
    object->m_inserted = true;
    m_inserted.insert(object);
    m_insertedOrder.append(object);
    touchEntity(entity);
    noteEdit(object, TurnKind::Inserted);
    recordUndo({UndoStep::Kind::Insert, object, {}, {}, {}});
    object->awakeFromInsert();
    return object;
}

ManagedObject *ObjectContext::objectWithId(const ObjectId &id)
{
    if (!id.isValid() || id.storeId() != m_storeId)
        return nullptr;
    const EntityDescription *entity = entityNamed(id.entityName());
    if (!entity)
        return nullptr;
    if (ManagedObject *known = m_objects.value(ObjectKey(entity, id.primaryKey())))
        return known;
    // A temporary id that is not registered has no row to load, so no fault is made for it.
    if (id.isTemporary())
        return nullptr;
    return makeObject(*entity, id.primaryKey());
}

Result<ManagedObject *> ObjectContext::existingObject(const ObjectId &id)
{
    ManagedObject *object = objectWithId(id);
    if (!object)
        return Error(QStringLiteral("No record %1 in the store “%2”.")
                         .arg(id.toString(), m_store->path()));
    // A fault is read first. An object already found missing, or forgotten, is refused by the
    // m_dead check without another query.
    if (object->m_fault) {
        if (Status s = loadRow(object); !s)
            return s.error();
    }
    if (object->m_dead)
        return Error(QStringLiteral("The record %1 no longer exists in the store “%2”.")
                         .arg(id.toString(), m_store->path()));
    return object;
}

Status ObjectContext::loadRow(ManagedObject *object)
{
    Status status;
    SqlDatabase *db = connection(&status);
    if (!db)
        return status;
    const EntityLayout &layout = *object->m_layout;
    // With zero slots only the key is selected, which avoids a dangling comma in the column list.
    auto stmt = m_statements->take(*db, &layout, [&layout] {
        return QStringLiteral("SELECT t0.\"Z_PK\"%1 FROM %2 t0 WHERE t0.\"Z_PK\" = ?")
            .arg(layout.slotCount() == 0 ? QString()
                                         : QLatin1String(", ") + layout.selectColumns(),
                 sqlQuoted(layout.entity().name));
    });
    if (!stmt)
        return stmt.error();
    stmt->bind(1, object->m_pk);
    // step returns false both at the end of the rows and on failure. status stays successful only
    // when no row was found, and only that case marks the object dead. The statement is given back
    // first so it can be used again.
    if (!stmt->step(&status)) {
        m_statements->give(&layout, std::move(*stmt));
        // Gone from the file (deleted by another context): an empty, dead object.
        object->m_fault = false;
        if (status)
            object->m_dead = true;
        return status ? Status(Error(QStringLiteral("The record %1 no longer exists in “%2”.")
                                         .arg(object->objectId().toString(),
                                              m_store->path())))
                      : status;
    }
    // Column 0 is Z_PK, so the slot values start at column 1.
    readRow(object, *stmt, 1);
    m_statements->give(&layout, std::move(*stmt));
    // The statement is back in the cache before awakeFromFetch runs, so a load of another record
    // of this layout inside the hook can reuse it.
    object->awakeFromFetch();
    return {};
}

// Unsaved values are saved aside, the row is loaded, then they are written back. Example: "title"
// changed in memory to X while the file holds Y; after the load the slot holds X again.
void ObjectContext::readRow(ManagedObject *object, const SqlStatement &row, int firstColumn)
{
    const EntityLayout &layout = *object->m_layout;
    // Unsaved changes win over the stored row.
    QVarLengthArray<std::pair<int, QVariant>, 4> kept;
    for (const QString &key : object->changedKeys()) {
        const int slot = layout.slotOf(key);
        // Changed keys without a slot (slotOf returns -1) are not restored.
        if (slot >= 0)
            kept.append({slot, object->storedValue(slot)});
    }
    // To-one columns hold keys; each is turned into the registered object or a new fault, and an
    // unknown destination entity gives nullptr.
    object->m_values.load(layout, row, firstColumn, [&](int slot, qint64 pk) {
        const EntityDescription *target = entityNamed(layout.toOne(slot).destination);
        return target ? objectFor(*target, pk) : nullptr;
    });
    for (const auto &[slot, value] : kept)
        object->m_values.setValue(layout, slot, value);
    object->m_fault = false;
}

void ObjectContext::applyRow(ManagedObject *object, const SqlStatement &row, int firstColumn)
{
    readRow(object, row, firstColumn);
    object->awakeFromFetch();
}

void ObjectContext::noteChange(ManagedObject *object, const QString &key, const QVariant &old,
                               const QVariant &now)
{
    // Only live persistent objects use m_changed; inserted, deleted and dead ones are tracked by
    // their own sets. An object whose changedKeys becomes empty leaves the set.
    if (!object->m_inserted && !object->m_deleted && !object->m_dead) {
        if (object->changedKeys().isEmpty())
            m_changed.remove(object);
        else
            m_changed.insert(object);
    }
    touchEntity(object->entityPtr());
    noteEdit(object, TurnKind::Updated, key);
    recordUndo({UndoStep::Kind::SetValue, object, key, old, now});
}

// Coalesces edits: the first call queues one invocation, and later calls return until it runs. The
// flag is cleared before the emit, so edits made by slots schedule another round.
void ObjectContext::noteEdit()
{
    if (m_editNoted)
        return;
    m_editNoted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_editNoted = false;
            Q_EMIT changesMade(takeTurnChanges());
        },
        Qt::QueuedConnection);
}

void ObjectContext::noteEdit(ManagedObject *object, TurnKind kind, const QString &key)
{
    noteEdit();
    // Worker contexts, which nobody watches, keep no list that only grows.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ObjectContext::changesMade);
    // The QMetaMethod is looked up once; without a connected slot nothing is collected for the
    // report.
    if (!isSignalConnected(signal))
        return;
    // operator[] creates the entry even for Deleted, which is what puts a deleted object into the
    // report.
    TurnEntry &entry = m_turn[object];
    if (kind == TurnKind::Inserted)
        entry.inserted = true;
    else if (kind == TurnKind::Updated && !key.isEmpty() && !entry.keys.contains(key))
        entry.keys.append(key);
}

// Deleted or dead wins over inserted, and inserted over updated. Example: an object inserted then
// deleted in one turn is reported deleted; one inserted then edited is reported inserted, without
// keys.
ChangeSet ObjectContext::takeTurnChanges()
{
    // Objects are never freed while their context lives (removed ones wait in the
    // graveyard), so the pointers noted during the turn are all still valid.
    ChangeSet changes;
    // m_turn is emptied, so edits made after this start the next turn's collection.
    const QHash<ManagedObject *, TurnEntry> turn = std::exchange(m_turn, {});
    for (auto it = turn.cbegin(); it != turn.cend(); ++it) {
        const ManagedObject *object = it.key();
        const ObjectId id = object->objectId();
        if (object->m_deleted || object->m_dead)
            changes.addDeleted(id);
        else if (it->inserted)
            changes.addInserted(id);
        else
            changes.addUpdated(id, it->keys);
    }
    return changes;
}

void ObjectContext::setToOneInternal(ManagedObject *source, const RelationshipDescription &rel,
                                     ManagedObject *target)
{
    ManagedObject *old = asObject(source->rawValue(rel.name));
    // Setting the current target again changes nothing and records no undo step.
    if (old == target)
        return;
    // The inverses are fixed before didChangeValue, so observers notified by it see both sides
    // consistent.
    source->setRawValue(rel.name, fromObject(target), true);
    linkToManyInverse(source, rel, old, target);
    linkToOneInverse(source, rel, old, target);
    source->didChangeValue(rel.name);
}

void ObjectContext::linkToManyInverse(ManagedObject *source, const RelationshipDescription &rel,
                                      ManagedObject *oldTarget, ManagedObject *newTarget)
{
    const EntityDescription *dest = entityNamed(rel.destination);
    const RelationshipDescription *inverse = dest ? dest->relationship(rel.inverse) : nullptr;
    // Only a to-many inverse is handled here; a one-to-one inverse goes through linkToOneInverse.
    if (!inverse || !inverse->toMany)
        return;
    // Only to-many lists already loaded are patched in place. An unloaded list gets the change
    // from the file and m_pendingMembers when it is loaded.
    if (auto *loaded = oldTarget ? oldTarget->loadedToMany() : nullptr) {
        auto it = loaded->find(inverse->name);
        if (it != loaded->end())
            it->removeAll(source);
    }
    if (newTarget) {
        if (auto *loaded = newTarget->loadedToMany()) {
            auto it = loaded->find(inverse->name);
            if (it != loaded->end() && !it->contains(source))
                it->append(source);
        }
        // Remembered for a later load of the target's to-many, which the file alone
        // cannot answer while this pointer is unsaved.
        QList<ManagedObject *> &pending = m_pendingMembers[&rel][newTarget];
        // Only a repeat of the last entry is skipped; older duplicates can remain, and loadToMany
        // drops them with its seen set.
        if (pending.isEmpty() || pending.constLast() != source)
            pending.append(source);
    }
}

void ObjectContext::linkToOneInverse(ManagedObject *source, const RelationshipDescription &rel,
                                     ManagedObject *oldTarget, ManagedObject *newTarget)
{
    const EntityDescription *dest = entityNamed(rel.destination);
    const RelationshipDescription *inverse = dest ? dest->relationship(rel.inverse) : nullptr;
    if (!inverse || inverse->toMany)
        return;
    // One-to-one: both sides hold a column; each change is recorded for undo.
    if (oldTarget && asObject(oldTarget->rawValue(inverse->name)) == source) {
        oldTarget->setRawValue(inverse->name, {}, true);
        oldTarget->didChangeValue(inverse->name);
    }
    if (newTarget) {
        ManagedObject *previous = asObject(newTarget->rawValue(inverse->name));
        // Example: S is pointed at T while T's inverse holds P. P's relationship is emptied, then
        // T's inverse is set to S, so each side keeps one partner.
        if (previous && previous != source) {
            previous->setRawValue(rel.name, {}, true);
            previous->didChangeValue(rel.name);
        }
        newTarget->setRawValue(inverse->name, fromObject(source), true);
        newTarget->didChangeValue(inverse->name);
    }
}

QList<ManagedObject *> ObjectContext::loadToMany(const ManagedObject *owner,
                                                 const RelationshipDescription &rel)
{
    QList<ManagedObject *> members;
    const EntityDescription *dest = entityNamed(rel.destination);
    if (!dest)
        return members;
    // An owner with a non-positive key has no rows pointing at it, so only pending members are
    // returned.
    if (owner->m_pk > 0) {
        Status status;
        SqlDatabase *db = connection(&status);
        // The members' rows come with the keys: a list is almost always read, and one
        // query for the list beats one more per member.
        const EntityLayout &layout = *m_store->layout(*dest);
        const auto makeSql = [&] {
            return QStringLiteral("SELECT t0.\"Z_PK\"%1 FROM %2 t0 WHERE t0.%3 = ? "
                                  "ORDER BY t0.\"Z_PK\"")
                .arg(layout.slotCount() == 0 ? QString()
                                             : QLatin1String(", ") + layout.selectColumns(),
                     sqlQuoted(dest->name), sqlQuoted(rel.inverse));
        };
        // A connection failure is folded into the statement result, so one warning path reports
        // both.
        auto stmt = db ? m_statements->take(*db, &rel, makeSql)
                       : Result<SqlStatement>(status.error());
        if (stmt) {
            stmt->bind(1, owner->m_pk);
            while (stmt->step(&status)) {
                ManagedObject *member = objectFor(*dest, stmt->columnInt(0));
                // Only faults are filled from the row; members already loaded keep their in-memory
                // values.
                if (member->m_fault)
                    applyRow(member, *stmt, 1);
                // A loaded member may point elsewhere in memory now.
                if (member->storedObject(rel.inverse) == owner)
                    members.append(member);
            }
            m_statements->give(&rel, std::move(*stmt));
        }
        // On failure the stored members read so far are kept and the pending ones still added; the
        // error is only logged.
        if (!stmt || !status)
            qCWarning(lcStore) << "Loading" << rel.name << "failed:"
                               << (stmt ? status.errorMessage() : stmt.errorMessage());
    }
    // Unsaved objects that point at the owner in memory (inserted, re-pointed, or deleted:
    // deleted ones are filtered on read and kept so that undo of the delete finds them).
    const RelationshipDescription *toOne = dest->relationship(rel.inverse);
    const auto byTarget = m_pendingMembers.constFind(toOne);
    if (byTarget == m_pendingMembers.cend())
        return members;
    const auto candidates = byTarget->constFind(owner);
    if (candidates == byTarget->cend())
        return members;
    QSet<ManagedObject *> seen(members.cbegin(), members.cend());
    for (ManagedObject *o : *candidates) {
        // Each candidate is checked again because entries can be stale: it must be of the
        // destination entity, still pending, not listed yet, and still point at the owner.
        if (o->entityPtr() == dest && isPending(o) && !seen.contains(o)
            && o->storedObject(rel.inverse) == owner) {
            seen.insert(o);
            members.append(o);
        }
    }
    return members;
}

bool ObjectContext::isPending(ManagedObject *object) const
{
    return m_inserted.contains(object) || m_changed.contains(object)
        || m_deleted.contains(object);
}

void ObjectContext::touchAllEntities()
{
    // Bumps every entity's generation, so every look-up table is built again on next use.
    for (const EntityDescription &entity : m_store->schema().entities)
        touchEntity(&entity);
}

void ObjectContext::invalidateToManyCaches(const QSet<QString> &changedEntities)
{
    // A to-many cache depends on the foreign keys of its destination entity.
    for (ManagedObject *o : std::as_const(m_objects)) {
        QMap<QString, QList<ManagedObject *>> *loaded = o->loadedToMany();
        if (!loaded)
            continue;
        // Cached lists whose destination entity changed are erased and reloaded on next access;
        // names that match no relationship are kept.
        for (auto it = loaded->begin(); it != loaded->end();) {
            const RelationshipDescription *rel = o->entity().relationship(it.key());
            if (rel && changedEntities.contains(rel->destination))
                it = loaded->erase(it);
            else
                ++it;
        }
    }
}

// A dry run that changes nothing. It follows only Cascade relationships, the ones deletion would
// reach, and refuses at the first Deny relationship with a target. visited stops cycles, and
// already deleted objects are skipped.
Status ObjectContext::checkDeny(ManagedObject *object, QSet<ManagedObject *> &visited)
{
    if (visited.contains(object) || object->m_deleted)
        return {};
    visited.insert(object);
    for (const auto &rel : object->entity().relationships) {
        QList<ManagedObject *> targets;
        if (rel.toMany)
            targets = object->toMany(rel.name);
        else if (ManagedObject *t = object->toOne(rel.name))
            targets.append(t);
        if (rel.deleteRule == DeleteRule::Deny && !targets.isEmpty())
            return Error(QStringLiteral("The %1 record cannot be deleted while its “%2” is "
                                        "not empty.").arg(object->entityName(), rel.name));
        if (rel.deleteRule == DeleteRule::Cascade)
            for (ManagedObject *t : std::as_const(targets))
                if (Status s = checkDeny(t, visited); !s)
                    return s;
    }
    return {};
}

Status ObjectContext::deleteObject(ManagedObject *object)
{
    if (!object || object->m_context != this)
        return Error(QStringLiteral("deleteObject: the record does not belong to this context"));
    if (object->m_deleted || object->m_dead)
        return {};
    object->fireFault();
    QSet<ManagedObject *> visited;
    // The whole cascade is checked before any change, so a refusal leaves every object as it was.
    if (Status s = checkDeny(object, visited); !s)
        return s;
    // Cleared because deleteRecursively must visit the same objects again.
    visited.clear();
    deleteRecursively(object, visited);
    return {};
}

void ObjectContext::deleteRecursively(ManagedObject *object, QSet<ManagedObject *> &visited)
{
    if (visited.contains(object) || object->m_deleted)
        return;
    visited.insert(object);
    object->fireFault();
    for (const auto &rel : object->entity().relationships) {
        const EntityDescription *dest = entityNamed(rel.destination);
        const RelationshipDescription *inverse = dest ? dest->relationship(rel.inverse) : nullptr;
        if (rel.toMany) {
            // Copied, because setToOneInternal removes each member from this object's loaded list
            // while the loop runs.
            const QList<ManagedObject *> members = object->toMany(rel.name);
            for (ManagedObject *m : members) {
                // Any rule other than Cascade empties the member's to-one; Deny lists are already
                // empty after checkDeny.
                if (rel.deleteRule == DeleteRule::Cascade)
                    deleteRecursively(m, visited);
                else if (inverse)
                    setToOneInternal(m, *inverse, nullptr);
            }
        } else if (ManagedObject *target = object->toOne(rel.name)) {
            if (rel.deleteRule == DeleteRule::Cascade)
                deleteRecursively(target, visited);
            else if (inverse && !inverse->toMany
                     && asObject(target->rawValue(inverse->name)) == object) {
                target->setRawValue(inverse->name, {}, true);
                target->didChangeValue(inverse->name);
            }
        }
    }
    // Marked deleted after its relationships are handled, so the nullifying steps above run on a
    // live object.
    markDeleted(object, true);
}

void ObjectContext::markDeleted(ManagedObject *object, bool record)
{
    // A never-saved object leaves the insert tracking and is forgotten, since it has no row. A
    // saved one waits in m_deleted for the save, no longer counted as changed.
    if (object->m_inserted) {
        object->m_inserted = false;
        m_inserted.remove(object);
        m_insertedOrder.removeOne(object);
        forgetObject(object);  // never saved: nothing to delete in the file
    } else {
        m_deleted.insert(object);
        m_changed.remove(object);
    }
    object->m_deleted = true;
    touchEntity(object->entityPtr());
    noteEdit(object, TurnKind::Deleted);
    // `record` decides whether an undo step is added.
    if (record)
        recordUndo({UndoStep::Kind::Delete, object, {}, {}, {}});
}

void ObjectContext::reviveDeleted(ManagedObject *object)
{
    touchEntity(object->entityPtr());
    noteEdit(object, TurnKind::Inserted);
    // Still unsaved as a deletion: it is just unmarked, and it rejoins m_changed if it kept edits.
    if (m_deleted.remove(object)) {
        object->m_deleted = false;
        if (!object->changedKeys().isEmpty())
            m_changed.insert(object);
    } else {
        // Never saved, or its deletion was saved: it comes back as an insert, keeping a
        // permanent key it already had (keys are never reused, so it is still free).
        m_graveyard.remove(object);
        object->m_dead = false;
        object->m_deleted = false;
        object->m_inserted = true;
        object->forgetChanges();
        // A stand-in made for the id while it was gone gives way to the original.
        if (ManagedObject *standIn = m_objects.value(objectKey(object));
            standIn && standIn != object)
            forgetObject(standIn);
        m_objects.insert(objectKey(object), object);
        m_inserted.insert(object);
        m_insertedOrder.append(object);
    }
    // Each to-one target is re-announced with no old target, which puts the object back into
    // loaded inverse lists and m_pendingMembers.
    for (const auto &rel : object->entity().relationships)
        if (!rel.toMany)
            linkToManyInverse(object, rel, nullptr, object->storedObject(rel.name));
}

// Marks the object dead and keeps it alive in the graveyard. Removing it from m_inserted is left
// to the caller, as markDeleted does first.
void ObjectContext::forgetObject(ManagedObject *object)
{
    // A stand-in made for the id while this object was gone stays registered.
    if (m_objects.value(objectKey(object)) == object)
        m_objects.remove(objectKey(object));
    m_changed.remove(object);
    m_deleted.remove(object);
    object->m_dead = true;
    m_graveyard.insert(object);
}

} // namespace tessivar
