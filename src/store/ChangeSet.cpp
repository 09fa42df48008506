#include "store/ChangeSet.h"

namespace tessivar {

namespace {
qsizetype total(const QHash<QString, QList<ObjectId>> &groups)
{
    qsizetype n = 0;
    for (const auto &ids : groups)
        n += ids.size();
    return n;
}
bool holds(const QHash<QString, QList<ObjectId>> &groups, const ObjectId &id)
{
    const auto it = groups.constFind(id.entityName());
    return it != groups.constEnd() && it->contains(id);
}
} // namespace

bool ChangeSet::touches(const QString &entityName) const
{
    return inserted.contains(entityName) || updated.contains(entityName)
        || deleted.contains(entityName);
}

qsizetype ChangeSet::insertedCount() const { return total(inserted); }
qsizetype ChangeSet::updatedCount() const { return total(updated); }
qsizetype ChangeSet::deletedCount() const { return total(deleted); }
bool ChangeSet::isInserted(const ObjectId &id) const { return holds(inserted, id); }
bool ChangeSet::isUpdated(const ObjectId &id) const { return updatedKeys.contains(id); }
bool ChangeSet::isDeleted(const ObjectId &id) const { return holds(deleted, id); }

void ChangeSet::addUpdated(const ObjectId &id, const QStringList &keys)
{
    // Every updated id has its entry in updatedKeys, which answers "listed already?" at
    // once: a batch of a hundred thousand objects is not searched id by id.
    auto known = updatedKeys.find(id);
    if (known == updatedKeys.end()) {
        updated[id.entityName()].append(id);
        known = updatedKeys.insert(id, {});
    }
    for (const QString &k : keys)
        if (!known->contains(k))
            known->append(k);
}

} // namespace tessivar
