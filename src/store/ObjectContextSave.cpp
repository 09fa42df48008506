// Saving, rolling back, refreshing and merging of an ObjectContext.
#include "store/ObjectContext.h"

#include "base/Log.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreLayout.h"
#include "store/StoreValues.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <algorithm>
#include <map>
#include <vector>

namespace tessivar {

Result<qint64> ObjectContext::reserveKeys(SqlDatabase &db, const QString &entity, qint64 count,
                                          qint64 atLeast)
{
    auto read = db.prepare(QStringLiteral("SELECT (SELECT Z_MAX FROM %1 WHERE Z_NAME = ?), "
                                          "(SELECT MAX(\"Z_PK\") FROM %2)")
                               .arg(QLatin1String(StoreLayout::KeyTable), sqlQuoted(entity)));
    if (!read)
        return read.error();
    read->bind(1, entity);
    Status status;
    if (!read->step(&status))
        return status ? Result<qint64>(Error(QCoreApplication::translate("tessivar::Store",
                                                 "key table unreadable")))
                      : Result<qint64>(status.error());
    const qint64 max = std::max({read->columnInt(0), read->columnInt(1), atLeast});
    auto write = db.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (Z_NAME, Z_MAX) "
                                           "VALUES (?, ?)")
                                .arg(QLatin1String(StoreLayout::KeyTable)));
    if (!write)
        return write.error();
    write->bindAll({entity, max + count});
    if (Status s = write->run(); !s)
        return s.error();
    return max + 1;
}

Status ObjectContext::insertRows(SqlDatabase &db, const QList<ManagedObject *> &objects,
                                 const QHash<ManagedObject *, qint64> &newKeys,
                                 std::map<const EntityLayout *, SqlStatement> &inserts)
{
    const auto keyOf = [&](ManagedObject *o) -> QVariant {
        if (!o || o->m_deleted || o->m_dead)
            return {};
        return newKeys.value(o, o->m_pk);
    };
    for (ManagedObject *o : objects) {
        const EntityLayout &layout = *o->m_layout;
        auto it = inserts.find(&layout);
        if (it == inserts.end()) {
            auto stmt = db.prepare(layout.insertSql());
            if (!stmt)
                return stmt.error();
            it = inserts.emplace(&layout, std::move(*stmt)).first;
        }
        SqlStatement &stmt = it->second;
        stmt.reset();
        stmt.bind(1, keyOf(o));
        for (int slot = 0; slot < layout.slotCount(); ++slot)
            stmt.bind(slot + 2, layout.isAttributeSlot(slot)
                                    ? toStorage(layout.attribute(slot).type, o->storedValue(slot))
                                    : keyOf(o->m_values.object(layout, slot)));
        if (Status s = stmt.run(); !s)
            return s;
    }
    return {};
}

void ObjectContext::takeNewKeys(const QHash<ManagedObject *, qint64> &newKeys,
                                ChangeSet &changes)
{
    for (ManagedObject *o : std::as_const(m_insertedOrder)) {
        if (newKeys.contains(o)) {
            m_objects.remove(objectKey(o));
            o->m_pk = newKeys.value(o);
            m_objects.insert(objectKey(o), o);
        }
        o->m_inserted = false;
        changes.addInserted(o->objectId());
    }
    m_inserted.clear();
    m_insertedOrder.clear();
}

bool ObjectContext::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_changed.isEmpty() || !m_deleted.isEmpty();
}

QList<ManagedObject *> ObjectContext::insertedObjects() const { return m_insertedOrder; }
QList<ManagedObject *> ObjectContext::updatedObjects() const { return m_changed.values(); }
QList<ManagedObject *> ObjectContext::deletedObjects() const { return m_deleted.values(); }

Status ObjectContext::save()
{
    if (!hasChanges())
        return {};
    Status status;
    SqlDatabase *db = connection(&status);
    const auto failed = [this](const QString &why) {
        return Status(Error(QCoreApplication::translate("tessivar::Store",
                                "Could not save the store file “%1”: %2")
                                .arg(m_store->path(), why)));
    };
    if (!db)
        return failed(status.errorMessage());
    SqlTransaction tx(*db);
    if (Status s = tx.begin(true); !s)
        return failed(s.errorMessage());

    // Keys first, so that foreign keys of new objects can point at other new objects.
    QHash<ManagedObject *, qint64> newKeys;
    QHash<QString, QList<ManagedObject *>> byEntity;
    QHash<QString, qint64> highestRevived;
    for (ManagedObject *o : std::as_const(m_insertedOrder)) {
        if (o->m_pk < 0)
            byEntity[o->entityName()].append(o);
        else
            highestRevived[o->entityName()] = std::max(highestRevived.value(o->entityName()),
                                                       o->m_pk);
    }
    for (auto it = byEntity.cbegin(); it != byEntity.cend(); ++it) {
        auto first = reserveKeys(*db, it.key(), it->size(), highestRevived.value(it.key()));
        if (!first)
            return failed(first.errorMessage());
        qint64 next = *first;
        for (ManagedObject *o : *it)
            newKeys.insert(o, next++);
    }
    const auto keyOf = [&](ManagedObject *o) -> QVariant {
        if (!o || o->m_deleted || o->m_dead)
            return {};
        return newKeys.value(o, o->m_pk);
    };
    const auto storedValue = [&](ManagedObject *o, const QString &key) -> QVariant {
        if (const AttributeDescription *a = o->entity().attribute(key))
            return toStorage(a->type, o->storedValue(key));
        return keyOf(o->storedObject(key));
    };

    std::map<const EntityLayout *, SqlStatement> inserts;
    if (Status s = insertRows(*db, m_insertedOrder, newKeys, inserts); !s)
        return failed(s.errorMessage());
    // A batch changes the same keys of many objects: one statement per entity and keys.
    std::map<QString, SqlStatement> updates;
    for (ManagedObject *o : std::as_const(m_changed)) {
        const QStringList &keys = o->changedKeys();
        const QString shape = o->entityName() + QLatin1Char('\0') + keys.join(QLatin1Char('\0'));
        auto it = updates.find(shape);
        if (it == updates.end()) {
            QStringList sets;
            for (const QString &k : keys)
                sets << sqlQuoted(k) + QStringLiteral(" = ?");
            auto stmt = db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE \"Z_PK\" = ?")
                                        .arg(sqlQuoted(o->entityName()), sets.join(u", ")));
            if (!stmt)
                return failed(stmt.errorMessage());
            it = updates.emplace(shape, std::move(*stmt)).first;
        }
        SqlStatement &stmt = it->second;
        stmt.reset();
        for (int i = 0; i < keys.size(); ++i)
            stmt.bind(i + 1, storedValue(o, keys.at(i)));
        stmt.bind(keys.size() + 1, o->m_pk);
        if (Status s = stmt.run(); !s)
            return failed(s.errorMessage());
    }
    updates.clear();
    // Rows go in key order, one statement per entity: neighbouring keys share pages of the
    // table and of its indexes, where the set's order would visit the pages at random.
    std::map<const EntityDescription *, std::vector<qint64>> doomed;
    for (ManagedObject *o : std::as_const(m_deleted))
        doomed[o->entityPtr()].push_back(o->m_pk);
    for (auto &[entity, keys] : doomed) {
        auto stmt = db->prepare(QStringLiteral("DELETE FROM %1 WHERE \"Z_PK\" = ?")
                                    .arg(sqlQuoted(entity->name)));
        if (!stmt)
            return failed(stmt.errorMessage());
        std::sort(keys.begin(), keys.end());
        for (qint64 key : keys) {
            stmt->reset();
            stmt->bind(1, key);
            if (Status s = stmt->run(); !s)
                return failed(s.errorMessage());
        }
    }
    inserts.clear();
    if (Status s = tx.commit(); !s)
        return failed(s.errorMessage());

    // Committed: only now do the objects take their keys and forget their changes.
    ChangeSet changes;
    takeNewKeys(newKeys, changes);
    for (ManagedObject *o : std::as_const(m_changed)) {
        changes.addUpdated(o->objectId(), o->changedKeys());
        o->forgetChanges();
    }
    const QList<ManagedObject *> deleted = m_deleted.values();
    for (ManagedObject *o : deleted) {
        changes.addDeleted(o->objectId());
        forgetObject(o);
    }
    m_changed.clear();
    m_deleted.clear();
    m_pendingMembers.clear();  // the file now holds every pointer
    Q_EMIT objectsDidChange(changes);
    Q_EMIT didSave(changes);
    m_store->announceSave(changes, this);
    return {};
}

void ObjectContext::rollback()
{
    closeImplicitUndoGroup();
    ChangeSet changes;
    for (ManagedObject *o : std::as_const(m_insertedOrder)) {
        changes.addDeleted(o->objectId());
        o->m_inserted = false;
        o->m_deleted = true;
        forgetObject(o);
    }
    QSet<ManagedObject *> touched = m_changed;
    touched.unite(m_deleted);
    for (ManagedObject *o : std::as_const(touched)) {
        changes.addUpdated(o->objectId(), o->changedKeys());
        for (const QString &k : o->changedKeys()) {
            o->putValue(k, o->committed(k));
        }
        o->forgetChanges();
        o->m_deleted = false;
    }
    m_inserted.clear();
    m_insertedOrder.clear();
    m_changed.clear();
    m_deleted.clear();
    m_pendingMembers.clear();
    touchAllEntities();
    for (ManagedObject *o : std::as_const(m_objects))
        if (auto *loaded = o->loadedToMany())
            loaded->clear();
    // The recorded steps describe changes that no longer exist.
    if (m_undoStack && m_undoDepth == 0)
        m_undoStack->clear();
    if (!changes.isEmpty())
        Q_EMIT objectsDidChange(changes);
}

void ObjectContext::refresh(ManagedObject *object, bool mergeChanges)
{
    if (!object || object->m_context != this || object->m_inserted || object->m_dead)
        return;
    if (!mergeChanges) {
        for (const QString &k : object->changedKeys()) {
            object->putValue(k, object->committed(k));
        }
        object->forgetChanges();
        m_changed.remove(object);
    }
    if (auto *loaded = object->loadedToMany())
        loaded->clear();
    touchEntity(object->entityPtr());
    if (object->changedKeys().isEmpty())
        object->m_fault = true;  // reloads on next access
    else
        (void)loadRow(object);    // keeps the unsaved keys, reloads the others
    invalidateToManyCaches({object->entityName()});
}

void ObjectContext::mergeChanges(const ChangeSet &changes)
{
    QSet<QString> entities;
    for (auto it = changes.deleted.cbegin(); it != changes.deleted.cend(); ++it) {
        entities.insert(it.key());
        for (const ObjectId &id : *it) {
            if (ManagedObject *o = registeredObject(id)) {
                o->m_deleted = true;
                m_inserted.remove(o);
                forgetObject(o);
            }
        }
    }
    for (auto it = changes.updated.cbegin(); it != changes.updated.cend(); ++it) {
        entities.insert(it.key());
        for (const ObjectId &id : *it) {
            ManagedObject *o = registeredObject(id);
            if (!o || o->m_fault)
                continue;
            // The other save is newer than this context's unsaved values of the same keys:
            // its values win, so that the next save here does not write stale ones over
            // them. Unsaved changes of other keys stay.
            bool dropped = false;
            for (const QString &key : changes.updatedKeys.value(id)) {
                if (o->changedKeys().contains(key)) {
                    o->forgetChange(key);
                    dropped = true;
                }
            }
            if (dropped && o->changedKeys().isEmpty())
                m_changed.remove(o);
            if (o->changedKeys().isEmpty())
                o->m_fault = true;
            else
                (void)loadRow(o);
        }
    }
    for (auto it = changes.inserted.cbegin(); it != changes.inserted.cend(); ++it)
        entities.insert(it.key());
    for (const QString &name : std::as_const(entities))
        if (const EntityDescription *entity = entityNamed(name))
            touchEntity(entity);
    invalidateToManyCaches(entities);
    Q_EMIT objectsDidChange(changes);
}

void ObjectContext::automaticallyMergesChangesFromStore(bool enabled)
{
    disconnect(m_mergeConnection);
    if (!enabled)
        return;
    m_mergeConnection = connect(
        m_store.get(), &Store::contextDidSave, this,
        [this](const ChangeSet &changes, ObjectContext *source) {
            if (source != this)
                mergeChanges(changes);
        },
        Qt::QueuedConnection);
}

} // namespace tessivar
