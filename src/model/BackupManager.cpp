#include "model/BackupManager.h"

#include "base/Log.h"
#include "store/DatabaseCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BackupManager", text);
}

// The name up to its last ".", as a file name without its extension.
QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool sameFile(const QFileInfo &a, const QString &b)
{
    if (b.isEmpty())
        return false;
    const QFileInfo other(b);
    const QString ca = a.canonicalFilePath();
    return ca.isEmpty() ? a.absoluteFilePath() == other.absoluteFilePath()
                        : ca == other.canonicalFilePath();
}

// Removes a temporary copy and whatever SQLite left beside it.
void removeTemporary(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

BackupManager::BackupManager(QString applicationFolder, Clock clock, Recycler recycler)
    : m_applicationFolder(std::move(applicationFolder))
    , m_clock(std::move(clock))
    , m_recycler(std::move(recycler))
{
}

QString BackupManager::backupFolder() const
{
    return QDir(m_applicationFolder).filePath(QStringLiteral("Backups"));
}

QString BackupManager::backupFileName(const QString &databaseFileName, const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') + databaseFileName;
}

bool BackupManager::belongsToDatabase(const QString &backupFileName,
                                      const QString &databaseFileName)
{
    const QString stem = withoutExtension(backupFileName);
    const qsizetype hyphen = stem.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return false;
    return stem.mid(hyphen + 1) == withoutExtension(databaseFileName);
}

int BackupManager::wholeMonthsBetween(const QDateTime &a, const QDateTime &b)
{
    QDateTime from = a.toLocalTime();
    QDateTime to = b.toLocalTime();
    if (from > to)
        std::swap(from, to);
    int months = (to.date().year() - from.date().year()) * 12
                 + (to.date().month() - from.date().month());
    // addMonths keeps the wall-clock time and clamps the day to the month's end.
    while (months > 0 && from.addMonths(months) > to)
        --months;
    return months;
}

std::optional<QDateTime> BackupManager::lastBackupDate(const QString &databasePath) const
{
    const QString databaseName = QFileInfo(databasePath).fileName();
    std::optional<QDateTime> latest;
    const QDir dir(backupFolder());
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!belongsToDatabase(info.fileName(), databaseName))
            continue;
        const QDateTime modified = info.lastModified();
        if (!latest || modified > *latest)
            latest = modified;
    }
    return latest;
}

Result<QString> BackupManager::storeBackup(const QString &databasePath)
{
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder))
        return Error(tr("Could not create the backup folder \"%1\".").arg(folder));

    const QDateTime moment = now();
    const QString target = QDir(folder).filePath(
        backupFileName(QFileInfo(databasePath).fileName(), moment.toLocalTime().date()));
    const bool replacing = QFileInfo::exists(target);
    auto writeFailed = [&](const QString &reason) {
        const QString detail = QStringLiteral("\"%1\": %2").arg(target, reason);
        if (replacing)
            return Error(tr("Couldn't remove existing backup file created today, a new backup "
                            "failed.") + QLatin1Char('\n') + detail);
        return Error(tr("Could not write the backup %1").arg(detail));
    };

    // The copy is made under a hidden temporary name (listings skip it) and renamed over the
    // target only when complete: an earlier copy of today survives any failure, and no
    // half-written copy ever carries the name.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".%1.%2").arg(QFileInfo(target).fileName())
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    {
        // Made here first, so that a folder we may not write to gets the message of a copy
        // that could not be written.
        QFile reserved(temporary);
        if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return writeFailed(reserved.errorString());
    }
    // The database is copied through SQLite, not read as a file: background contexts may
    // commit while the copy runs, and a plain read would mix their states.
    if (Status copied = copyDatabase(databasePath, temporary, target); !copied.ok()) {
        removeTemporary(temporary);
        return copied.error();
    }
    {
        QFile copy(temporary);
        if (!copy.open(QIODevice::ReadOnly)
            || !copy.setFileTime(moment, QFileDevice::FileModificationTime))
            qCWarning(lcModel) << "Could not set the modification time of backup" << target;
    }
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeTemporary(temporary);
        return writeFailed(reason);
    }
    return target;
}

BackupCheck BackupManager::evaluateBackupNeed(const QString &databasePath,
                                              std::optional<int> backupInterval,
                                              int backupDeleteInterval)
{
    BackupCheck check;
    if (databasePath.isEmpty())
        return check;

    auto store = [&] {
        Result<QString> made = storeBackup(databasePath);
        if (made.ok())
            check.backupPath = *made;
        else
            check.backupError = made.error();
    };

    if (backupInterval) {
        const std::optional<QDateTime> last = lastBackupDate(databasePath);
        if (!last) {
            // A first copy is all this opening does; there is nothing of this database to
            // prune yet.
            store();
            return check;
        }
        const qint64 ageMs = std::llabs(last->msecsTo(now()));
        if (ageMs > qint64(*backupInterval) * 86400 * 1000)
            store();
    }

    Result<QStringList> pruned = pruneBackups(backupDeleteInterval, databasePath);
    if (pruned.ok())
        check.trashedPaths = *pruned;
    else
        check.pruneError = pruned.error();
    return check;
}

Result<QStringList> BackupManager::pruneBackups(int backupDeleteInterval, const QString &keep)
{
    const QDateTime moment = now();
    // A negative setting would otherwise take the copy just made.
    const int limit = std::max(0, backupDeleteInterval);
    QStringList old;
    const QDir dir(backupFolder());
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        // A database opened straight from the backup folder is never taken from under itself.
        if (sameFile(info, keep))
            continue;
        if (wholeMonthsBetween(info.lastModified(), moment) > limit)
            old.append(info.absoluteFilePath());
    }
    if (old.isEmpty())
        return old;

    const Status recycled = m_recycler ? m_recycler(old) : moveToTrash(old);
    if (!recycled.ok())
        return Error(tr("Failed to delete backup files. This is not critical.")
                         + QLatin1Char('\n') + recycled.errorMessage(),
                     PruneFailedCode);
    return old;
}

Status BackupManager::moveToTrash(const QStringList &paths)
{
    return moveToTrash(paths, [](const QString &path) { return QFile::moveToTrash(path); });
}

Status BackupManager::moveToTrash(const QStringList &paths,
                                  const std::function<bool(const QString &)> &trash)
{
    // A backup is the user's way back: one the trash will not take is kept, never deleted.
    QStringList kept;
    for (const QString &path : paths) {
        if (trash(path) || !QFileInfo::exists(path))
            continue;
        kept.append(QStringLiteral("\"%1\"").arg(path));
    }
    if (kept.isEmpty())
        return {};
    return Error(tr("The trash did not take %1; the files stay in the backup folder.")
                     .arg(kept.join(QStringLiteral(", "))));
}

QString BackupManager::notificationTitle()
{
    return tr("Backup created");
}

QString BackupManager::notificationText()
{
    return tr("a backup of the current database was created in the backup folder");
}

QDateTime BackupManager::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

} // namespace tessivar
