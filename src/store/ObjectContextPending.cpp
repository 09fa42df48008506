// Fetching for an ObjectContext when records reached through relationships have unsaved
// changes: the SQL sees only the saved graph, so the objects whose condition or sort keys
// reach a changed record are found here and judged in memory instead.
//
// An unchanged object whose whole reachable graph (now and at the last save) holds no
// changed record gets the same answer from SQL and from memory: every link on its paths is
// held by an unchanged record and so is stored. Any other object reaches a changed record
// p, either through saved links (found by SQL from p's row) or through a link that p itself
// holds in memory (its to-one inverse of a to-many step, followed here in memory, then
// through saved links further back).
#include "store/ObjectContext.h"

#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QMap>

namespace tessivar {

namespace {

using Chain = QList<const RelationshipDescription *>;

// The relationship chains the request reads through: its relationship paths, and the
// relationship part of sort keys and of `keyPaths` ("mySession.starttime" reads the session).
QList<Chain> chainsOf(const FetchRequest &request, const QStringList &keyPaths,
                      const Schema &schema, const EntityDescription &root)
{
    QStringList paths = request.relationshipPaths;
    QStringList others = keyPaths;
    for (const SortDescriptor &sd : request.sortDescriptors)
        others << sd.keyPath;
    for (const QString &path : std::as_const(others)) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            paths << path.left(dot);
    }
    QList<Chain> chains;
    for (const QString &path : std::as_const(paths)) {
        Chain chain;
        const EntityDescription *entity = &root;
        for (const QString &name : path.split(QLatin1Char('.'))) {
            const RelationshipDescription *rel = entity ? entity->relationship(name) : nullptr;
            if (!rel)
                break;
            chain << rel;
            entity = schema.entity(rel->destination);
        }
        if (!chain.isEmpty())
            chains << chain;
    }
    return chains;
}

QString chainName(const Chain &chain, qsizetype length)
{
    QStringList names;
    for (qsizetype i = 0; i < length; ++i)
        names << chain.at(i)->name;
    return names.join(QLatin1Char('.'));
}

} // namespace

bool ObjectContext::readsPendingChanges(const FetchRequest &request,
                                        const QStringList &keyPaths) const
{
    if (m_inserted.isEmpty() && m_changed.isEmpty() && m_deleted.isEmpty())
        return false;
    const EntityDescription *root = entityNamed(request.entityName);
    if (!root)
        return false;
    const QList<Chain> chains = chainsOf(request, keyPaths, m_store->schema(), *root);
    if (chains.isEmpty())
        return false;
    QSet<QString> destinations;
    for (const Chain &chain : chains)
        for (const RelationshipDescription *rel : chain)
            destinations.insert(rel->destination);
    for (const QSet<ManagedObject *> *set : {&m_inserted, &m_changed, &m_deleted})
        for (ManagedObject *o : *set)
            if (destinations.contains(o->entityName()))
                return true;
    return false;
}

Result<QList<ManagedObject *>> ObjectContext::objectsReachingPendingChanges(
    const FetchRequest &request)
{
    QList<ManagedObject *> result;
    if (!readsPendingChanges(request))
        return result;
    const EntityDescription &root = *entityNamed(request.entityName);
    QHash<QString, QList<ManagedObject *>> pendingByEntity;
    for (const QSet<ManagedObject *> *set : {&m_inserted, &m_changed, &m_deleted})
        for (ManagedObject *o : *set)
            pendingByEntity[o->entityName()].append(o);

    // Stored records to trace back to the root, by the chain prefix they stand at.
    struct Level {
        Chain chain;
        QSet<qint64> primaryKeys;
    };
    QMap<QString, Level> levels;
    QSet<QString> visited;
    QSet<qint64> roots;
    for (const Chain &chain : chainsOf(request, {}, m_store->schema(), root)) {
        for (qsizetype i = 0; i < chain.size(); ++i) {
            const RelationshipDescription *rel = chain.at(i);
            const QString prefix = chainName(chain, i + 1);
            const auto pending = pendingByEntity.constFind(rel->destination);
            if (pending == pendingByEntity.cend() || visited.contains(prefix))
                continue;
            visited.insert(prefix);
            QSet<qint64> here, before;
            for (ManagedObject *p : *pending) {
                // Where it was linked at the last save, and where a saved record links it.
                if (!p->m_inserted)
                    here.insert(p->m_pk);
                // Where it links itself now: it holds the foreign key of a to-many step.
                if (!rel->toMany || p->m_deleted)
                    continue;
                ManagedObject *owner = p->toOne(rel->inverse);
                // An unsaved owner is itself a pending record and traced on its own.
                if (owner && !owner->m_inserted)
                    before.insert(owner->m_pk);
            }
            if (!here.isEmpty()) {
                Level &level = levels[prefix];
                level.chain = chain.mid(0, i + 1);
                level.primaryKeys.unite(here);
            }
            if (before.isEmpty())
                continue;
            if (i == 0) {
                roots.unite(before);
            } else {
                Level &level = levels[chainName(chain, i)];
                level.chain = chain.mid(0, i);
                level.primaryKeys.unite(before);
            }
        }
    }

    Status status;
    SqlDatabase *db = connection(&status);
    if (!db)
        return status.error();
    for (const Level &level : std::as_const(levels)) {
        QString sql = QStringLiteral("SELECT DISTINCT t0.\"Z_PK\" FROM %1 t0")
                          .arg(sqlQuoted(root.name));
        QString previous = QStringLiteral("t0");
        for (qsizetype i = 0; i < level.chain.size(); ++i) {
            const RelationshipDescription *rel = level.chain.at(i);
            const QString alias = QStringLiteral("r%1").arg(i + 1);
            sql += rel->toMany
                       ? QStringLiteral(" JOIN %1 %2 ON %2.%3 = %4.\"Z_PK\"")
                             .arg(sqlQuoted(rel->destination), alias, sqlQuoted(rel->inverse),
                                  previous)
                       : QStringLiteral(" JOIN %1 %2 ON %2.\"Z_PK\" = %4.%3")
                             .arg(sqlQuoted(rel->destination), alias, sqlQuoted(rel->name),
                                  previous);
            previous = alias;
        }
        QStringList keys;
        keys.reserve(level.primaryKeys.size());
        for (qint64 pk : level.primaryKeys)
            keys << QString::number(pk);
        sql += QStringLiteral(" WHERE %1.\"Z_PK\" IN (%2)").arg(previous, keys.join(u','));
        auto stmt = db->prepare(sql);
        if (!stmt)
            return Error(QStringLiteral("Fetch of %1 from “%2” failed: %3")
                             .arg(root.name, m_store->path(), stmt.errorMessage()));
        while (stmt->step(&status))
            roots.insert(stmt->columnInt(0));
        if (!status)
            return Error(QStringLiteral("Fetch of %1 from “%2” failed: %3")
                             .arg(root.name, m_store->path(), status.errorMessage()));
    }

    const QString uuid = m_store->uuid();
    result.reserve(roots.size());
    for (qint64 pk : std::as_const(roots)) {
        ManagedObject *object = objectWithId(ObjectId(root.name, pk, uuid));
        // Changed and deleted objects of the entity are judged (or left out) already.
        if (object && !object->m_dead && !object->m_deleted && !m_changed.contains(object))
            result << object;
    }
    return result;
}

} // namespace tessivar
