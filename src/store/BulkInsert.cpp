#include "store/BulkInsert.h"

#include "base/Log.h"
#include "store/EntityLayout.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreValues.h"

#include <QCoreApplication>

namespace tessivar {

BulkInsert::BulkInsert(ObjectContext &context) : m_context(context) {}

BulkInsert::~BulkInsert()
{
    if (m_transaction)
        rollback();
}

Status BulkInsert::failure(const QString &why) const
{
    return Error(QCoreApplication::translate("tessivar::Store",
                                             "Could not save the store file “%1”: %2")
                     .arg(m_context.m_store->path(), why));
}

Status BulkInsert::begin()
{
    Q_ASSERT(!m_transaction);
    Status status;
    SqlDatabase *db = m_context.connection(&status);
    if (!db)
        return failure(status.errorMessage());
    auto transaction = std::make_unique<SqlTransaction>(*db);
    if (Status s = transaction->begin(true); !s)
        return failure(s.errorMessage());
    m_transaction = std::move(transaction);
    // Rows of several tables and their indexes go in side by side, so the pages being
    // filled are spread over the file: with SQLite's small default page cache they would
    // be written out (each time after a sync of the journal) long before the commit.
    if (auto size = db->prepare(QStringLiteral("PRAGMA cache_size")); size && size->step(nullptr))
        m_cacheSize = size->columnInt(0);
    if (m_cacheSize && *m_cacheSize > -CacheKiB)
        (void)db->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKiB));
    return {};
}

Result<qint64> BulkInsert::takeKey(const QString &entity, qint64 kept)
{
    auto it = m_nextKeys.find(entity);
    if (it == m_nextKeys.end()) {
        // The key table is written once, at the commit, for all the keys handed out.
        auto first = ObjectContext::reserveKeys(*m_context.m_db, entity, 0, 0);
        if (!first)
            return first.error();
        it = m_nextKeys.insert(entity, *first);
    }
    if (kept > 0) {
        *it = std::max(*it, kept + 1);
        return kept;
    }
    return (*it)++;
}

void BulkInsert::restoreCacheSize()
{
    if (m_cacheSize && m_context.m_db)
        (void)m_context.m_db->exec(QStringLiteral("PRAGMA cache_size = %1").arg(*m_cacheSize));
    m_cacheSize.reset();
}

Status BulkInsert::writeInsertedObjects()
{
    Q_ASSERT(m_transaction);
    ObjectContext &c = m_context;
    if (!m_transaction)
        return failure(QStringLiteral("no transaction is open"));
    if (!c.m_changed.isEmpty() || !c.m_deleted.isEmpty())
        return failure(QStringLiteral("changed or deleted records wait for a save"));
    QHash<ManagedObject *, qint64> newKeys;
    for (ManagedObject *o : std::as_const(c.m_insertedOrder)) {
        // An insert brought back by undo keeps its key; the others take the next ones.
        auto key = takeKey(o->entityName(), std::max<qint64>(o->m_pk, 0));
        if (!key)
            return failure(key.errorMessage());
        if (o->m_pk < 0)
            newKeys.insert(o, *key);
    }
    if (Status s = ObjectContext::insertRows(*c.m_db, c.m_insertedOrder, newKeys,
                                             m_objectInserts);
        !s)
        return failure(s.errorMessage());
    m_written << c.m_insertedOrder;
    c.takeNewKeys(newKeys, m_changes);
    c.m_pendingMembers.clear();  // the transaction holds every pointer now
    return {};
}

int BulkInsert::entity(const QString &name)
{
    const EntityDescription *description = m_context.entityNamed(name);
    if (!description)
        return -1;
    const EntityLayout *layout = m_context.m_store->layout(*description);
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i].layout == layout)
            return int(i);
    m_tables.push_back(Table{layout, nullptr, {}});
    return int(m_tables.size() - 1);
}

int BulkInsert::slot(int entity, const QString &key) const
{
    return entity >= 0 && size_t(entity) < m_tables.size()
        ? m_tables[size_t(entity)].layout->slotOf(key)
        : -1;
}

BulkInsert::Row BulkInsert::row(int entity) const
{
    return Row(entity >= 0 && size_t(entity) < m_tables.size()
                   ? m_tables[size_t(entity)].layout->slotCount()
                   : 0);
}

Result<qint64> BulkInsert::insert(int entity, const Row &row)
{
    Q_ASSERT(m_transaction && entity >= 0 && size_t(entity) < m_tables.size());
    if (!m_transaction || entity < 0 || size_t(entity) >= m_tables.size())
        return failure(QStringLiteral("no transaction is open")).error();
    Table &table = m_tables[size_t(entity)];
    const EntityLayout &layout = *table.layout;
    const QString &name = layout.entity().name;
    if (!table.insert) {
        auto prepared = m_context.m_db->prepare(layout.insertSql());
        if (!prepared)
            return failure(prepared.errorMessage()).error();
        table.insert = std::make_unique<SqlStatement>(std::move(*prepared));
    }
    auto key = takeKey(name);
    if (!key)
        return failure(key.errorMessage()).error();
    SqlStatement &stmt = *table.insert;
    stmt.reset();
    stmt.bind(1, *key);
    const int filled = std::min(layout.slotCount(), int(row.size()));
    for (int slot = 0; slot < layout.slotCount(); ++slot) {
        const QVariant &value = slot < filled ? row.at(slot) : QVariant();
        stmt.bind(slot + 2, layout.isAttributeSlot(slot)
                                ? toStorage(layout.attribute(slot).type, value)
                                : value);
    }
    if (Status s = stmt.run(); !s)
        return failure(s.errorMessage()).error();
    table.written.append(ObjectId(name, *key, m_context.m_storeId));
    return *key;
}

Status BulkInsert::commit()
{
    Q_ASSERT(m_transaction);
    if (!m_transaction)
        return failure(QStringLiteral("no transaction is open"));
    for (auto it = m_nextKeys.cbegin(); it != m_nextKeys.cend(); ++it)
        if (auto written = ObjectContext::reserveKeys(*m_context.m_db, it.key(), 0, *it - 1);
            !written)
            return failure(written.errorMessage());
    m_objectInserts.clear();
    for (Table &table : m_tables)
        table.insert.reset();
    if (Status s = m_transaction->commit(); !s)
        return failure(s.errorMessage());
    m_transaction.reset();
    restoreCacheSize();
    m_written.clear();
    for (Table &table : m_tables)
        if (!table.written.isEmpty())
            m_changes.inserted[table.layout->entity().name].append(
                std::exchange(table.written, {}));
    const ChangeSet changes = std::exchange(m_changes, {});
    m_nextKeys.clear();
    if (changes.isEmpty())
        return {};
    Q_EMIT m_context.objectsDidChange(changes);
    Q_EMIT m_context.didSave(changes);
    m_context.m_store->announceSave(changes, &m_context);
    return {};
}

void BulkInsert::rollback()
{
    m_objectInserts.clear();
    for (Table &table : m_tables)
        table.insert.reset();
    m_transaction.reset();  // rolls the file back
    restoreCacheSize();
    m_nextKeys.clear();
    m_changes = {};
    for (Table &table : m_tables)
        table.written.clear();
    if (m_written.isEmpty())
        return;
    // As a rollback of the context drops its inserts: the objects written are gone.
    ObjectContext &c = m_context;
    ChangeSet changes;
    for (ManagedObject *o : std::as_const(m_written)) {
        changes.addDeleted(o->objectId());
        o->m_deleted = true;
        c.forgetObject(o);
    }
    m_written.clear();
    c.touchAllEntities();
    for (ManagedObject *o : std::as_const(c.m_objects))
        if (auto *loaded = o->loadedToMany())
            loaded->clear();
    Q_EMIT c.objectsDidChange(changes);
}

} // namespace tessivar
