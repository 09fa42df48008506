#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace tessivar {

class SqlDatabase;

// A previous-version store opened for reading: the user's file (with its "-wal" and "-shm"
// companions) is copied into a temporary folder and only the copy is ever opened, so the
// user's file is not touched, whatever the store's journal mode. Opening checks the copy
// against Tessivar2Layout: every entity named in Z_PRIMARYKEY, its table and every column
// present. Owned by the import window; the copy goes with it. Opening blocks (file copy,
// SQLite's quick check); any thread. connect() may be called from any thread.
class Tessivar2Store {
public:
    // Error codes of open().
    enum Problem { Missing = 1, Unreadable, Empty, NotSqlite, Damaged, NotOldStore, Locked };

    static Result<std::unique_ptr<Tessivar2Store>> open(const QString &path);
    ~Tessivar2Store();

    // The user's file and its name, for messages and the window title.
    const QString &sourcePath() const { return m_sourcePath; }
    QString sourceFileName() const;
    // The copy, for attaching it to another connection (which may read it, never write it).
    const QString &copyPath() const { return m_copyPath; }
    // A new connection to the copy, for one thread. Read-write, since the copy is ours:
    // readers may add temporary tables and indexes to it.
    Result<std::unique_ptr<SqlDatabase>> connect() const;

    // The table holding an entity's rows and the condition that keeps only its rows
    // ("Z_ENT IN (…)"), with `alias` prefixed to the column when given.
    QString table(const QString &entity) const;
    QString rowsOf(const QString &entity, const QString &alias = QString()) const;

    // One old session as the list shows it.
    struct SessionRow {
        qint64 pk = 0;
        QDateTime starttime;  // UTC
        QString filecode;
        QString locationName;
        QString city;
        bool hasLocation = false;
        qint64 recordings = 0;
    };
    // Every old session, oldest start first.
    Result<QList<SessionRow>> sessions() const;

private:
    struct EntityTable {
        QString table;
        QList<qint64> ents;  // the entity and its sub-entities
    };
    Tessivar2Store() = default;
    Status checkLayout(SqlDatabase &db);

    QString m_sourcePath;
    QString m_copyPath;
    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, EntityTable> m_tables;
};

} // namespace tessivar
