#include "store/DatabaseCopy.h"

#include "store/SqlDatabase.h"

#include <QCoreApplication>

#include <sqlite3.h>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DatabaseCopy", text);
}

// A source this busy for this long is not going to let go.
constexpr int maxBusyRetries = 50;
constexpr int busyRetryMs = 100;

} // namespace

Status copyDatabase(const QString &sourcePath, const QString &targetPath,
                    const QString &targetName)
{
    const QString shownTarget = targetName.isEmpty() ? targetPath : targetName;
    auto source = SqlDatabase::open(sourcePath, SqlDatabase::Mode::ReadOnly);
    if (!source)
        return Error(tr("Could not read \"%1\" for its backup: %2")
                         .arg(sourcePath, source.errorMessage()));
    auto target = SqlDatabase::open(targetPath, SqlDatabase::Mode::Create);
    if (!target)
        return Error(tr("Could not write the backup \"%1\": %2")
                         .arg(shownTarget, QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN))));
    // The target is a temporary name until complete, so a journal protects nothing; the
    // commit still syncs the file before anyone renames it.
    sqlite3 *to = (*target)->handle();
    if (sqlite3_exec(to, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Error(tr("Could not write the backup \"%1\": %2")
                         .arg(shownTarget, QString::fromUtf8(sqlite3_errmsg(to))));
    sqlite3 *from = (*source)->handle();
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return Error(tr("Could not write the backup \"%1\": %2")
                         .arg(shownTarget, QString::fromUtf8(sqlite3_errmsg(to))));
    // All pages in one step: one read transaction, so the copy is one committed state.
    int rc = SQLITE_OK;
    for (int attempt = 0;; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt == maxBusyRetries)
            break;
        sqlite3_sleep(busyRetryMs);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished == SQLITE_OK)
        return {};
    const int code = rc == SQLITE_DONE ? finished : rc;
    if (code == SQLITE_READONLY_ROLLBACK)
        return Error(tr("Could not back up \"%1\": a save was interrupted and is undone when "
                        "the database is next opened; the backup follows at a later opening.")
                         .arg(sourcePath));
    return Error(tr("Could not back up \"%1\" to \"%2\": %3")
                     .arg(sourcePath, shownTarget, QString::fromUtf8(sqlite3_errstr(code))));
}

} // namespace tessivar
