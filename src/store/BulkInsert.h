#pragma once

#include "base/Result.h"
#include "store/ChangeSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessivar {

class EntityLayout;
class ManagedObject;
class ObjectContext;
class SqlStatement;
class SqlTransaction;

// Writes a great many new records in one transaction of a context's connection without
// holding them in memory: the context's own inserted objects (writeInsertedObjects) and
// plain rows that never become objects (insert), through one prepared statement per
// entity, keys taken as a save takes them. Other connections see nothing until commit(),
// which announces every record written as one save of the context would (objectsDidChange,
// didSave, the store's contextDidSave); a rollback, or destruction before the commit,
// leaves the file as it was and forgets the objects written. Meanwhile the context must
// record no undo and must not save. The context's thread only.
class BulkInsert {
public:
    // Values of one row by slot (see slot()): attributes in their in-memory types (an
    // invalid QVariant is nil), to-one relationships as the target's primary key.
    using Row = QVarLengthArray<QVariant, 32>;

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
    // A row of nil values for the entity.
    Row row(int entity) const;
    // Writes a new row of the entity; its primary key.
    Result<qint64> insert(int entity, const Row &row);

    // Commits and announces every record written. Errors name the store file; after one,
    // call rollback().
    Status commit();
    // Leaves the file as before begin() and forgets the objects written.
    void rollback();

private:
    struct Table {
        const EntityLayout *layout = nullptr;
        std::unique_ptr<SqlStatement> insert;
        QList<ObjectId> written;  // the rows' ids, for the announcement
    };
    // The next key of the entity; with `kept` (a key of its own) that key, kept from then on.
    Result<qint64> takeKey(const QString &entity, qint64 kept = 0);
    Status failure(const QString &why) const;
    void restoreCacheSize();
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
};

} // namespace tessivar
