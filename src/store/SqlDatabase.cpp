/*
 * Wraps one SQLite connection, its prepared statements and its transactions over the C API. open()
 * sets the flags for the chosen mode, then the busy timeout, extended codes, foreign keys off and
 * the predicate functions. exec() and prepare() build failures through error(), which first asks
 * damage() whether SQLite's last code means a damaged file and, if so, calls the damage handler.
 * SqlStatement keeps a pointer back to its connection for error text; values go in through
 * putVariant and come out by storage class. SqlTransaction brackets BEGIN and COMMIT, rolls back
 * on destruction while still open, and pairs the write hook's true and false calls.
 */
#include "store/SqlDatabase.h"
#include "store/PredicateSql.h"

#include "base/Log.h"
#include "store/SqlVariant.h"
#include "store/StoreFileCheck.h"

#include <QUrl>

#include <sqlite3.h>

namespace tessivar {

Result<std::unique_ptr<SqlDatabase>> SqlDatabase::open(const QString &path, Mode mode)
{
    // A connection is used by one thread at a time (a context asserts it; workers open their
    // own), so SQLite's lock around every call, a tenth of a large fetch, buys nothing.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    // SQLITE_OPEN_URI makes SQLite read the name built below as a file: URI, so its query part
    // takes effect.
    case Mode::ReadOnlyIgnoringJournal: flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; break;
    }
    QByteArray name = path.toUtf8();
    if (mode == Mode::ReadOnlyIgnoringJournal)
        name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite may still hand back a handle, whose message is more specific; with no
        // handle only the code's generic text is left. The handle is closed either way.
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db))
                               : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return Error(QStringLiteral("Could not open the store file “%1”: %2").arg(path, why));
    }
    // Waits up to 10000 ms for another connection's lock before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    // Extended codes let damage() single out SQLITE_IOERR_SHORT_READ and put the full code into
    // each Error.
    sqlite3_extended_result_codes(db, 1);
    // The declared foreign keys document the links; the contexts apply the delete rules
    // themselves and write rows in any order, so SQLite must not enforce them, even where
    // it was built to do so by default.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    // Predicates compare text case- and diacritic-insensitively through our own function;
    // every connection must know it, or such fetches fail.
    registerPredicateSqlFunctions(db);
    return std::unique_ptr<SqlDatabase>(new SqlDatabase(db, path));
}

SqlDatabase::~SqlDatabase()
{
    // sqlite3_close fails and leaves the connection open while statements are unfinalized, so
    // every SqlStatement must be destroyed before its SqlDatabase.
    if (sqlite3_close(m_db) != SQLITE_OK)
        qCWarning(lcStore) << "Closing" << m_path << "left statements open";
}

Status SqlDatabase::exec(const QString &sql)
{
    char *msg = nullptr;
    // sqlite3_exec runs the statements of the string in turn and stops at the first error; the
    // ones before it stay applied.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString why = QString::fromUtf8(msg ? msg : sqlite3_errmsg(m_db));
        sqlite3_free(msg);
        // Checked after the message is taken, since damage() reads the same last error of the
        // connection.
        if (std::optional<Error> damaged = damage())
            return *damaged;
        return Error(QStringLiteral("Store file “%1”: %2").arg(m_path, why),
                     sqlite3_extended_errcode(m_db));
    }
    return {};
}

Result<SqlStatement> SqlDatabase::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of `sql` is compiled, since the tail pointer is not asked for.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr)
        != SQLITE_OK) {
        qCWarning(lcStore) << "SQL rejected:" << sql;
        // The full SQL goes only to the log; the returned error names the file and SQLite's
        // message, or is the damaged-file error.
        return error(QStringLiteral("Could not read the store file"));
    }
    // The statement keeps `this` for its error reports, so the connection must outlive it.
    return SqlStatement(stmt, this);
}

qint64 SqlDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool SqlDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

std::optional<Error> SqlDatabase::damage() const
{
    const int code = sqlite3_extended_errcode(m_db);
    // The low byte is the primary code, so for example SQLITE_CORRUPT_INDEX counts as
    // SQLITE_CORRUPT; of the I/O errors only a short read is matched, and any other SQLITE_IOERR
    // kind is not counted as damage.
    if ((code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB
        && code != SQLITE_IOERR_SHORT_READ)
        return std::nullopt;
    Error damaged(StoreFileCheck::damagedMessage(m_path,
                                                 QString::fromUtf8(sqlite3_errmsg(m_db))),
                  code);
    // Runs on each call that finds damage, so the same damage can reach the handler several times.
    if (m_damageHandler)
        m_damageHandler(damaged);
    return damaged;
}

Error SqlDatabase::error(const QString &what) const
{
    if (std::optional<Error> damaged = damage())
        return *damaged;
    // For example: what "Could not read the store file", path "/d/a.db" and message "no such
    // table: ZX" give "Could not read the store file “/d/a.db”: no such table: ZX".
    return Error(QStringLiteral("%1 “%2”: %3")
                     .arg(what, m_path, QString::fromUtf8(sqlite3_errmsg(m_db))),
                 sqlite3_extended_errcode(m_db));
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(other.m_db)
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // Finalizes the statement this object held before taking over the other's.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = other.m_db;
    }
    return *this;
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqlStatement::bind(int index, const QVariant &value)
{
    struct Binder {
        sqlite3_stmt *stmt;
        int index;
        void null() { sqlite3_bind_null(stmt, index); }
        void integer(qint64 v) { sqlite3_bind_int64(stmt, index, v); }
        void real(double v) { sqlite3_bind_double(stmt, index, v); }
        void blob(const QByteArray &data)
        {
            // A zero-length blob keeps the BLOB type; binding an empty array's possibly null data
            // pointer would store NULL instead.
            if (data.isEmpty())
                sqlite3_bind_zeroblob(stmt, index, 0);
            else
                sqlite3_bind_blob64(stmt, index, data.constData(), sqlite3_uint64(data.size()),
                                    SQLITE_TRANSIENT);
        }
        void text(const QByteArray &utf8)
        {
            // A null array's data becomes "", so empty text stays TEXT and does not turn into
            // NULL.
            sqlite3_bind_text64(stmt, index, utf8.constData() ? utf8.constData() : "",
                                sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    };
    putVariant(value, Binder{m_stmt, index});
}

void SqlStatement::bindAll(const QVariantList &values, int first)
{
    for (int i = 0; i < values.size(); ++i)
        bind(first + i, values.at(i));
}

bool SqlStatement::step(Status *status)
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE leaves `status` untouched; only an error writes it, with the file named.
    if (rc != SQLITE_DONE && status)
        *status = m_db->error(QStringLiteral("Could not access the store file"));
    return false;
}

Status SqlStatement::run()
{
    Status status;
    // Any rows the statement produces are stepped past and dropped.
    while (step(&status)) {
    }
    return status;
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    // After reset the bindings are cleared too, so every parameter not bound again is NULL.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

int SqlStatement::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqlStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqlStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqlStatement::columnText(int column) const
{
    // Text is fetched before its byte count, so the count covers the UTF-8 form; a NULL column
    // gives no pointer and becomes an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text ? text : "", sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqlStatement::columnBlob(int column) const
{
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    // A NULL or zero-length blob has no data pointer; the result is then an empty array.
    return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray("", 0);
}

const char *SqlStatement::columnUtf8(int column, int *size) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    *size = sqlite3_column_bytes(m_stmt, column);
    return text ? text : "";
}

const char *SqlStatement::columnBlobData(int column, int *size) const
{
    const void *data = sqlite3_column_blob(m_stmt, column);
    *size = sqlite3_column_bytes(m_stmt, column);
    return data ? static_cast<const char *>(data) : "";
}

QVariant SqlStatement::column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return columnInt(column);
    case SQLITE_FLOAT: return columnDouble(column);
    case SQLITE_TEXT: return columnText(column);
    case SQLITE_BLOB: return columnBlob(column);
    // SQLITE_NULL lands here as an invalid QVariant, which putVariant binds back as NULL, so
    // values read here bind back in the same SQL type.
    default: return {};
    }
}

SqlTransaction::~SqlTransaction()
{
    // SQLite may already have rolled back on its own after some errors; ROLLBACK then would fail,
    // so autocommit is checked as well.
    if (m_open && m_db.inTransaction()) {
        if (!m_db.exec(QStringLiteral("ROLLBACK")).ok())
            qCWarning(lcStore) << "Rollback failed on" << m_db.path();
    }
    // The hook hears false only once the rollback has released the write lock.
    endWrite();
}

Status SqlTransaction::begin(bool immediate)
{
    // Only IMMEDIATE transactions count as writes; the hook hears true before BEGIN, so the
    // background check can give way before the writer waits on its lock. m_writing keeps a second
    // begin from announcing twice.
    if (immediate && m_db.m_writeHook && !m_writing) {
        m_writing = true;
        m_db.m_writeHook(true);
    }
    Status s = m_db.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_open = s.ok();
    if (!s)
        endWrite();
    return s;
}

Status SqlTransaction::commit()
{
    Status s = m_db.exec(QStringLiteral("COMMIT"));
    // A failed COMMIT, such as one that is still busy, leaves m_open set, so the destructor rolls
    // back.
    if (s.ok()) {
        m_open = false;
        endWrite();
    }
    return s;
}

void SqlTransaction::endWrite()
{
    // Calls the hook only if begin() announced a write, so its true and false calls stay paired.
    if (m_writing) {
        m_writing = false;
        m_db.m_writeHook(false);
    }
}

} // namespace tessivar
