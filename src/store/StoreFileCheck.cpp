/*
 * Judges a store file from its raw bytes and a read-only SQLite connection before the store may
 * write to it, and makes the two repairs that need no user data: rolling back a hot journal and
 * renaming an unrelated "-journal" file aside. journalState compares the journal's first 28 bytes
 * with the database's page size, and both recover and inspect decide by it. inspect checks in a
 * fixed order: existence, journal, header against size, a read-only open, an integrity check for
 * files within FullCheckLimit, then the metadata row, its version and the layout. Every error
 * carries a Store::FileProblem code through fileError, so Store::fileProblem can read it back.
 */
#include "store/StoreFileCheck.h"

#include "base/Log.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreLayout.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <sqlite3.h>

namespace tessivar::StoreFileCheck {

namespace {

using Problem = Store::FileProblem;

// Translates under the "tessivar::Store" context, so these messages share the Store's
// translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("tessivar::Store", text);
}

// Stores the problem's enum value as Error::code, which Store::fileProblem casts back to a
// FileProblem.
Error fileError(Problem problem, const QString &message)
{
    return Error(message, int(problem));
}

QString journalPath(const QString &path)
{
    return path + QStringLiteral("-journal");
}

// Reads four bytes at `at`, most significant first; the caller must make sure at + 3 is within
// `bytes`. For example, 00 00 10 00 gives 4096.
quint32 bigEndian32(const QByteArray &bytes, int at)
{
    const auto byte = [&bytes](int i) { return quint32(quint8(bytes.at(i))); };
    return (byte(at) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
}

// The page size an SQLite header declares; 0 for a file that is not SQLite.
quint32 headerPageSize(const QByteArray &header)
{
    // A header shorter than 100 bytes or lacking SQLite's magic string counts as "not SQLite", and
    // callers read 0 that way.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return 0;
    quint32 pageSize = (quint32(quint8(header.at(16))) << 8) | quint8(header.at(17));
    // The page size sits big-endian at offsets 16 and 17. Sixteen bits cannot hold 65536, so
    // SQLite writes 1 for it: 0x10 0x00 gives 4096, and 0x00 0x01 gives 65536.
    return pageSize == 1 ? 65536 : pageSize;
}

// Gives an empty array when the file cannot be opened, and then leaves *size unchanged. A file
// shorter than `bytes` yields fewer bytes.
QByteArray readStart(const QString &path, qint64 bytes, qint64 *size = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (size)
        *size = file.size();
    return file.read(bytes);
}

// Checks the file's header against its size without SQLite: a foreign file or a truncated
// one is refused before any connection could write to it.
Status probeHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(Problem::Unreadable,
                         tr("Could not open the store file “%1”: %2")
                             .arg(path, file.errorString()));
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    const quint32 pageSize = headerPageSize(header);
    if (pageSize == 0)
        return fileError(Problem::NotAStore,
                         tr("“%1” is not a Tessivar store: it is not an SQLite "
                            "database.").arg(path));
    // The header's page count is at offset 28.
    const quint32 pages = bigEndian32(header, 28);
    // The page size must be a power of two of at least 512, and the file must be whole pages
    // holding at least the counted ones. With 4096-byte pages and a count of 10, a file of 36864
    // bytes (9 pages) is Damaged. A longer file passes.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0
        || qint64(pages) * pageSize > size)
        return fileError(Problem::Damaged,
                         damagedMessage(path, tr("it is shorter than its header says "
                                                 "(truncated)")));
    return {};
}

} // namespace

QString damagedMessage(const QString &path, const QString &detail, bool onlyIndexes)
{
    // An empty detail leaves out the colon. onlyIndexes decides whether the remedy offered is
    // rebuilding the indexes or restoring a backup.
    QString text = detail.isEmpty()
        ? tr("The store file “%1” is damaged.").arg(path)
        : tr("The store file “%1” is damaged: %2.").arg(path, detail);
    if (onlyIndexes)
        return text + QLatin1Char(' ')
            + tr("Its records are intact but its indexes no longer match them: rebuilding "
                 "the indexes repairs it without losing anything.");
    return text + QLatin1Char(' ')
        + tr("Close it and restore its latest backup; if only its indexes are damaged, "
             "opening it again offers to rebuild them.");
}

Journal journalState(const QString &path)
{
    qint64 size = 0;
    const QByteArray journal = readStart(journalPath(path), 28, &size);
    // SQLite plays back neither an empty journal nor one whose header was zeroed.
    if (journal.isEmpty() || journal.at(0) == 0)
        return Journal::None;
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // A journal without the 8-byte magic, or shorter than its 28-byte header, is no rollback
    // journal of SQLite's, so it is Unrelated.
    if (journal.size() < 28 || !journal.startsWith(magic))
        return Journal::Unrelated;
    // A journal of another database (copied here, say) would write its pages into this
    // one; the page size is the one thing its header shares with the file's.
    const quint32 pageSize = headerPageSize(readStart(path, 100));
    // When the database itself is not SQLite (page size 0), the comparison is skipped and the
    // journal counts as Hot.
    if (pageSize != 0 && bigEndian32(journal, 24) != pageSize)
        return Journal::Unrelated;
    return Journal::Hot;
}

Status recover(const QString &path)
{
    const Journal state = journalState(path);
    // With no journal, or when the file is not an SQLite database, nothing is touched, not even
    // the journal beside it.
    if (state == Journal::None || headerPageSize(readStart(path, 100)) == 0)
        return {};
    const QString journal = journalPath(path);
    if (state == Journal::Unrelated) {
        // A UTC timestamp down to milliseconds keeps repeated moves from colliding with an earlier
        // set-aside file.
        const QString aside = journal + QStringLiteral(".unrelated-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (!QFile::rename(journal, aside))
            return fileError(Problem::Unreadable,
                             tr("The store file “%1” cannot be opened: the file “%2” next "
                                "to it is in the way and cannot be moved aside.")
                                 .arg(path, journal));
        qCWarning(lcStore) << "Moved" << journal << "aside to" << aside
                           << ": it is no journal of" << path;
        return {};
    }
    const auto cannotRecover = [&](const QString &why) {
        return fileError(Problem::Interrupted,
                         tr("The store file “%1” was closed in the middle of a save and must "
                            "be returned to its last saved state before it can be opened, but "
                            "it cannot be changed where it is (%2). Copy it together with "
                            "“%3” to a folder you can write to and open the copy.")
                             .arg(path, why, journal));
    };
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return cannotRecover(db.errorMessage());
    // The first read on a read-write connection plays the journal back and deletes it.
    auto stmt = (*db)->prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    Status status;
    if (!stmt)
        status = stmt.error();
    else
        stmt->step(&status);
    if (!status) {
        // The low byte of SQLite's extended result code is its primary code. Corrupt or
        // not-a-database means the file is damaged, not merely unwritable.
        const int code = status.error().code & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return fileError(Problem::Damaged, status.errorMessage());
        return cannotRecover(status.errorMessage());
    }
    // The statement and the connection are dropped before the journal is looked at again. A
    // journal that is still hot means the playback did not take.
    stmt = SqlStatement();
    db->reset();
    if (journalState(path) == Journal::Hot)
        return cannotRecover(tr("its journal could not be removed"));
    qCInfo(lcStore) << "Rolled back the interrupted save of" << path;
    return {};
}

Result<QStringList> tables(SqlDatabase &db)
{
    // Ordering by rootpage lists the tables in file order, the order in which a table-by-table
    // check walks them.
    auto list = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rootpage"));
    if (!list)
        return list.error();
    QStringList names;
    Status status;
    // step returns false both at the end and on failure; status tells the two apart.
    while (list->step(&status))
        names << list->columnText(0);
    if (!status)
        return status.error();
    return names;
}

Status integrity(SqlDatabase &db, const QString &path, const QString &table, bool *interrupted)
{
    if (interrupted)
        *interrupted = false;
    auto check = db.prepare(table.isEmpty() ? QStringLiteral("PRAGMA integrity_check")
                                            : QStringLiteral("PRAGMA integrity_check(%1)")
                                                  .arg(sqlQuoted(table)));
    // SQLite's reports of damage come as the damaged-file message already; anything else
    // (a lock held too long, say) is no finding about the file.
    const auto failed = [](const Error &error) {
        const int code = error.code & 0xff;
        // SQLITE_IOERR_SHORT_READ is compared as a full extended code, because any other I/O error
        // (primary IOERR) is reported as Unreadable.
        const bool damage = code == SQLITE_CORRUPT || code == SQLITE_NOTADB
            || error.code == SQLITE_IOERR_SHORT_READ;
        return fileError(damage ? Problem::Damaged : Problem::Unreadable, error.message);
    };
    if (!check)
        return failed(check.error());
    QStringList problems;
    bool onlyIndexes = true;
    Status status;
    while (check->step(&status)) {
        const QString line = check->columnText(0);
        if (line == QLatin1String("ok"))
            continue;
        problems << line;
        // The damage stays "only indexes" while every problem line names an index and none reports
        // a page. A line such as "row 3 missing from index i1" keeps it, and one starting "Page 7"
        // makes the whole finding Damaged.
        onlyIndexes = onlyIndexes && line.contains(QLatin1String(" index "))
            && !line.contains(QLatin1String("Page "));
    }
    if (!status) {
        // An interrupted check is no finding: it answers success with the flag set, so the caller
        // can run the table again.
        if ((status.error().code & 0xff) == SQLITE_INTERRUPT) {
            if (interrupted)
                *interrupted = true;
            return {};
        }
        return failed(status.error());
    }
    if (problems.isEmpty())
        return {};
    // With three problems, the detail is the first line followed by "(and 2 more problems)", made
    // plural through %n.
    const QString detail = problems.size() == 1
        ? problems.first()
        : QCoreApplication::translate("tessivar::Store", "%1 (and %n more problems)", nullptr,
                                      int(problems.size() - 1))
              .arg(problems.first());
    return fileError(onlyIndexes ? Problem::IndexesDamaged : Problem::Damaged,
                     damagedMessage(path, detail, onlyIndexes));
}

Result<FileInfo> inspect(const QString &path, const Schema &schema)
{
    const QFileInfo file(path);
    if (!file.exists())
        return fileError(Problem::Missing, tr("The store file “%1” does not exist.").arg(path));
    if (!file.isFile())
        return fileError(Problem::NotAStore,
                         tr("“%1” is not a Tessivar store: it is not a file.").arg(path));
    // A save cut short leaves page 1 saying more pages than the file has yet; its journal
    // restores the file, so an interrupted save is told apart before the header is judged.
    const Journal journal = journalState(path);
    // A hot journal skips the header probe and leads to the Interrupted error below.
    if (journal != Journal::Hot)
        if (Status s = probeHeader(path); !s)
            return s.error();
    SqlDatabase::Mode mode = SqlDatabase::Mode::ReadOnly;
    switch (journal) {
    case Journal::None:
        break;
    case Journal::Hot:
        return fileError(Problem::Interrupted,
                         tr("The store file “%1” was closed in the middle of a save: its last "
                            "saved state must be restored (from “%2”) before it can be "
                            "checked.").arg(path, journalPath(path)));
    case Journal::Unrelated:
        // SQLite would refuse to read past a journal it cannot roll back read-only; this
        // one holds nothing of the file, so the file as it stands is what it contains.
        mode = SqlDatabase::Mode::ReadOnlyIgnoringJournal;
        break;
    }
    auto db = SqlDatabase::open(path, mode);
    if (!db)
        return fileError(Problem::Unreadable, db.errorMessage());
    // A file of exactly FullCheckLimit bytes is still checked here; only larger ones are left for
    // later.
    if (file.size() <= FullCheckLimit)
        if (Status s = integrity(**db, path); !s)
            return s.error();

    const auto notAStore = [&path](const QString &why) {
        return fileError(Problem::NotAStore,
                         tr("“%1” is not a Tessivar store: %2").arg(path, why));
    };
    const auto damaged = [&path](const Error &error) {
        // Errors SQLite classes as corrupt keep their own message. Any other error is wrapped in
        // damagedMessage with SQLite's text as the detail, but is still reported as Damaged.
        const int code = error.code & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return fileError(Problem::Damaged, error.message);
        return fileError(Problem::Damaged, damagedMessage(path, error.message));
    };
    auto stmt = (*db)->prepare(QStringLiteral("SELECT Z_VERSION, Z_UUID, Z_PLIST FROM %1 "
                                              "LIMIT 1")
                                   .arg(QLatin1String(StoreLayout::MetadataTable)));
    if (!stmt) {
        // Preparing against a table that does not exist fails with plain SQLITE_ERROR, so a file
        // without the metadata table is not a store. Other codes point to damage.
        if (stmt.error().code == SQLITE_ERROR)
            return notAStore(tr("it has no store metadata."));
        return damaged(stmt.error());
    }
    Status status;
    if (!stmt->step(&status)) {
        if (!status)
            return damaged(status.error());
        return notAStore(tr("its metadata is empty."));
    }
    FileInfo info;
    // Read in full: a version past 32 bits must not pass for a small one.
    info.version = stmt->columnType(0) == SQLITE_INTEGER ? stmt->columnInt(0) : 0;
    info.uuid = stmt->columnText(1);
    info.metadata = unarchiveMetadata(stmt->columnBlob(2));
    // The statement is released before missingStatements runs more queries on the same connection.
    stmt = SqlStatement();
    // A version stored as anything but an integer has become 0 above, so it is refused here
    // together with an empty UUID.
    if (info.uuid.isEmpty() || info.version <= 0)
        return notAStore(tr("its metadata is invalid."));
    // With schema version 6, a file at 7 is Newer, while a file at 5 is returned so that open()
    // can add what is missing.
    if (info.version > schema.version)
        return fileError(Problem::Newer,
                         tr("The store file “%1” was written by a newer version of Tessivar "
                            "(store version %2, this version reads up to %3).")
                             .arg(path).arg(info.version).arg(schema.version));
    if (info.version == schema.version) {
        // Only older files are completed; a current one that lacks part of its layout has
        // lost it, and filling the gap would hide that (a renamed column would read empty).
        auto missing = StoreLayout::missingStatements(**db, schema);
        if (!missing)
            return damaged(missing.error());
        if (!missing->isEmpty())
            return fileError(Problem::Damaged,
                             damagedMessage(path, tr("it lacks parts of its layout (%1)")
                                                      .arg(StoreLayout::describe(*missing))));
    }
    return info;
}

QByteArray archiveMetadata(const QVariantMap &map)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the archive format independent of Qt's default;
    // unarchiveMetadata must set the same one.
    out.setVersion(QDataStream::Qt_6_4);
    out << map;
    return data;
}

QVariantMap unarchiveMetadata(const QByteArray &data)
{
    QVariantMap map;
    // An empty blob is an empty dictionary, not an error.
    if (data.isEmpty())
        return map;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    in >> map;
    // A stream that fails or runs short yields an empty dictionary rather than a partly read one.
    return in.status() == QDataStream::Ok ? map : QVariantMap();
}

} // namespace tessivar::StoreFileCheck
