/*
 * Store ties a store file's path, schema, per-entity layouts and process lock together. open()
 * either creates a new file, with its tables and metadata row in one transaction, or locks,
 * recovers and inspects an existing one and migrates it when its version differs. Connections from
 * openConnection() send damage reports and write begin/end through a shared DamageSink, which can
 * outlive the Store and drops calls once the destructor clears it. For large files a thread checks
 * integrity table by table and gives way to writers through m_writers, a progress handler and
 * sqlite3_interrupt under m_checkMutex. copyTo() builds a copy with SQLite's backup API beside the
 * target and renames it into place.
 */
#include "store/Store.h"

#include "base/Log.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/StoreFileCheck.h"
#include "store/StoreFileLock.h"
#include "store/StoreLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sqlite3.h>

namespace tessivar {

namespace {

// The lock that keeps other processes out, with the store's own error code.
Result<std::shared_ptr<StoreFileLock>> lockFile(const QString &path)
{
    auto lock = StoreFileLock::acquire(path);
    // A file in use keeps its own problem code; every other lock failure counts as unreadable.
    if (!lock && lock.error().code == StoreFileLock::InUseCode)
        return Error(lock.errorMessage(), int(Store::FileProblem::InUse));
    if (!lock)
        return Error(lock.errorMessage(), int(Store::FileProblem::Unreadable));
    return lock;
}

} // namespace

// Lets connections report damage and writes to their store for as long as it exists.
struct Store::DamageSink {
    // Serialises reports against the destructor's clearing of `store`, so no call reaches a Store
    // being destroyed.
    QMutex mutex;
    // Cleared by ~Store; connections that outlive the Store hold the sink through their handlers.
    Store *store = nullptr;

    void report(const Error &error)
    {
        QMutexLocker lock(&mutex);
        if (store)
            store->reportDamage(error);
    }
    void writing(bool starting)
    {
        QMutexLocker lock(&mutex);
        if (store)
            store->writing(starting);
    }
};

Store::Store(QString path, Schema schema) : m_path(std::move(path)), m_schema(std::move(schema))
{
    // Layouts point into m_schema, which is never changed after this.
    const QList<EntityDescription> &entities = std::as_const(m_schema).entities;
    m_layouts.reserve(entities.size());
    for (const EntityDescription &entity : entities)
        m_layouts.emplace_back(entity);
    // Registered so ChangeSet and ObjectId can travel through queued signal connections.
    qRegisterMetaType<ChangeSet>();
    qRegisterMetaType<ObjectId>();
    m_damageSink = std::make_shared<DamageSink>();
    m_damageSink->store = this;
}

Store::~Store()
{
    // Set before the interrupt so both the checker's loops and its progress handler see it once
    // the interrupted step returns.
    m_stopCheck = true;
    {
        QMutexLocker lock(&m_checkMutex);
        // Under m_checkMutex, so the handle cannot be cleared while it is being interrupted.
        if (m_checkHandle)
            sqlite3_interrupt(m_checkHandle);
    }
    // Joined before the sink is cleared; the checker's handler calls reportDamage on `this`
    // directly.
    if (m_checker.joinable())
        m_checker.join();
    QMutexLocker lock(&m_damageSink->mutex);
    // From here on, reports and write notices from surviving connections do nothing.
    m_damageSink->store = nullptr;
}

Status Store::checkFile(const QString &path, const Schema &schema)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // Only an existing file is locked before inspecting; a missing path goes straight to
    // inspect().
    if (QFileInfo(file).isFile()) {
        // Another process may be writing it; nothing it shows now would be final.
        auto lock = lockFile(file);
        if (!lock)
            return lock.error();
        auto info = StoreFileCheck::inspect(file, schema);
        return info ? Status() : Status(info.error());
    }
    auto info = StoreFileCheck::inspect(file, schema);
    return info ? Status() : Status(info.error());
}

Status Store::recoverFile(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    auto lock = lockFile(file);
    if (!lock)
        return lock.error();
    return StoreFileCheck::recover(file);
}

Status Store::rebuildIndexes(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    auto lock = lockFile(file);
    if (!lock)
        return lock.error();
    // Recovery runs before the file is opened for REINDEX.
    if (Status s = StoreFileCheck::recover(file); !s)
        return s;
    auto db = SqlDatabase::open(file, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return db.error();
    // REINDEX rebuilds every index from the table rows; failing to do so counts as damage.
    if (Status s = (*db)->exec(QStringLiteral("REINDEX")); !s)
        return Error(tr("Could not rebuild the indexes of “%1”: %2")
                         .arg(file, s.errorMessage()),
                     int(FileProblem::Damaged));
    qCInfo(lcStore) << "Rebuilt the indexes of" << file;
    // The final integrity check decides what the caller is told.
    return StoreFileCheck::integrity(**db, file);
}

Result<std::shared_ptr<Store>> Store::open(const QString &path, const Schema &schema,
                                           OpenMode mode)
{
    std::shared_ptr<Store> store(new Store(QFileInfo(path).absoluteFilePath(), schema));
    const QString &file = store->m_path;
    const bool exists = QFileInfo::exists(file);
    if (!exists && mode == OpenMode::OpenExisting)
        return Error(tr("The store file “%1” does not exist.").arg(file),
                     int(FileProblem::Missing));

    if (!exists) {
        // The lock is taken once the new file has been created; if it cannot be had, the new file
        // is deleted again.
        auto db = SqlDatabase::open(file, SqlDatabase::Mode::Create);
        if (!db)
            return db.error();
        auto lock = lockFile(file);
        if (!lock) {
            // Closes the connection before the file is removed.
            db->reset();
            QFile::remove(file);
            return lock.error();
        }
        store->m_lock = std::move(lock.value());
        Status s = (*db)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        SqlTransaction tx(**db);
        // Each step runs only if all before it succeeded, so `s` keeps the first error.
        if (s)
            s = tx.begin();
        if (s)
            s = StoreLayout::ensure(**db, schema);
        store->m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (s) {
            auto ins = (*db)->prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)")
                                          .arg(QLatin1String(StoreLayout::MetadataTable)));
            s = ins ? Status() : Status(ins.error());
            if (s) {
                // The metadata row's three columns: schema version, the new UUID and the archived
                // empty metadata.
                ins->bindAll({schema.version, store->m_uuid,
                          StoreFileCheck::archiveMetadata({})});
                s = ins->run();
            }
        }
        if (s)
            s = tx.commit();
        if (!s) {
            // On any failure the connection is closed and the half-built file removed, so a later
            // open creates it anew.
            db->reset();
            QFile::remove(file);
            return Error(QCoreApplication::translate("tessivar::Store",
                             "Could not create the store file “%1”: %2")
                             .arg(file, s.errorMessage()));
        }
        return store;
    }

    auto lock = lockFile(file);
    if (!lock)
        return lock.error();
    store->m_lock = std::move(lock.value());
    // Recovery comes before inspection, so inspect() sees the file as recovered.
    if (Status s = StoreFileCheck::recover(file); !s)
        return s.error();
    auto info = StoreFileCheck::inspect(file, schema);
    if (!info)
        return info.error();
    store->m_uuid = info->uuid;
    store->m_metadata = info->metadata;
    const qint64 fileVersion = info->version;
    // Files above the limit get their full check on a background thread after opening.
    const bool checkLater = QFileInfo(file).size() > StoreFileCheck::FullCheckLimit;

    // An up-to-date file is not written at all (it may be read-only).
    if (fileVersion == schema.version) {
        if (checkLater)
            store->startBackgroundCheck();
        return store;
    }
    auto db = SqlDatabase::open(file, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return db.error();
    auto missing = StoreLayout::missingStatements(**db, schema);
    // Failing to read the current layout is reported as damage to the file.
    if (!missing)
        return Error(StoreFileCheck::damagedMessage(file, missing.errorMessage()),
                     int(FileProblem::Damaged));
    Status s = (*db)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    SqlTransaction tx(**db);
    if (s)
        s = tx.begin();
    if (s)
        s = StoreLayout::ensure(**db, schema);
    // The version is updated in the same transaction as the layout, so a failed migration leaves
    // the old version and is tried again on the next open.
    if (s)
        s = (*db)->exec(QStringLiteral("UPDATE %1 SET Z_VERSION = %2")
                            .arg(QLatin1String(StoreLayout::MetadataTable))
                            .arg(schema.version));
    if (s)
        s = tx.commit();
    if (!s)
        return Error(tr("Could not update the store file “%1”: %2")
                         .arg(file, s.errorMessage()));
    qCInfo(lcStore) << "Migrated" << file << "from store version" << fileVersion << "to"
                    << schema.version << "with" << missing->size() << "statements";
    // The migration connection is closed before the check thread opens its own.
    db->reset();
    if (checkLater)
        store->startBackgroundCheck();
    return store;
}

QString Store::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

Status Store::setPath(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // Other processes are kept out of the new file as they were out of the old one.
    auto held = lockFile(file);
    if (!held)
        return held.error();
    QMutexLocker lock(&m_mutex);
    m_path = file;
    m_lock = std::move(held.value());
    return {};
}

Result<std::shared_ptr<StoreFileLock>> Store::lockForReplacing(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::shared_ptr<StoreFileLock>();
    auto held = lockFile(path);
    // Only a file in use stops the caller; any other lock failure gives an empty pointer and the
    // caller goes ahead.
    if (!held && fileProblem(held.error()) == FileProblem::InUse)
        return held.error();
    return held ? std::move(held.value()) : std::shared_ptr<StoreFileLock>();
}

Status Store::copyTo(const QString &path) const
{
    const QString source = this->path();
    const QFileInfo target(path);
    const QString finalPath = target.absoluteFilePath();
    const auto failed = [&finalPath](const QString &why) {
        return Status(Error(QCoreApplication::translate("tessivar::Store",
                                "Could not write the copy “%1”: %2").arg(finalPath, why)));
    };
    if (finalPath == source)
        return failed(QCoreApplication::translate("tessivar::Store",
                          "it is the file being copied."));
    if (!target.absoluteDir().exists())
        return failed(QCoreApplication::translate("tessivar::Store",
                          "its folder does not exist."));
    // A database another process has open is not replaced under it.
    auto held = lockForReplacing(finalPath);
    if (!held)
        return failed(held.errorMessage());
    // Shared with a store of this process: a database open here is not replaced under its
    // own document either.
    if (*held && held->use_count() > 1)
        return failed(QCoreApplication::translate("tessivar::Store",
                          "that database is open; close it first."));
    // Held until the copy has taken the file's place.
    const std::shared_ptr<StoreFileLock> replaced = std::move(held.value());
    // A hidden file next to the target, such as ".notes.db.3f2a9c1b7e4d.copy", so the final rename
    // stays inside one folder.
    const QString building = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.copy")
            .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
    const auto removeBuilding = [&building] {
        QFile::remove(building);
        // Also removes any journal that SQLite left for the unfinished copy.
        QFile::remove(building + QStringLiteral("-journal"));
    };
    {
        // The scope closes both connections before the rename.
        auto from = SqlDatabase::open(source, SqlDatabase::Mode::ReadOnly);
        if (!from)
            return failed(from.errorMessage());
        auto to = SqlDatabase::open(building, SqlDatabase::Mode::Create);
        if (!to) {
            removeBuilding();
            return failed(to.errorMessage());
        }
        sqlite3_backup *backup =
            sqlite3_backup_init((*to)->handle(), "main", (*from)->handle(), "main");
        // Step size -1 copies every page in one call, which then returns SQLITE_DONE.
        int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode((*to)->handle());
        if (backup) {
            // finish is always called so the backup is freed; after DONE its code decides, so DONE
            // then OK counts as success.
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errstr(rc));
            // The target connection is closed before its file is deleted.
            to->reset();
            removeBuilding();
            return failed(why);
        }
    }
    // rename() replaces a file the user chose to overwrite in one step.
    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(finalPath).constData()) != 0) {
        // errno is read straight after rename() failed, before any other call can change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeBuilding();
        return failed(why);
    }
    return {};
}

QVariantMap Store::metadata() const
{
    QMutexLocker lock(&m_mutex);
    return m_metadata;
}

Status Store::setMetadata(const QVariantMap &metadata)
{
    // A connection of its own, with this store's damage and write handlers.
    auto db = openConnection();
    if (!db)
        return db.error();
    Status s;
    {
        // A transaction like every other write, so the check of a large file gives way.
        SqlTransaction tx(**db);
        s = tx.begin();
        auto stmt = (*db)->prepare(QStringLiteral("UPDATE %1 SET Z_PLIST = ?")
                                       .arg(QLatin1String(StoreLayout::MetadataTable)));
        if (s && !stmt)
            s = stmt.error();
        if (s) {
            stmt->bind(1, StoreFileCheck::archiveMetadata(metadata));
            s = stmt->run();
        }
        // Finalized before COMMIT, so no statement of this connection is still active when the
        // transaction ends.
        stmt = SqlStatement();
        if (s)
            s = tx.commit();
    }
    if (!s)
        return Error(QCoreApplication::translate("tessivar::Store",
                         "Could not write the metadata of “%1”: %2")
                         .arg(path(), s.errorMessage()));
    // The in-memory copy changes only after the file has been written.
    QMutexLocker lock(&m_mutex);
    m_metadata = metadata;
    return {};
}

void Store::registerClass(const QString &entityName, std::function<ManagedObject *()> factory)
{
    QMutexLocker lock(&m_mutex);
    m_factories.insert(entityName, std::move(factory));
}

ManagedObject *Store::createObject(const QString &entityName) const
{
    std::function<ManagedObject *()> factory;
    {
        QMutexLocker lock(&m_mutex);
        factory = m_factories.value(entityName);
    }
    // A name with no factory gives a plain ManagedObject.
    return factory ? factory() : new ManagedObject;
}

Result<std::unique_ptr<SqlDatabase>> Store::openConnection() const
{
    // Each call opens a new connection; the caller owns it and must use it on one thread at a
    // time.
    auto db = SqlDatabase::open(path(), SqlDatabase::Mode::ReadWrite);
    if (db) {
        (*db)->setDamageHandler([sink = m_damageSink](const Error &error) {
            sink->report(error);
        });
        (*db)->setWriteHook([sink = m_damageSink](bool starting) { sink->writing(starting); });
    }
    return db;
}

QString Store::damage() const
{
    QMutexLocker lock(&m_mutex);
    return m_damage;
}

void Store::reportDamage(const Error &error)
{
    // Only the first report is kept and emitted; later ones return here.
    if (m_damageReported.exchange(true))
        return;
    qCWarning(lcStore).noquote() << error.message;
    {
        QMutexLocker lock(&m_mutex);
        m_damage = error.message;
    }
    // Emitted on whichever thread found the damage.
    Q_EMIT damageFound(error.message);
}

void Store::startBackgroundCheck()
{
    m_checker = std::thread([this] { runBackgroundCheck(); });
}

void Store::runBackgroundCheck()
{
    const QString file = path();
    auto db = SqlDatabase::open(file, SqlDatabase::Mode::ReadOnly);
    if (!db) {
        qCWarning(lcStore).noquote() << "Could not check" << file << ":" << db.errorMessage();
        return;
    }
    (*db)->setDamageHandler([this](const Error &error) { reportDamage(error); });
    // A writer about to commit needs the check's read lock gone: between SQLite's steps the
    // progress handler gives way, inside one long step writing() interrupts it.
    sqlite3_progress_handler(
        (*db)->handle(), 100,
        [](void *store) -> int {
            auto *self = static_cast<Store *>(store);
            // Called about every 100 virtual machine steps; a nonzero return ends the running
            // statement with SQLITE_INTERRUPT.
            return self->m_stopCheck.load() || self->m_writers.load() > 0;
        },
        this);
    Result<QStringList> tables = QStringList();
    for (;;) {
        if (m_stopCheck)
            return;
        if (m_writers.load() > 0) {
            // Polls every 20 ms until no write transaction is open.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        tables = StoreFileCheck::tables(**db);
        // An interrupted read is tried again; success or any other error ends the loop.
        if (tables || (tables.error().code & 0xff) != SQLITE_INTERRUPT)
            break;
    }
    if (!tables) {
        // Damage has been reported by the connection itself; anything else is no finding.
        qCWarning(lcStore).noquote() << "Could not check" << file << ":"
                                     << tables.errorMessage();
        return;
    }
    for (const QString &table : std::as_const(*tables)) {
        for (;;) {
            if (m_stopCheck)
                return;
            if (m_writers.load() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            {
                QMutexLocker lock(&m_checkMutex);
                // Published so that writing() and the destructor can interrupt the check in the
                // middle of a long step.
                m_checkHandle = (*db)->handle();
            }
            bool interrupted = false;
            const Status s = StoreFileCheck::integrity(**db, file, table, &interrupted);
            {
                QMutexLocker lock(&m_checkMutex);
                m_checkHandle = nullptr;
            }
            // Only the two damage kinds are findings; any other failure ends the check with a
            // warning.
            if (!s && fileProblem(s.error()) != FileProblem::Damaged
                && fileProblem(s.error()) != FileProblem::IndexesDamaged) {
                qCWarning(lcStore).noquote() << "Could not check" << file << ":"
                                             << s.errorMessage();
                return;
            }
            // The first damaged table ends the check.
            if (!s)
                return reportDamage(s.error());
            // An interrupted table is checked again from its start once writers are gone.
            if (!interrupted)
                break;
        }
    }
    qCInfo(lcStore) << "Checked" << file << "after opening: no damage";
}

void Store::writing(bool starting)
{
    if (!starting) {
        --m_writers;
        return;
    }
    // Counted before the interrupt, so the interrupted check sees the writer and waits instead of
    // starting again at once.
    ++m_writers;
    QMutexLocker lock(&m_checkMutex);
    if (m_checkHandle)
        sqlite3_interrupt(m_checkHandle);
}

const EntityLayout *Store::layout(const EntityDescription &entity) const
{
    // Pointer identity first, for descriptions taken from m_schema itself.
    for (const EntityLayout &layout : m_layouts)
        if (&layout.entity() == &entity)
            return &layout;
    // A description copied out of the schema: match it by name.
    for (const EntityLayout &layout : m_layouts)
        if (layout.entity().name == entity.name)
            return &layout;
    return nullptr;
}

void Store::announceSave(const ChangeSet &changes, ObjectContext *source)
{
    // Forwards one context's save to every listener of this store.
    Q_EMIT contextDidSave(changes, source);
}

} // namespace tessivar
