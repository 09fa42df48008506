#pragma once

#include "base/Result.h"
#include "store/ChangeSet.h"
#include "store/EntityLayout.h"
#include "store/Schema.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tessivar {

class ManagedObject;
class ObjectContext;
class SqlDatabase;
class StoreFileLock;
}
struct sqlite3;
namespace tessivar {

// One store file (SQLite, rollback journal): opens, creates and migrates it, keeps its
// metadata dictionary, UUID and schema, makes record objects per entity, and announces
// every context's committed changes and any damage found in the file. While it is open no
// other process can open the file. Shared (shared_ptr) by the document's contexts; may be
// called from any thread once opened.
class Store : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("store/ObjectContext.h")
public:
    enum class OpenMode { CreateOrOpen, OpenExisting };

    // Opens (or creates) the store at `path`. First the file is locked against other
    // processes, an interrupted save is rolled back and an unrelated "-journal" file set
    // aside (recoverFile). Older schema versions gain the missing tables and columns; a file
    // open in another process, a newer version, a file that is not a store, a damaged file
    // (a current version lacking part of its layout too), or (OpenExisting) a missing file
    // fail with a message naming the file, which is then left untouched. A file too large to
    // check in full here is checked on a worker once open (damageFound).
    static Result<std::shared_ptr<Store>> open(const QString &path, const Schema &schema,
                                               OpenMode mode = OpenMode::CreateOrOpen);
    ~Store() override;

    // What checkFile() found wrong: the code of its error.
    enum class FileProblem {
        Missing = 100,  // no file at the path
        Unreadable,     // the file cannot be opened for reading
        NotAStore,      // not a file, not an SQLite database, or without store metadata
        Damaged,        // truncated, failing SQLite's checks, or lacking part of its layout
        Newer,          // written with a later version of `schema`
        Interrupted,    // left in the middle of a save; recoverFile() must roll it back
        InUse,          // open in another process
        IndexesDamaged, // the records are intact, the indexes disagree: rebuildIndexes()
    };
    static FileProblem fileProblem(const Error &error) { return FileProblem(error.code); }

    // Reads `path` without writing a byte (no journal, no migration): whether another process
    // has it open, whether an interrupted save must be rolled back first, the SQLite header
    // against the file size, SQLite's integrity check for files up to 32 MiB, the store
    // metadata, its version against `schema` and, at the current version, the layout. The
    // error names the file and the problem and has a FileProblem as its code. open() runs the
    // same check on an existing file. Blocks on the file; any thread.
    static Status checkFile(const QString &path, const Schema &schema);
    // Rolls back the journal an interrupted save left (as SQLite does on any read-write
    // open) and renames a "-journal" file that is no journal of this file aside; writes
    // nothing otherwise. The error (Interrupted) says so when the file cannot be changed
    // where it is. Fails with InUse while another process has the file open.
    static Status recoverFile(const QString &path);
    // Rebuilds the file's indexes from its tables and checks it again; for IndexesDamaged.
    static Status rebuildIndexes(const QString &path);

    QString path() const;
    // Writes a complete copy of the file as last saved to `path` (SQLite's online backup,
    // so a save of another connection cannot tear it). The copy is built beside `path`
    // and moved there only when complete; on failure nothing is left behind and a file
    // already at `path` is untouched. A database open at `path` (in this process or
    // another) is not replaced. Blocks; any thread.
    Status copyTo(const QString &path) const;
    // Locks the database at `path` that another file is about to replace, so that no other
    // process opens it meanwhile; hold the lock until the replacement is in place. Fails
    // (InUse, naming the file) while another process has it open. Null when there is no
    // file, or when it cannot be locked at all (then no Tessivar holds it either). A lock
    // shared with a store of this process (use_count() > 1) means it is open here.
    static Result<std::shared_ptr<StoreFileLock>> lockForReplacing(const QString &path);
    // From now on the store is the file at `path`, a copy made by copyTo: connections
    // opened later open it, and it is locked against other processes instead of the old
    // one. Fails (and stays) when the file cannot be locked. Contexts drop their open
    // connections themselves (ObjectContext::reconnect); call only while no other context
    // works on the store.
    Status setPath(const QString &path);
    QString uuid() const { return m_uuid; }
    const Schema &schema() const { return m_schema; }

    // The message of the first damage found since opening (see damageFound); empty while
    // none was found. For receivers that connect after it may have been emitted.
    QString damage() const;

    // The metadata dictionary kept in the file; setMetadata writes it at once.
    QVariantMap metadata() const;
    Status setMetadata(const QVariantMap &metadata);

    // Makes objects of `entityName` with `factory` (a ManagedObject subclass); entities
    // without a factory get plain ManagedObjects. Register before making contexts.
    void registerClass(const QString &entityName, std::function<ManagedObject *()> factory);
    ManagedObject *createObject(const QString &entityName) const;

    // A new connection to the file for a context (busy timeout set). Any thread.
    Result<std::unique_ptr<SqlDatabase>> openConnection() const;

Q_SIGNALS:
    // Emitted on the saving context's thread after its transaction committed. Receivers
    // on other threads get it queued; `source` is for comparison only.
    void contextDidSave(const tessivar::ChangeSet &changes, tessivar::ObjectContext *source);
    // The file turned out damaged: a fetch or save met damage, or the check of a large file
    // after opening failed. `message` names the file and the way out. Emitted once per
    // store, on the finding thread; connect queued.
    void damageFound(const QString &message);

private:
    friend class BulkInsert;
    friend class ObjectContext;
    struct DamageSink;
    Store(QString path, Schema schema);
    void announceSave(const ChangeSet &changes, ObjectContext *source);
    void reportDamage(const Error &error);
    // Checks a file too large to check before opening, on a thread of its own, table by
    // table; it steps aside (and starts the table again) whenever a context writes.
    void startBackgroundCheck();
    void runBackgroundCheck();
    void writing(bool starting);
    // The slot layout of one of schema()'s entities (never null for those).
    const EntityLayout *layout(const EntityDescription &entity) const;

    QString m_path;
    Schema m_schema;
    std::vector<EntityLayout> m_layouts;  // parallel to m_schema.entities
    QString m_uuid;
    mutable QMutex m_mutex;
    QVariantMap m_metadata;
    QHash<QString, std::function<ManagedObject *()>> m_factories;
    std::shared_ptr<StoreFileLock> m_lock;
    std::shared_ptr<DamageSink> m_damageSink;
    std::atomic<bool> m_damageReported{false};
    QString m_damage;  // guarded by m_mutex
    std::atomic<bool> m_stopCheck{false};
    std::atomic<int> m_writers{0};
    QMutex m_checkMutex;
    sqlite3 *m_checkHandle = nullptr;  // the worker's connection while it checks
    std::thread m_checker;
};

} // namespace tessivar
