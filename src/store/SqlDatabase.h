#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tessivar {

class SqlStatement;

// One SQLite connection (RAII). Errors name the file; SQLite's reports of a damaged file
// become the damaged-file message and go to the damage handler too. Used by one thread at a
// time; the busy timeout lets the main and background connections wait for each other's
// writes.
class SqlDatabase {
public:
    // ReadOnlyIgnoringJournal reads the file as it stands, past any "-journal" file next to
    // it: only for a journal known to hold nothing of this file.
    enum class Mode { ReadOnly, ReadWrite, Create, ReadOnlyIgnoringJournal };
    // Told of every error that finds the file damaged; called on the connection's thread.
    using DamageHandler = std::function<void(const Error &)>;
    // Told when a write transaction of this connection begins (true) and ends (false).
    using WriteHook = std::function<void(bool writing)>;

    static Result<std::unique_ptr<SqlDatabase>> open(const QString &path, Mode mode);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements without results.
    Status exec(const QString &sql);
    Result<SqlStatement> prepare(const QString &sql);
    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    void setDamageHandler(DamageHandler handler) { m_damageHandler = std::move(handler); }
    const DamageHandler &damageHandler() const { return m_damageHandler; }
    void setWriteHook(WriteHook hook) { m_writeHook = std::move(hook); }
    // "<what> “<file>”: <sqlite message>" from the connection's last error.
    // A damaged file gives the damaged-file message instead, with SQLite's code.
    Error error(const QString &what) const;

private:
    friend class SqlTransaction;
    SqlDatabase(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    // The damaged-file error for SQLite's last error when it says the file is damaged.
    std::optional<Error> damage() const;
    sqlite3 *m_db;
    QString m_path;
    DamageHandler m_damageHandler;
    WriteHook m_writeHook;
};

// A prepared statement (RAII). bind() takes 1-based indexes; QVariant types map to SQL
// types as: invalid -> NULL, integers/bool -> INTEGER, float/double -> REAL, QByteArray ->
// BLOB, everything else -> TEXT. Columns are 0-based.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    ~SqlStatement();

    // False for a default-constructed or moved-from statement.
    bool isValid() const { return m_stmt != nullptr; }
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values, int first = 1);
    // true: a row is ready; false: done. Errors are reported through `status`.
    bool step(Status *status);
    // Steps until done; for statements without results.
    Status run();
    void reset();

    int columnCount() const;
    // The column's SQLite storage class (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL).
    int columnType(int column) const;
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    // The column's text as UTF-8 (or its blob's bytes) without a copy, valid until the
    // next step or reset; `size` receives the length in bytes. Never null.
    const char *columnUtf8(int column, int *size) const;
    const char *columnBlobData(int column, int *size) const;
    // The column as QVariant in its stored SQL type (NULL -> invalid).
    QVariant column(int column) const;

private:
    friend class SqlDatabase;
    SqlStatement(sqlite3_stmt *stmt, SqlDatabase *db) : m_stmt(stmt), m_db(db) {}
    sqlite3_stmt *m_stmt = nullptr;
    SqlDatabase *m_db = nullptr;
};

// Transaction guard: BEGIN (IMMEDIATE for writers) on begin(), ROLLBACK in the destructor
// unless commit() succeeded.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlDatabase &db) : m_db(db) {}
    ~SqlTransaction();
    Status begin(bool immediate = true);
    Status commit();

private:
    void endWrite();
    SqlDatabase &m_db;
    bool m_open = false;
    bool m_writing = false;
};

} // namespace tessivar
