#pragma once

#include "base/Result.h"
#include "store/Schema.h"

#include <QStringList>
#include <QVariantMap>

namespace tessivar {

class SqlDatabase;

// What the store learns from a file before it may write to it, and the repairs it makes
// on the user's behalf: rolling back the journal of an interrupted save, setting aside a
// "-journal" file that belongs to no save of the file, rebuilding indexes. Internal to the
// store; errors carry a Store::FileProblem code. Any thread; blocks on the file.
namespace StoreFileCheck {

// Store files up to this size are checked in full before they open; larger ones are
// checked on a worker once open.
inline constexpr qint64 FullCheckLimit = 32 * 1024 * 1024;

enum class Journal {
    None,       // no journal, or one SQLite would not play back
    Hot,        // left by an interrupted save: must be rolled back before the file is read
    Unrelated,  // a "-journal" file that is no rollback journal of this file
};
Journal journalState(const QString &path);

// Brings the file back to its last committed state when an interrupted save left a journal
// (SQLite plays it back on a read-write connection) and renames an unrelated "-journal"
// file aside so that SQLite neither plays nor deletes it. Writes nothing otherwise; a file
// that is not an SQLite database is left alone. Fails, saying so, where the file cannot be
// changed (read-only media).
Status recover(const QString &path);

struct FileInfo {
    qint64 version = 0;
    QString uuid;
    QVariantMap metadata;
};

// Everything open() and checkFile() learn without writing a byte: the file is there, an
// SQLite database as long as its header says, passes SQLite's integrity check (up to
// FullCheckLimit), has store metadata, a version `schema` reads and, at the current
// version, every table, column and index of `schema`.
Result<FileInfo> inspect(const QString &path, const Schema &schema);

// SQLite's integrity check of one table with its indexes, or of the whole file (which also
// finds pages that belong nowhere) when `table` is empty. The error names the file
// (IndexesDamaged when only indexes disagree with their tables). A check interrupted by
// sqlite3_interrupt or a progress handler answers success with `interrupted` set.
Status integrity(SqlDatabase &db, const QString &path, const QString &table = {},
                 bool *interrupted = nullptr);
// The file's tables, in file order; errors keep SQLite's code.
Result<QStringList> tables(SqlDatabase &db);

// "The store file … is damaged …" with what the user can do about it; `detail` is SQLite's
// account (may be empty).
QString damagedMessage(const QString &path, const QString &detail, bool onlyIndexes = false);

// The metadata dictionary as kept in the file.
QByteArray archiveMetadata(const QVariantMap &map);
QVariantMap unarchiveMetadata(const QByteArray &data);

} // namespace StoreFileCheck
} // namespace tessivar
