/*
 * Runs one write transaction on an ObjectContext's connection that inserts rows in bulk: the
 * context's pending inserted objects, or rows that caller-built INSERT … SELECT statements copy
 * from an attached file. Keys come from m_nextKeys, seeded once per entity from the key table and
 * written back to it only at commit. Entities are addressed by handles, which are indexes into
 * m_tables; each table also collects the ids of the rows written into it. Calls go attach
 * (optional), begin, then any mix of writeInsertedObjects, takeKeys and copyRows, then commit or
 * rollback; both of these restore the page cache size and detach.
 */
#include "store/BulkInsert.h"

#include "base/Log.h"
#include "store/EntityLayout.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreValues.h"

#include <QCoreApplication>

#include <sqlite3.h>

namespace tessivar {

BulkInsert::BulkInsert(ObjectContext &context) : m_context(context) {}

BulkInsert::~BulkInsert()
{
    // A transaction still open here rolls back and forgets the written objects; detach also covers
    // a file attached without begin().
    if (m_transaction)
        rollback();
    detach();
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
    // m_transaction is set only after the transaction has begun, so a failed begin leaves it null.
    if (Status s = transaction->begin(true); !s)
        return failure(s.errorMessage());
    m_transaction = std::move(transaction);
    // Rows of several tables and their indexes go in side by side, so the pages being
    // filled are spread over the file: with SQLite's small default page cache they would
    // be written out (each time after a sync of the journal) long before the commit.
    if (auto size = db->prepare(QStringLiteral("PRAGMA cache_size")); size && size->step(nullptr))
        m_cacheSize = size->columnInt(0);
    // A negative cache_size counts KiB and a positive one counts pages. The default -2000 is above
    // -65536 and is raised to 64 MiB, a setting of -100000 is left as it is, and any positive page
    // count is replaced.
    if (m_cacheSize && *m_cacheSize > -CacheKiB)
        (void)db->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKiB));
    return {};
}

Status BulkInsert::attach(const QString &path, const QString &schema)
{
    Q_ASSERT(!m_transaction && m_attached.isEmpty());
    Status status;
    SqlDatabase *db = m_context.connection(&status);
    if (!db)
        return failure(status.errorMessage());
    auto attach = db->prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(sqlQuoted(schema)));
    if (!attach)
        return attach.error();
    attach->bind(1, path);
    if (Status s = attach->run(); !s)
        return s;
    m_attached = schema;
    return {};
}

void BulkInsert::detach()
{
    if (m_attached.isEmpty() || !m_context.m_db)
        return;
    // std::exchange clears m_attached before the statement runs, so a failed DETACH is only logged
    // and never retried.
    if (Status s = m_context.m_db->exec(
            QStringLiteral("DETACH DATABASE %1").arg(sqlQuoted(std::exchange(m_attached, {}))));
        !s)
        qCWarning(lcStore).noquote() << "Could not detach a copied file:" << s.errorMessage();
}

SqlDatabase *BulkInsert::database() const
{
    return m_context.m_db.get();
}

QString BulkInsert::insertHead(int entity, const QList<int> &slotList) const
{
    const EntityLayout &layout = *m_tables.at(size_t(entity)).layout;
    QStringList columns{QStringLiteral("\"Z_PK\"")};
    for (int slot : slotList)
        columns << sqlQuoted(layout.keyOf(slot));
    // The target names main explicitly, so a table of the same name in the attached schema is
    // never written. With slots a and b, the result is INSERT INTO main."E" ("Z_PK", "a", "b").
    return QStringLiteral("INSERT INTO main.%1 (%2)")
        .arg(sqlQuoted(layout.entity().name), columns.join(u", "));
}

std::optional<AttributeType> BulkInsert::typeOf(int entity, int slot) const
{
    const EntityLayout &layout = *m_tables.at(size_t(entity)).layout;
    if (!layout.isAttributeSlot(slot))
        return std::nullopt;
    return layout.attribute(slot).type;
}

QVariant BulkInsert::storageValue(int entity, int slot, const QVariant &value) const
{
    const EntityLayout &layout = *m_tables.at(size_t(entity)).layout;
    return layout.isAttributeSlot(slot) ? toStorage(layout.attribute(slot).type, value) : value;
}

Result<qint64> BulkInsert::takeKeys(int entity, qint64 count)
{
    Q_ASSERT(m_transaction && count > 0);
    Table &table = m_tables.at(size_t(entity));
    const QString &name = table.layout->entity().name;
    // takeKey hands out one key and advances the counter by one; the next line then moves it past
    // the whole block. With next key 10 and count 3, keys 10–12 are taken and the next key is 13.
    auto first = takeKey(name);
    if (!first)
        return first.error();
    m_nextKeys[name] = *first + count;
    // The ids are recorded now, though the caller writes the rows later, so that commit can
    // announce them.
    for (qint64 key = *first; key < *first + count; ++key)
        table.written.append(ObjectId(name, key, m_context.m_storeId));
    return *first;
}

Status BulkInsert::copyRows(SqlStatement &statement)
{
    SqlDatabase &db = *m_context.m_db;
    // A damaged attached file is not the document's damage: its handler must not hear of it.
    const SqlDatabase::DamageHandler handler = db.damageHandler();
    // The handler is cleared only around this one statement and is restored before any error
    // handling.
    db.setDamageHandler({});
    Status status = statement.run();
    db.setDamageHandler(handler);
    if (status)
        return {};
    const int code = status.error().code;
    // CORRUPT and NOTADB are matched on the primary code, masking extended codes; the short-read
    // I/O error is compared as an extended code.
    const bool damaged = (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB
        || code == SQLITE_IOERR_SHORT_READ;
    const QString why = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    if (damaged && !m_attached.isEmpty()) {
        // quick_check(1) yields the single row "ok" for an intact database; any other answer, or a
        // failure to run the check, blames the attached file. If the attached file checks intact,
        // the damage error falls through to the store's wording.
        auto check = db.prepare(QStringLiteral("PRAGMA %1.quick_check(1)").arg(sqlQuoted(m_attached)));
        Status stepped;
        if (!check || !check->step(&stepped) || check->columnText(0) != QLatin1String("ok"))
            return Error(why, SourceDamagedCode);
    }
    return failure(why);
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
    // A kept key is returned as it is and only pushes the counter past it: with next key 10, kept
    // 15 makes the next key 16, while kept 7 leaves it at 10.
    if (kept > 0) {
        *it = std::max(*it, kept + 1);
        return kept;
    }
    return (*it)++;
}

void BulkInsert::restoreCacheSize()
{
    // Only a value read in begin() is restored; without one, the connection keeps its current
    // size.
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
    // Changed or deleted objects need a full save, which this path does not perform.
    if (!c.m_changed.isEmpty() || !c.m_deleted.isEmpty())
        return failure(QStringLiteral("changed or deleted records wait for a save"));
    QHash<ManagedObject *, qint64> newKeys;
    for (ManagedObject *o : std::as_const(c.m_insertedOrder)) {
        // An insert brought back by undo keeps its key; the others take the next ones.
        auto key = takeKey(o->entityName(), std::max<qint64>(o->m_pk, 0));
        if (!key)
            return failure(key.errorMessage());
        // Only objects with a negative, temporary key get an entry in newKeys; takeNewKeys then
        // moves them to it.
        if (o->m_pk < 0)
            newKeys.insert(o, *key);
    }
    if (Status s = ObjectContext::insertRows(*c.m_db, c.m_insertedOrder, newKeys,
                                             m_objectInserts);
        !s)
        return failure(s.errorMessage());
    // Remembered so that rollback can mark them deleted and drop them from the context.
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
    // A linear search over the entities seen so far; handles stay stable because tables are only
    // appended.
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i].layout == layout)
            return int(i);
    m_tables.push_back(Table{layout, {}});
    return int(m_tables.size() - 1);
}

int BulkInsert::slot(int entity, const QString &key) const
{
    return entity >= 0 && size_t(entity) < m_tables.size()
        ? m_tables[size_t(entity)].layout->slotOf(key)
        : -1;
}

Status BulkInsert::commit()
{
    Q_ASSERT(m_transaction);
    if (!m_transaction)
        return failure(QStringLiteral("no transaction is open"));
    // *it is the next key, so *it - 1, the last key handed out, goes into the key table for each
    // entity before the commit. A failure here leaves the transaction open for rollback.
    for (auto it = m_nextKeys.cbegin(); it != m_nextKeys.cend(); ++it)
        if (auto written = ObjectContext::reserveKeys(*m_context.m_db, it.key(), 0, *it - 1);
            !written)
            return failure(written.errorMessage());
    m_objectInserts.clear();
    if (Status s = m_transaction->commit(); !s)
        return failure(s.errorMessage());
    m_transaction.reset();
    restoreCacheSize();
    detach();
    m_written.clear();
    for (Table &table : m_tables)
        if (!table.written.isEmpty())
            m_changes.inserted[table.layout->entity().name].append(
                std::exchange(table.written, {}));
    // All state is cleared before the signals, so handlers see an idle BulkInsert; nothing is
    // emitted when no row was written.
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
    m_transaction.reset();  // rolls the file back
    restoreCacheSize();
    detach();
    m_nextKeys.clear();
    m_changes = {};
    for (Table &table : m_tables)
        table.written.clear();
    // With no objects written, rolling back the file is enough: copied rows were never held in
    // memory.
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
    // The loaded to-many collections of the remaining objects are cleared, since they may still
    // hold the forgotten objects.
    for (ManagedObject *o : std::as_const(c.m_objects))
        if (auto *loaded = o->loadedToMany())
            loaded->clear();
    Q_EMIT c.objectsDidChange(changes);
}

} // namespace tessivar
