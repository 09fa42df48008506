#pragma once

#include "store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QStringList>

namespace tessivar {

// What one save (or merge, rollback, undo) changed: ids grouped by entity name, plus the
// keys that changed per updated object. Plain value type, passed between threads in
// queued signals.
struct ChangeSet {
    QHash<QString, QList<ObjectId>> inserted;
    QHash<QString, QList<ObjectId>> updated;
    QHash<QString, QList<ObjectId>> deleted;
    QHash<ObjectId, QStringList> updatedKeys;  // an entry for every updated id

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    // Whether any object of the entity was inserted, updated or deleted.
    bool touches(const QString &entityName) const;
    qsizetype insertedCount() const;
    qsizetype updatedCount() const;
    qsizetype deletedCount() const;
    bool isInserted(const ObjectId &id) const;
    bool isUpdated(const ObjectId &id) const;
    bool isDeleted(const ObjectId &id) const;

    void addInserted(const ObjectId &id) { inserted[id.entityName()].append(id); }
    void addDeleted(const ObjectId &id) { deleted[id.entityName()].append(id); }
    // Adds the id once (fill `updated` only through here), with the keys not yet known.
    void addUpdated(const ObjectId &id, const QStringList &keys);
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::ChangeSet)
