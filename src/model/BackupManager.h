#pragma once

#include "base/Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessivar {

// What one automatic backup check did. The two errors are independent: a failed copy does
// not stop the pruning of old copies, and a failed pruning is not critical.
struct BackupCheck {
    QString backupPath;              // the copy made on this run; empty when none was made
    QStringList trashedPaths;        // old copies handed to the trash on this run
    std::optional<Error> backupError;
    std::optional<Error> pruneError; // code BackupManager::PruneFailedCode
};

// Dated copies of database files in "<application folder>/Backups", one per database and
// day, named "yyyyMMdd-<database file name>", and the pruning of old copies of every
// database. Owned by whoever opens documents; the settings, the application folder and the
// clock are handed in. Blocks while copying; any thread, but one check at a time per folder.
class BackupManager {
public:
    using Clock = std::function<QDateTime()>;
    // Moves the files to the trash in one go; the error names the files that stayed.
    using Recycler = std::function<Status(const QStringList &paths)>;

    static constexpr int PruneFailedCode = 100;

    // An empty clock means the system clock; an empty recycler means moveToTrash().
    explicit BackupManager(QString applicationFolder, Clock clock = {}, Recycler recycler = {});

    QString backupFolder() const;

    // "yyyyMMdd-<name>" for the given local date.
    static QString backupFileName(const QString &databaseFileName, const QDate &date);
    // True when the backup's name without extension, less everything up to and including
    // its first "-", equals the database's name without extension. No "-": never.
    static bool belongsToDatabase(const QString &backupFileName,
                                  const QString &databaseFileName);
    // Whole calendar months between two moments in local time, as an absolute value.
    static int wholeMonthsBetween(const QDateTime &a, const QDateTime &b);

    // Latest modification time among the backups of this database; none when there is no
    // backup or the folder cannot be listed.
    std::optional<QDateTime> lastBackupDate(const QString &databasePath) const;

    // Makes today's copy, replacing an earlier one of the same day only once the new copy is
    // complete. The copy is one committed state of the database, even while other
    // connections write to it. Its modification time is now, so that its age is the
    // backup's age, not the database's. The database is only read. Returns the copy's path.
    Result<QString> storeBackup(const QString &databasePath);

    // The check run when a database is opened. backupInterval is in days, absent when the
    // preference is unset (no copy then); backupDeleteInterval is in months. An empty path
    // (a document never saved) does nothing.
    BackupCheck evaluateBackupNeed(const QString &databasePath,
                                   std::optional<int> backupInterval,
                                   int backupDeleteInterval);

    // Hands every file of the backup folder (any database) older than the given number of
    // whole months to the recycler, except `keep`. Returns the paths handed over.
    Result<QStringList> pruneBackups(int backupDeleteInterval, const QString &keep = {});

    // Moves each file to the desktop trash. A file no trash takes stays where it is (a backup
    // is never deleted outright); the error names those files.
    static Status moveToTrash(const QStringList &paths);
    // The same with another trash (true when it took the file), for tests.
    static Status moveToTrash(const QStringList &paths,
                              const std::function<bool(const QString &)> &trash);

    // Texts of the user notification that follows a successful copy.
    static QString notificationTitle();
    static QString notificationText();

private:
    QDateTime now() const;

    QString m_applicationFolder;
    Clock m_clock;
    Recycler m_recycler;
};

} // namespace tessivar
