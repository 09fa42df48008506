#include "store/Store.h"

#include "base/Log.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/StoreLayout.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

#include <sqlite3.h>

namespace tessivar {

namespace {

// Interior checks read every page; they are affordable for ordinary documents only.
constexpr qint64 FullCheckLimit = 32 * 1024 * 1024;

QByteArray archiveMetadata(const QVariantMap &map)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << map;
    return data;
}

QVariantMap unarchiveMetadata(const QByteArray &data)
{
    QVariantMap map;
    if (data.isEmpty())
        return map;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    in >> map;
    return in.status() == QDataStream::Ok ? map : QVariantMap();
}

Error fileError(Store::FileProblem problem, const QString &message)
{
    return Error(message, int(problem));
}

// Checks the file's header against its size without SQLite: a foreign file or a truncated
// one is refused before any connection could write to it.
Status probeHeader(const QString &path)
{
    using Problem = Store::FileProblem;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(Problem::Unreadable,
                         QCoreApplication::translate("tessivar::Store",
                             "Could not open the store file “%1”: %2")
                             .arg(path, file.errorString()));
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return fileError(Problem::NotAStore,
                         QCoreApplication::translate("tessivar::Store",
                             "“%1” is not a Tessivar store: it is not an SQLite "
                                        "database.").arg(path));
    const auto byte = [&header](int i) { return quint32(quint8(header.at(i))); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0
        || qint64(pages) * pageSize > size)
        return fileError(Problem::Damaged,
                         QCoreApplication::translate("tessivar::Store",
                             "The store file “%1” is damaged: it is shorter than "
                                        "its header says (truncated).").arg(path));
    return {};
}

struct FileInfo {
    int version = 0;
    QString uuid;
    QVariantMap metadata;
};

Result<FileInfo> readInfo(SqlDatabase &db, const QString &path, bool fullCheck)
{
    using Problem = Store::FileProblem;
    const auto damaged = [&path](const QString &detail) {
        return fileError(Problem::Damaged,
                         detail.isEmpty()
                             ? QCoreApplication::translate("tessivar::Store",
                                   "The store file “%1” is damaged and cannot be "
                                              "opened.").arg(path)
                             : QCoreApplication::translate("tessivar::Store",
                                   "The store file “%1” is damaged and cannot be "
                                              "opened: %2").arg(path, detail));
    };
    const auto notAStore = [&path](const char *reason) {
        const QString why = QCoreApplication::translate("tessivar::Store", reason);
        return fileError(Problem::NotAStore,
                         QCoreApplication::translate("tessivar::Store",
                                                     "“%1” is not a Tessivar store: %2")
                             .arg(path, why));
    };
    if (fullCheck) {
        auto check = db.prepare(QStringLiteral("PRAGMA quick_check"));
        Status status;
        if (!check || !check->step(&status) || check->columnText(0) != QLatin1String("ok"))
            return damaged({});
    }
    auto stmt = db.prepare(QStringLiteral("SELECT Z_VERSION, Z_UUID, Z_PLIST FROM %1 LIMIT 1")
                               .arg(QLatin1String(StoreLayout::MetadataTable)));
    if (!stmt) {
        if (stmt.error().code == SQLITE_ERROR)
            return notAStore(QT_TRANSLATE_NOOP("tessivar::Store", "it has no store metadata."));
        return damaged(stmt.errorMessage());
    }
    Status status;
    if (!stmt->step(&status)) {
        if (!status)
            return damaged(status.errorMessage());
        return notAStore(QT_TRANSLATE_NOOP("tessivar::Store", "its metadata is empty."));
    }
    FileInfo info;
    info.version = int(stmt->columnInt(0));
    info.uuid = stmt->columnText(1);
    info.metadata = unarchiveMetadata(stmt->columnBlob(2));
    if (info.uuid.isEmpty() || info.version <= 0)
        return notAStore(QT_TRANSLATE_NOOP("tessivar::Store", "its metadata is invalid."));
    return info;
}

// Everything open() learns from an existing file before it may write to it.
Result<FileInfo> inspectFile(const QString &path, const Schema &schema)
{
    using Problem = Store::FileProblem;
    const QFileInfo file(path);
    if (!file.exists())
        return fileError(Problem::Missing,
                         QCoreApplication::translate("tessivar::Store",
                             "The store file “%1” does not exist.").arg(path));
    if (!file.isFile())
        return fileError(Problem::NotAStore,
                         QCoreApplication::translate("tessivar::Store",
                             "“%1” is not a Tessivar store: it is not a file.")
                             .arg(path));
    if (Status s = probeHeader(path); !s)
        return s.error();
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    if (!db)
        return fileError(Problem::Damaged, db.errorMessage());
    auto info = readInfo(**db, path, file.size() <= FullCheckLimit);
    if (info && info->version > schema.version)
        return fileError(Problem::Newer,
                         QCoreApplication::translate("tessivar::Store",
                             "The store file “%1” was written by a newer version "
                                        "of Tessivar (store version %2, this version reads up "
                                        "to %3).").arg(path).arg(info->version)
                             .arg(schema.version));
    return info;
}

} // namespace

Store::Store(QString path, Schema schema) : m_path(std::move(path)), m_schema(std::move(schema))
{
    // Layouts point into m_schema, which is never changed after this.
    const QList<EntityDescription> &entities = std::as_const(m_schema).entities;
    m_layouts.reserve(entities.size());
    for (const EntityDescription &entity : entities)
        m_layouts.emplace_back(entity);
    qRegisterMetaType<ChangeSet>();
    qRegisterMetaType<ObjectId>();
}

Store::~Store() = default;

Status Store::checkFile(const QString &path, const Schema &schema)
{
    auto info = inspectFile(QFileInfo(path).absoluteFilePath(), schema);
    return info ? Status() : Status(info.error());
}

Result<std::shared_ptr<Store>> Store::open(const QString &path, const Schema &schema,
                                           OpenMode mode)
{
    std::shared_ptr<Store> store(new Store(QFileInfo(path).absoluteFilePath(), schema));
    const QString &file = store->m_path;
    const bool exists = QFileInfo::exists(file);
    if (!exists && mode == OpenMode::OpenExisting)
        return Error(QCoreApplication::translate("tessivar::Store",
                         "The store file “%1” does not exist.").arg(file));

    if (!exists) {
        auto db = SqlDatabase::open(file, SqlDatabase::Mode::Create);
        if (!db)
            return db.error();
        Status s = (*db)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        SqlTransaction tx(**db);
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
                ins->bindAll({schema.version, store->m_uuid, archiveMetadata({})});
                s = ins->run();
            }
        }
        if (s)
            s = tx.commit();
        if (!s) {
            db->reset();
            QFile::remove(file);
            return Error(QCoreApplication::translate("tessivar::Store",
                             "Could not create the store file “%1”: %2")
                             .arg(file, s.errorMessage()));
        }
        return store;
    }

    auto info = inspectFile(file, schema);
    if (!info)
        return info.error();
    store->m_uuid = info->uuid;
    store->m_metadata = info->metadata;
    const int fileVersion = info->version;

    // An up-to-date file is not written at all (it may be read-only).
    auto db = SqlDatabase::open(file, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return db.error();
    auto missing = StoreLayout::missingStatements(**db, schema);
    if (!missing)
        return Error(QCoreApplication::translate("tessivar::Store",
                         "The store file “%1” is damaged: %2")
                         .arg(file, missing.errorMessage()));
    if (missing->isEmpty() && fileVersion == schema.version)
        return store;
    Status s = (*db)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    SqlTransaction tx(**db);
    if (s)
        s = tx.begin();
    if (s)
        s = StoreLayout::ensure(**db, schema);
    // Indexes added to a current schema leave the version (and everything else) alone.
    if (s && fileVersion != schema.version)
        s = (*db)->exec(QStringLiteral("UPDATE %1 SET Z_VERSION = %2")
                            .arg(QLatin1String(StoreLayout::MetadataTable))
                            .arg(schema.version));
    if (s)
        s = tx.commit();
    if (s)
        qCInfo(lcStore) << "Migrated" << file << "from store version" << fileVersion << "to"
                        << schema.version << "with" << missing->size() << "statements";
    if (!s && fileVersion == schema.version && StoreLayout::onlyIndexes(*missing)) {
        // Indexes only make sorting and searching faster: a file that cannot take them
        // (read-only, say) still opens, slower.
        qCWarning(lcStore) << "Could not add indexes to" << file << ":" << s.errorMessage();
        return store;
    }
    if (!s)
        return Error(QCoreApplication::translate("tessivar::Store",
                         "Could not update the store file “%1”: %2")
                         .arg(file, s.errorMessage()));
    return store;
}

QVariantMap Store::metadata() const
{
    QMutexLocker lock(&m_mutex);
    return m_metadata;
}

Status Store::setMetadata(const QVariantMap &metadata)
{
    auto db = openConnection();
    if (!db)
        return db.error();
    auto stmt = (*db)->prepare(QStringLiteral("UPDATE %1 SET Z_PLIST = ?")
                                   .arg(QLatin1String(StoreLayout::MetadataTable)));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, archiveMetadata(metadata));
    if (Status s = stmt->run(); !s)
        return Error(QCoreApplication::translate("tessivar::Store",
                         "Could not write the metadata of “%1”: %2")
                         .arg(m_path, s.errorMessage()));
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
    return factory ? factory() : new ManagedObject;
}

Result<std::unique_ptr<SqlDatabase>> Store::openConnection() const
{
    return SqlDatabase::open(m_path, SqlDatabase::Mode::ReadWrite);
}

const EntityLayout *Store::layout(const EntityDescription &entity) const
{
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
    Q_EMIT contextDidSave(changes, source);
}

} // namespace tessivar
