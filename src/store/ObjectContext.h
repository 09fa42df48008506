#pragma once

#include "base/Result.h"
#include "store/ChangeSet.h"
#include "store/FetchRequest.h"
#include "store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUndoStack>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tessivar {

class BulkInsert;
class EntityLayout;
class ManagedObject;
class SqlDatabase;
class SqlStatement;
class StatementCache;
class Store;
class UndoGroupCommand;
struct EntityDescription;
struct RelationshipDescription;
struct UndoStep;

// A scratch pad of records over one Store: an identity map (one object per id), tracking
// of inserted, changed and deleted objects, fetches, saving in one transaction, merging of
// other contexts' saves, and undo through a QUndoStack. Lives in the thread that made it,
// with its own SQLite connection; call it only from that thread.
class ObjectContext : public QObject {
    Q_OBJECT
public:
    explicit ObjectContext(std::shared_ptr<Store> store, QObject *parent = nullptr);
    ~ObjectContext() override;

    const std::shared_ptr<Store> &store() const { return m_store; }
    const QString &storeId() const { return m_storeId; }

    // A new object with a temporary id, made by the entity's registered factory;
    // nullptr (and a log line) for an unknown entity.
    ManagedObject *insertObject(const QString &entityName);
    // Marks the object deleted and applies its relationships' delete rules; a Deny rule
    // with a non-empty relationship refuses with an error and changes nothing.
    Status deleteObject(ManagedObject *object);

    // The registered object, or a fault for it (no I/O); nullptr for an invalid id or an
    // id of another store.
    ManagedObject *objectWithId(const ObjectId &id);
    // The object registered for the id (loaded or a fault), or nullptr: never makes one,
    // never reads the file.
    ManagedObject *registeredObject(const ObjectId &id) const;
    // The object, loaded; an error when no such record exists.
    Result<ManagedObject *> existingObject(const ObjectId &id);

    Result<QList<ManagedObject *>> fetch(const FetchRequest &request);
    Result<qint64> count(const FetchRequest &request);
    // One row per object with the values of `keys` (attributes or to-one key paths);
    // `distinct` drops repeated rows.
    Result<QList<QVariantList>> fetchValues(const FetchRequest &request,
                                            const QStringList &keys, bool distinct = false);
    Result<QList<ObjectId>> fetchIds(const FetchRequest &request);
    // Where a fetch sorted by `descriptors` puts `a` against `b` (objects of one entity,
    // compared by their values in memory): negative, 0 or positive. Ties go by stored key,
    // unsaved objects last in the order they were inserted. No I/O for loaded objects.
    int compareInFetchOrder(const ManagedObject &a, const ManagedObject &b,
                            const QList<SortDescriptor> &descriptors) const;

    // Writes every change in one transaction. On failure the file is rolled back and the
    // changes stay in memory, so a later save can succeed.
    Status save();
    bool hasChanges() const;
    // Drops every unsaved change.
    void rollback();
    // Reloads the object's stored values; with mergeChanges its unsaved changes are kept,
    // otherwise they are dropped.
    void refresh(ManagedObject *object, bool mergeChanges = true);
    // Brings loaded objects up to date with another context's saved changes and emits
    // objectsDidChange once.
    void mergeChanges(const ChangeSet &changes);
    // Drops the connection and its prepared statements; the next use opens the store's
    // file again (after Store::setPath). Unsaved changes stay.
    void reconnect();
    // Merge every save of another context of our store, queued to this context's thread.
    void automaticallyMergesChangesFromStore(bool enabled);

    // The values of `valueAttribute` of every object of `entityName` whose text attribute
    // `keyAttribute` equals `key` (unsaved changes included; a null key matches nothing).
    // Answered from a table built on first use and built again after any object of the
    // entity changed in this context (edit, insert, delete, merge, undo, rollback), so
    // repeated look-ups cost no SQL. Errors name the store and the entity.
    Result<QVariantList> lookupValues(const QString &entityName, const QString &keyAttribute,
                                      const QString &key, const QString &valueAttribute);

    QList<ManagedObject *> insertedObjects() const;
    QList<ManagedObject *> updatedObjects() const;
    QList<ManagedObject *> deletedObjects() const;
    qsizetype registeredObjectCount() const { return m_objects.size(); }

    // Undo: changes made between beginUndoGroup and endUndoGroup form one named command
    // on the stack. Changes outside a group are collected into an unnamed command that
    // closes when control returns to the event loop. Groups nest (the outer name wins).
    void setUndoStack(QUndoStack *stack);
    QUndoStack *undoStack() const { return m_undoStack; }
    void beginUndoGroup(const QString &name);
    void endUndoGroup();
    // Off: changes are not recorded (derived updates). Does not nest.
    void setUndoRegistrationEnabled(bool enabled) { m_undoEnabled = enabled; }
    // True while a named group (beginUndoGroup) is open: one edit is under way.
    bool isInUndoGroup() const { return m_undoDepth > 0 && !m_implicitGroup; }
    bool isUndoRegistrationEnabled() const { return m_undoEnabled; }
    // True while an undo or redo replays recorded changes: hooks that derive or stamp
    // values on edits should leave the replayed values alone.
    bool isApplyingUndo() const { return m_applyingUndo; }

Q_SIGNALS:
    // Once per save, merge, rollback, undo or redo, with the objects it changed.
    void objectsDidChange(const tessivar::ChangeSet &changes);
    // Once per successful save, after the commit.
    void didSave(const tessivar::ChangeSet &changes);
    // Objects were inserted, changed or deleted here (undo and redo included), saved since
    // or not: emitted once, when control returns to the event loop, for all changes made
    // until then, each object under the id it has at that moment (permanent once saved).
    // An object that is gone by then is reported deleted, one that came back inserted.
    // The objects are collected only while something listens.
    void changesMade(const tessivar::ChangeSet &changes);

private:
    friend class BulkInsert;
    friend class ManagedObject;
    friend class UndoGroupCommand;
    struct FetchEntry;
    // One look-up table of lookupValues, valid while its entity's generation is unchanged.
    struct Lookup {
        quint64 generation = 0;
        QHash<QString, QVariantList> values;
    };

    // Identity map key: an entity of the store's schema and a primary key.
    using ObjectKey = std::pair<const EntityDescription *, qint64>;

    const EntityDescription *entityNamed(const QString &name) const;
    SqlDatabase *connection(Status *error);
    ManagedObject *makeObject(const EntityDescription &entity, qint64 pk);
    // The registered object of an entity and key, or a new fault for it.
    ManagedObject *objectFor(const EntityDescription &entity, qint64 pk);
    static ObjectKey objectKey(const ManagedObject *object);
    Status loadRow(ManagedObject *object);
    void noteChange(ManagedObject *object, const QString &key, const QVariant &old,
                    const QVariant &now);
    // Something about an object of the entity changed: its look-up tables are stale.
    void touchEntity(const EntityDescription *entity) { ++m_generations[entity]; }
    void touchAllEntities();
    // Schedules changesMade for the end of this turn of the event loop; with an object,
    // also notes it for the report.
    void noteEdit();
    enum class TurnKind { Updated, Inserted, Deleted };
    void noteEdit(ManagedObject *object, TurnKind kind, const QString &key = {});
    ChangeSet takeTurnChanges();
    bool isPending(ManagedObject *object) const;
    // Reads the object's values from a row (columns in slot order from firstColumn),
    // keeping unsaved changes; applyRow then calls awakeFromFetch.
    void readRow(ManagedObject *object, const SqlStatement &row, int firstColumn);
    void applyRow(ManagedObject *object, const SqlStatement &row, int firstColumn);
    void setToOneInternal(ManagedObject *source, const RelationshipDescription &rel,
                          ManagedObject *target);
    QList<ManagedObject *> loadToMany(const ManagedObject *owner,
                                      const RelationshipDescription &rel);
    void linkToManyInverse(ManagedObject *source, const RelationshipDescription &rel,
                           ManagedObject *oldTarget, ManagedObject *newTarget);
    void linkToOneInverse(ManagedObject *source, const RelationshipDescription &rel,
                          ManagedObject *oldTarget, ManagedObject *newTarget);
    void markDeleted(ManagedObject *object, bool record);
    void reviveDeleted(ManagedObject *object);
    Status checkDeny(ManagedObject *object, QSet<ManagedObject *> &visited);
    void deleteRecursively(ManagedObject *object, QSet<ManagedObject *> &visited);
    void invalidateToManyCaches(const QSet<QString> &changedEntities);
    void forgetObject(ManagedObject *object);

    // Reserves `count` new keys of an entity from the key table; returns the first one. Keys
    // only grow, so a key freed by a deletion is never handed out again.
    static Result<qint64> reserveKeys(SqlDatabase &db, const QString &entity, qint64 count,
                                      qint64 atLeast);
    // Writes inserted objects as new rows, under their `newKeys` (or their own positive
    // key), through one statement per entity kept in `inserts`.
    static Status insertRows(SqlDatabase &db, const QList<ManagedObject *> &objects,
                             const QHash<ManagedObject *, qint64> &newKeys,
                             std::map<const EntityLayout *, SqlStatement> &inserts);
    // The inserted objects, written: they take their new keys, count as saved and are
    // reported inserted in `changes`.
    void takeNewKeys(const QHash<ManagedObject *, qint64> &newKeys, ChangeSet &changes);

    Result<QList<FetchEntry>> runFetch(const FetchRequest &request, bool withColumns);
    // The unsaved and changed objects of the request's entity, and `stale`, that it selects.
    Result<QList<ManagedObject *>> pendingMatches(const FetchRequest &request,
                                                  const QList<ManagedObject *> &stale);
    bool hasPendingChanges(const QString &entityName) const;
    // Whether a record that the request reads through its relationship paths, its sort
    // keys or `keyPaths` has unsaved changes (no I/O; false at once without changes).
    bool readsPendingChanges(const FetchRequest &request,
                             const QStringList &keyPaths = {}) const;
    // The stored, unchanged objects of the request's entity whose answer or sort values the
    // SQL cannot give, because they reach such a record now or did at the last save.
    Result<QList<ManagedObject *>> objectsReachingPendingChanges(const FetchRequest &request);

    void recordUndo(UndoStep step);
    void closeImplicitUndoGroup();
    void applyUndoSteps(const QList<UndoStep> &steps, bool undo);

    std::shared_ptr<Store> m_store;
    QString m_storeId;  // the store's UUID, which never changes
    std::unique_ptr<SqlDatabase> m_db;
    std::unique_ptr<StatementCache> m_statements;  // finalised before m_db closes
    QHash<ObjectKey, ManagedObject *> m_objects;  // identity map
    // The store's factories by entity, looked up once instead of once per object.
    QHash<const EntityDescription *, std::function<ManagedObject *()>> m_factories;
    QList<ManagedObject *> m_insertedOrder;       // inserted, in insertion order
    QSet<ManagedObject *> m_inserted;
    QSet<ManagedObject *> m_changed;              // persistent objects with changed keys
    QSet<ManagedObject *> m_deleted;              // persistent objects marked deleted
    QSet<ManagedObject *> m_graveyard;            // removed objects kept alive for undo
    // Objects pointed at a target in memory since the last save, by to-one relationship
    // (whose inverse is to-many) and target: the members a to-many load adds to the stored
    // ones. May hold stale entries (re-pointed again, rolled back); loads check each one.
    QHash<const RelationshipDescription *,
          QHash<const ManagedObject *, QList<ManagedObject *>>> m_pendingMembers;
    QHash<const EntityDescription *, quint64> m_generations;  // see touchEntity
    QHash<QString, Lookup> m_lookups;
    // What changesMade reports: the objects touched this turn; the keys of updated ones.
    struct TurnEntry {
        bool inserted = false;  // inserted or brought back this turn
        QStringList keys;
    };
    QHash<ManagedObject *, TurnEntry> m_turn;
    QMetaObject::Connection m_mergeConnection;

    QPointer<QUndoStack> m_undoStack;
    UndoGroupCommand *m_undoGroup = nullptr;
    int m_undoDepth = 0;
    bool m_implicitGroup = false;
    bool m_undoEnabled = true;
    bool m_applyingUndo = false;
    bool m_editNoted = false;
};

} // namespace tessivar
