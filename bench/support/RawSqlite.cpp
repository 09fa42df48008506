/*
 * Holds one sqlite3 connection for measuring a floor, the cost of the same SQL with no record
 * layer. The constructor opens the file read-write with a busy timeout. readAll prepares and binds
 * a query, steps through every row and folds every column into a checksum that is kept from the
 * optimiser. exec and execEach write without results. Each failure stores a message naming the
 * file in m_error. rawSelectColumns builds the column list the store reads, and FloorClock::report
 * turns the accumulated times into counters.
 */
#include "support/RawSqlite.h"

#include "support/BenchProcess.h"

#include "store/Schema.h"

#include <QStringList>

#include <sqlite3.h>

namespace tessivar {

namespace {

// SQLite numbers parameters from 1, so entry i binds parameter i + 1. Doubles bind as reals and
// strings as UTF-8 text; every other type, ints and bools included, goes through toLongLong().
void bindAll(sqlite3_stmt *stmt, const QVariantList &bindings)
{
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &v = bindings.at(i);
        if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::QString)
            sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
    }
}

} // namespace

RawSqlite::RawSqlite(const QString &path) : m_path(path)
{
    sqlite3 *db = nullptr;
    // No SQLITE_OPEN_CREATE flag, so a missing file fails here rather than being created empty.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, so its message is read before it is
        // closed.
        m_error = QStringLiteral("“%1”: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return;
    }
    // Waits up to 10 s for locks held by other connections to the file before a step returns
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    // Stays null after a failed open, so isOpen() is false and later calls report "not open".
    m_db = db;
}

RawSqlite::~RawSqlite()
{
    // Each method finalizes its statements before returning, so nothing is left open on the
    // connection here.
    sqlite3_close(m_db);
}

qint64 RawSqlite::readAll(const QString &sql, const QVariantList &bindings,
                          QVariantList *firstColumn)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (!m_db
        || sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr)
            != SQLITE_OK) {
        m_error = QStringLiteral("“%1”: %2").arg(
            m_path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open"));
        return -1;
    }
    bindAll(stmt, bindings);
    qint64 rows = 0;
    qint64 sum = 0;
    int rc;
    // The column count is fixed for a prepared statement, so it is read once.
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        // Read as an integer whatever the column's storage class is.
        if (firstColumn)
            firstColumn->append(qint64(sqlite3_column_int64(stmt, 0)));
        for (int c = 0; c < columns; ++c) {
            // Each value is folded into a meaningless sum, only so that every column is actually
            // fetched, as the record layer has to do.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, c); break;
            case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT:
                // Text adds its first byte and its length, so the text is really read.
                sum += *sqlite3_column_text(stmt, c) + sqlite3_column_bytes(stmt, c);
                break;
            case SQLITE_BLOB:
                // A blob adds its address and its length.
                sum += qint64(quintptr(sqlite3_column_blob(stmt, c)))
                    + sqlite3_column_bytes(stmt, c);
                break;
            default: break;
            }
        }
    }
    // DoNotOptimize keeps the sum, and so the column reads, from being removed.
    benchmark::DoNotOptimize(sum);
    // The loop stops at the first code other than SQLITE_ROW; anything but SQLITE_DONE is an error
    // and gives -1.
    if (rc != SQLITE_DONE) {
        m_error = QStringLiteral("“%1”: %2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db)));
        rows = -1;
    }
    sqlite3_finalize(stmt);
    return rows;
}

bool RawSqlite::readAllOrSkip(benchmark::State &state, const QString &sql)
{
    // On failure m_error already holds the message from readAll.
    if (readAll(sql) >= 0)
        return true;
    skipWithError(state, m_error);
    return false;
}

bool RawSqlite::exec(const QString &sql)
{
    char *message = nullptr;
    // sqlite3_exec runs every statement of the text in turn.
    if (!m_db
        || sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_error = QStringLiteral("“%1”: %2").arg(
            m_path, message ? QString::fromUtf8(message) : QStringLiteral("not open"));
        // The message is allocated by SQLite and must be freed with sqlite3_free.
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool RawSqlite::execEach(const QString &sql, const QList<QVariantList> &rows)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const auto failed = [this] {
        m_error = QStringLiteral("“%1”: %2").arg(
            m_path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open"));
        return false;
    };
    if (!m_db
        || sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr)
            != SQLITE_OK)
        return failed();
    for (const QVariantList &row : rows) {
        bindAll(stmt, row);
        // A statement that returns a row gives SQLITE_ROW here and counts as a failure.
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            failed();
            sqlite3_finalize(stmt);
            return false;
        }
        // Reset so the same prepared statement can run again with the next row's bindings.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return true;
}

QString rawSelectColumns(const EntityDescription &entity)
{
    QStringList columns;
    for (const AttributeDescription &a : entity.attributes)
        columns << QStringLiteral("t0.") + sqlQuoted(a.name);
    for (const RelationshipDescription &r : entity.relationships)
        if (!r.toMany)
            columns << QStringLiteral("t0.") + sqlQuoted(r.name);
    return columns.join(QStringLiteral(", "));
}

void FloorClock::report(benchmark::State &state) const
{
    const double iterations = double(state.iterations());
    // No counters when the benchmark skipped before its loop or the floor was never measured; this
    // also avoids dividing by zero.
    if (iterations <= 0 || m_floor <= 0)
        return;
    // For example, 0.5 s of floor over 10 iterations gives 50 ms; 1.5 s of ours then gives an
    // x_floor of 3.
    state.counters["floor_ms"] = m_floor / iterations * 1000.0;
    state.counters["x_floor"] = m_ours / m_floor;
}

} // namespace tessivar
