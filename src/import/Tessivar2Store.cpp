/*
 * Opens a previous-version store by validating the user's file, copying it with its companions
 * into a temporary folder and checking the copy, then answers queries against that copy only.
 * open() runs its checks in a fixed order, cheapest first, and returns only a store that passes
 * all of them. checkLayout() fills the entity-to-table map that table() and rowsOf() read to build
 * the SQL used by sessions(). Each failure carries one Problem code on an Error whose message
 * names the file but not its folder.
 */
#include "import/Tessivar2Store.h"

#include "import/Tessivar2Layout.h"
#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tessivar2Store", text);
}

Error problem(const QString &path, const QString &what, Tessivar2Store::Problem code)
{
    return Error(tr("The Tessivar 2 database “%1” cannot be read: %2")
                     .arg(QFileInfo(path).fileName(), what),
                 code);
}

// Whether another process holds SQLite's write locks on a store in rollback-journal mode
// (the pending, reserved or shared bytes): its file is then in the middle of a write and a
// copy would be torn. Checked with F_GETLK, which takes no lock itself.
bool isWriteLocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // F_GETLK fills probe with a conflicting lock if there is one, or otherwise sets l_type to
    // F_UNLCK.
    struct flock probe = {};
    probe.l_type = F_WRLCK;  // conflicts with any lock held elsewhere
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;  // SQLite's pending byte, then reserved and shared bytes
    probe.l_len = 512;
    bool locked = false;
    // Only an exclusive lock found in the range counts. A shared lock reported there leaves the
    // answer false, and so does a file that cannot be opened.
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        locked = probe.l_type == F_WRLCK;
    ::close(fd);
    return locked;
}

} // namespace

Tessivar2Store::~Tessivar2Store() = default;

QString Tessivar2Store::sourceFileName() const
{
    return QFileInfo(m_sourcePath).fileName();
}

Result<std::unique_ptr<Tessivar2Store>> Tessivar2Store::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return problem(path, tr("there is no such file."), Missing);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return problem(path, tr("the file cannot be opened for reading (%1).")
                                 .arg(source.errorString()),
                       Unreadable);
    // The size is checked only after opening succeeds, so an unreadable empty file reports
    // Unreadable, not Empty.
    if (info.size() == 0)
        return problem(path, tr("the file is empty."), Empty);
    // Compares the 16-byte header every SQLite 3 database begins with, including its final zero
    // byte. A shorter file reads fewer bytes and fails the same way.
    if (source.read(16) != QByteArray("SQLite format 3\0", 16))
        return problem(path, tr("it is not an SQLite database."), NotSqlite);
    source.close();
    // The lock check runs on the user's file before anything is copied, so a store caught
    // mid-write is refused rather than copied torn.
    if (isWriteLocked(path))
        return problem(path, tr("another program is writing to it (the file is locked). Close "
                                "that program and try again."),
                       Locked);

    std::unique_ptr<Tessivar2Store> store(new Tessivar2Store);
    store->m_sourcePath = path;
    store->m_folder = std::make_unique<QTemporaryDir>();
    if (!store->m_folder->isValid())
        return problem(path, tr("no temporary folder for its copy could be made (%1).")
                                 .arg(store->m_folder->errorString()),
                       Unreadable);
    store->m_copyPath = store->m_folder->filePath(QStringLiteral("old.sqlite"));
    // The main file is always copied, the -wal and -shm files only when they exist. Copying the
    // -wal file lets the copy's connection see changes not yet checkpointed into the main file.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!suffix.isEmpty() && !QFileInfo::exists(path + suffix))
            continue;
        if (!QFile::copy(path + suffix, store->m_copyPath + suffix))
            return problem(path, tr("it could not be copied for reading (%1).")
                                     .arg(QFileInfo(path + suffix).fileName()),
                           Unreadable);
    }

    // Every later check runs on the copy through a fresh connection; failing to open it counts as
    // damage.
    auto db = store->connect();
    if (!db)
        return problem(path, db.errorMessage(), Damaged);
    auto check = (*db)->prepare(QStringLiteral("PRAGMA quick_check"));
    Status stepped;
    // The check passes only if the first row stepped is the single word ok. A failed prepare, a
    // step error, no row or any other text all fail, and the message shows whichever of the three
    // went wrong.
    if (!check || !check->step(&stepped) || !stepped
        || check->columnText(0) != QLatin1String("ok"))
        return problem(path, tr("the file is damaged (%1).")
                                 .arg(!check ? check.errorMessage()
                                      : !stepped ? stepped.errorMessage()
                                                 : check->columnText(0)),
                       Damaged);
    // Drops the check's statement before the same connection goes on to other statements.
    check = SqlStatement();
    if (Status layout = store->checkLayout(**db); !layout)
        return problem(path, layout.errorMessage(), Problem(layout.error().code));
    // The copy reads recordings by session and species by recording; an old store need not
    // have indexes for that. Only the copy gets them, holding what the copy checks and reads
    // beforehand, so that those reads never visit the rows themselves.
    const Status indexed = (*db)->exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS tvr_import_recordings ON %1(ZMYSESSION, Z_ENT); "
                       "CREATE INDEX IF NOT EXISTS tvr_import_species "
                       "ON %2(ZMYRECORDING, Z_PK, Z_ENT, ZPROB, ZMYTAXON)")
            .arg(store->table(QStringLiteral("Recording")),
                 store->table(QStringLiteral("Species"))));
    if (!indexed)
        return problem(path, indexed.errorMessage(), Damaged);
    return store;
}

Result<std::unique_ptr<SqlDatabase>> Tessivar2Store::connect() const
{
    return SqlDatabase::open(m_copyPath, SqlDatabase::Mode::ReadWrite);
}

Status Tessivar2Store::checkLayout(SqlDatabase &db)
{
    const auto notOld = [](const QString &what) {
        return Error(tr("it is not a Tessivar 2 database, %1").arg(what), NotOldStore);
    };
    // Z_PRIMARYKEY lists each entity's number, name and parent number (zero for none), and the
    // three maps index it both ways. A repeated name keeps the number from its last row.
    QHash<QString, qint64> entByName;
    QHash<qint64, qint64> superOf;
    QHash<qint64, QString> nameOf;
    {
        auto rows = db.prepare(QStringLiteral("SELECT Z_ENT, Z_NAME, Z_SUPER FROM Z_PRIMARYKEY"));
        if (!rows)
            return notOld(tr("the table Z_PRIMARYKEY is missing."));
        Status status;
        while (rows->step(&status)) {
            const qint64 ent = rows->columnInt(0);
            entByName.insert(rows->columnText(1), ent);
            nameOf.insert(ent, rows->columnText(1));
            superOf.insert(ent, rows->columnInt(2));
        }
        if (!status)
            return Error(status.errorMessage(), Damaged);
    }
    for (const Tessivar2Layout::Entity &entity : Tessivar2Layout::entities()) {
        if (!entByName.contains(entity.name))
            return notOld(tr("the entity %1 is missing from Z_PRIMARYKEY.").arg(entity.name));
        const qint64 ent = entByName.value(entity.name);
        // Walks up to the root entity, whose table holds the rows of its whole family; seen stops
        // the walk on a cycle. Example: ents 3 (no parent), 4 (parent 3) and 7 (parent 4) all get
        // root 3.
        qint64 root = ent;
        QSet<qint64> seen;
        while (superOf.value(root) != 0 && !seen.contains(root)) {
            seen.insert(root);
            root = superOf.value(root);
        }
        EntityTable table;
        table.table = Tessivar2Layout::columnName(nameOf.value(root));
        // The entity and every entity below it share its rows.
        for (auto it = nameOf.cbegin(); it != nameOf.cend(); ++it) {
            // Climbs from each entity until it reaches ent, the top or a cycle. Reaching ent,
            // including by starting on it, adds the start. In the example above, entity 4 gets
            // ents {4, 7} and entity 3 gets {3, 4, 7}.
            qint64 up = it.key();
            QSet<qint64> walked;
            while (up != 0 && up != ent && !walked.contains(up)) {
                walked.insert(up);
                up = superOf.value(up);
            }
            if (up == ent)
                table.ents << it.key();
        }
        std::sort(table.ents.begin(), table.ents.end());

        QSet<QString> columns;
        // A missing table gives a statement with no rows rather than an error, which is why an
        // empty column set means the table is absent.
        auto info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table.table));
        Status status;
        while (info && info->step(&status))
            columns.insert(info->columnText(1).toUpper());
        if (!info || !status)
            return Error(info ? status.errorMessage() : info.errorMessage(), Damaged);
        if (columns.isEmpty())
            return notOld(tr("the table %1 is missing.").arg(table.table));
        // Every entity needs its key and entity-number columns, plus one column per attribute and
        // to-one relation from the layout. The first one absent ends the check.
        QStringList needed{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
        for (const QString &key : entity.attributes + entity.toOne)
            needed << Tessivar2Layout::columnName(key);
        for (const QString &column : std::as_const(needed))
            if (!columns.contains(column))
                return notOld(tr("the column %1 of the table %2 is missing.")
                                  .arg(column, table.table));
        m_tables.insert(entity.name, table);
    }
    return {};
}

QString Tessivar2Store::table(const QString &entity) const
{
    return m_tables.value(entity).table;
}

// Example: ents {3, 4} with alias "l" give "l.Z_ENT IN (3,4)"; without an alias they give "Z_ENT
// IN (3,4)".
QString Tessivar2Store::rowsOf(const QString &entity, const QString &alias) const
{
    QStringList ents;
    for (qint64 ent : m_tables.value(entity).ents)
        ents << QString::number(ent);
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1Z_ENT IN (%2)").arg(prefix, ents.join(QLatin1Char(',')));
}

Result<QList<Tessivar2Store::SessionRow>> Tessivar2Store::sessions() const
{
    // Opens its own connection for the call, so the list can be read on any thread.
    auto db = connect();
    if (!db)
        return db.error();
    // Both joins are LEFT and keep their entity conditions in the ON clauses, so a session without
    // a matching location or without recordings still gets a row; COALESCE turns a missing count
    // into zero. Ordering by key after start time keeps sessions with equal start times in a fixed
    // order.
    const QString sql = QStringLiteral(
        "SELECT s.Z_PK, s.ZSTARTTIME, s.ZFILECODE, l.Z_PK, l.ZLOCATIONNAME, l.ZCITY, "
        "COALESCE(r.n, 0) FROM %1 s LEFT JOIN %2 l ON l.Z_PK = s.ZMYLOCATION AND %3 "
        "LEFT JOIN (SELECT ZMYSESSION, COUNT(*) AS n FROM %4 WHERE %5 GROUP BY ZMYSESSION) r "
        "ON r.ZMYSESSION = s.Z_PK WHERE %6 ORDER BY s.ZSTARTTIME, s.Z_PK")
        .arg(table(QStringLiteral("Session")), table(QStringLiteral("Location")),
             rowsOf(QStringLiteral("Location"), QStringLiteral("l")),
             table(QStringLiteral("Recording")), rowsOf(QStringLiteral("Recording")),
             rowsOf(QStringLiteral("Session"), QStringLiteral("s")));
    auto rows = (*db)->prepare(sql);
    if (!rows)
        return rows.error();
    QList<SessionRow> list;
    Status status;
    while (rows->step(&status)) {
        SessionRow row;
        row.pk = rows->columnInt(0);
        row.starttime = Tessivar2Layout::dateFromStore(rows->column(1));
        row.filecode = rows->columnText(2);
        // Only the location's key decides hasLocation: a matched location with empty name and city
        // still counts.
        row.hasLocation = !rows->isNull(3);
        row.locationName = rows->columnText(4);
        row.city = rows->columnText(5);
        row.recordings = rows->columnInt(6);
        list << row;
    }
    if (!status)
        return status.error();
    return list;
}

} // namespace tessivar
