#pragma once

#include "base/Result.h"
#include "store/ChangeSet.h"
#include "store/Schema.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessivar {

class EntityLayout;
class ManagedObject;
class ObjectContext;
class SqlDatabase;
class SqlStatement;
class SqlTransaction;

// Writes a great many new records in one transaction of a context's connection without
// holding them in memory: the context's own inserted objects (writeInsertedObjects) and rows
// copied in SQL from another file attached to the connection (attach, copyRows), an
// INSERT … SELECT per batch with keys taken as a save takes them (takeKeys), far cheaper
// than a statement per row. Other connections see nothing until commit(), which announces
// every record written as one save of the context would (objectsDidChange, didSave, the
// store's contextDidSave); a rollback, or destruction before the commit, leaves the file as
// it was and forgets the objects written. Meanwhile the context must record no undo and
// must not save. The context's thread only.
class BulkInsert {
public:
    explicit BulkInsert(ObjectContext &context);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // Opens the write transaction. Errors name the store file.
    Status begin();

    // Writes the context's inserted objects; they take their permanent keys at once (valid
    // for rows written after them) and count as saved. Refused while the context holds
    // changed or deleted objects, which only a save may write.
    Status writeInsertedObjects();

    // The handle of an entity's rows; -1 for an unknown entity.
    int entity(const QString &name);
    // The slot of an attribute or to-one relationship of the entity; -1 for other keys.
    int slot(int entity, const QString &key) const;
    // Attaches another SQLite file under `schema` for copyRows(); only before begin().
    // commit() and rollback() detach it again.
    Status attach(const QString &path, const QString &schema);
    // The connection of the transaction, for preparing copy statements and adding the SQL
    // functions they call; null before begin() or attach().
    SqlDatabase *database() const;
    // `INSERT INTO "E" ("Z_PK", "a", …)` for the slots: the head of a copy statement whose
    // SELECT yields the key and then each slot's value as the file keeps it.
    QString insertHead(int entity, const QList<int> &slotList) const;
    // The type of an attribute slot; none for a to-one slot.
    std::optional<AttributeType> typeOf(int entity, int slot) const;
    // A slot's value as the file keeps it: an attribute's in-memory value converted as a
    // save converts it, a to-one key as it is.
    QVariant storageValue(int entity, int slot, const QVariant &value) const;
    // `count` (> 0) new keys of the entity in a row, for rows the caller writes with
    // copyRows(); the first. The commit announces them as written.
    Result<qint64> takeKeys(int entity, qint64 count);
    // Runs a copy statement prepared on database(). Errors name the store file, except one
    // that finds the attached file damaged: that carries SourceDamagedCode and SQLite's
    // words only, for the caller to name the file it attached.
    Status copyRows(SqlStatement &statement);
    static constexpr int SourceDamagedCode = -2;

    // Commits and announces every record written. Errors name the store file; after one,
    // call rollback().
    Status commit();
    // Leaves the file as before begin() and forgets the objects written.
    void rollback();

private:
    struct Table {
        const EntityLayout *layout = nullptr;
        QList<ObjectId> written;  // the rows' ids, for the announcement
    };
    // The next key of the entity; with `kept` (a key of its own) that key, kept from then on.
    Result<qint64> takeKey(const QString &entity, qint64 kept = 0);
    Status failure(const QString &why) const;
    void restoreCacheSize();
    void detach();
    // The page cache of the connection while the transaction is open (KiB).
    static constexpr int CacheKiB = 64 * 1024;

    ObjectContext &m_context;
    std::unique_ptr<SqlTransaction> m_transaction;
    std::vector<Table> m_tables;
    std::map<const EntityLayout *, SqlStatement> m_objectInserts;
    QHash<QString, qint64> m_nextKeys;  // by entity: the next key to hand out
    QList<ManagedObject *> m_written;   // objects written, for a rollback
    ChangeSet m_changes;
    std::optional<qint64> m_cacheSize;  // the connection's own, to restore
    QString m_attached;                 // the schema attached, if any
};

} // namespace tessivar
