#pragma once

#include "base/Result.h"
#include "store/ChangeSet.h"
#include "store/EntityLayout.h"
#include "store/Schema.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace tessivar {

class ManagedObject;
class ObjectContext;
class SqlDatabase;

// One store file (SQLite, rollback journal): opens, creates and migrates it, keeps its
// metadata dictionary, UUID and schema, makes record objects per entity, and announces
// every context's committed changes. Shared (shared_ptr) by the document's contexts; may
// be called from any thread once opened.
class Store : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("store/ObjectContext.h")
public:
    enum class OpenMode { CreateOrOpen, OpenExisting };

    // Opens (or creates) the store at `path`. Older schema versions gain the missing
    // tables and columns; a newer version, a file that is not a store, a damaged file, or
    // (OpenExisting) a missing file fail with a message naming the file, which is then left
    // untouched.
    static Result<std::shared_ptr<Store>> open(const QString &path, const Schema &schema,
                                               OpenMode mode = OpenMode::CreateOrOpen);
    ~Store() override;

    // What checkFile() found wrong: the code of its error.
    enum class FileProblem {
        Missing = 100,  // no file at the path
        Unreadable,     // the file cannot be opened for reading
        NotAStore,      // not a file, not an SQLite database, or without store metadata
        Damaged,        // truncated or failing SQLite's checks
        Newer,          // written with a later version of `schema`
    };
    static FileProblem fileProblem(const Error &error) { return FileProblem(error.code); }

    // Reads `path` without writing a byte (no journal, no migration): the SQLite header
    // against the file size, SQLite's quick check for files up to 32 MiB, the store metadata
    // and its version against `schema`. The error names the file and the problem and has a
    // FileProblem as its code. open() runs the same check on an existing file. Blocks on the
    // file; any thread.
    static Status checkFile(const QString &path, const Schema &schema);

    QString path() const { return m_path; }
    QString uuid() const { return m_uuid; }
    const Schema &schema() const { return m_schema; }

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

private:
    friend class ObjectContext;
    Store(QString path, Schema schema);
    void announceSave(const ChangeSet &changes, ObjectContext *source);
    // The slot layout of one of schema()'s entities (never null for those).
    const EntityLayout *layout(const EntityDescription &entity) const;

    QString m_path;
    Schema m_schema;
    std::vector<EntityLayout> m_layouts;  // parallel to m_schema.entities
    QString m_uuid;
    mutable QMutex m_mutex;
    QVariantMap m_metadata;
    QHash<QString, std::function<ManagedObject *()>> m_factories;
};

} // namespace tessivar
