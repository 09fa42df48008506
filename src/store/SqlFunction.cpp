/*
 * Bridges SQLite's C callbacks for application-defined scalar functions to SqlFunction objects.
 * addSqlFunction moves the function onto the heap as SQLite's user data; each call goes through
 * callFunction, which recovers it, wraps the raw values in SqlArguments and the context in
 * SqlResult, and lets the function read and set them. destroyFunction deletes the heap copy once
 * SQLite drops the registration. Arguments are read as SqlStatement reads columns, and results are
 * written through the same putVariant as bound parameters.
 */
#include "store/SqlFunction.h"

#include "store/SqlDatabase.h"
#include "store/SqlVariant.h"

#include <sqlite3.h>

namespace tessivar {

// The values match, so type() can cast SQLite's type code straight to Type.
static_assert(SqlArguments::Integer == SQLITE_INTEGER && SqlArguments::Real == SQLITE_FLOAT
              && SqlArguments::Text == SQLITE_TEXT && SqlArguments::Blob == SQLITE_BLOB
              && SqlArguments::Null == SQLITE_NULL);

SqlArguments::Type SqlArguments::type(int i) const
{
    return Type(sqlite3_value_type(m_values[i]));
}

qint64 SqlArguments::integer(int i) const
{
    return sqlite3_value_int64(m_values[i]);
}

double SqlArguments::real(int i) const
{
    return sqlite3_value_double(m_values[i]);
}

qsizetype SqlArguments::size(int i) const
{
    // For text this counts UTF-8 bytes: "é" gives 2.
    return sqlite3_value_bytes(m_values[i]);
}

QVariant SqlArguments::value(int i) const
{
    sqlite3_value *v = m_values[i];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        // A NULL text pointer becomes an empty string, as in SqlStatement::columnText.
        return QString::fromUtf8(text ? text : "", sqlite3_value_bytes(v));
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_value_blob(v);
        const int size = sqlite3_value_bytes(v);
        // An empty blob has no data pointer and becomes an empty array.
        return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray("", 0);
    }
    default: return {};
    }
}

void SqlResult::setNull()
{
    sqlite3_result_null(m_context);
}

void SqlResult::setInteger(qint64 value)
{
    sqlite3_result_int64(m_context, value);
}

void SqlResult::setReal(double value)
{
    sqlite3_result_double(m_context, value);
}

void SqlResult::setArgument(const SqlArguments &arguments, int i)
{
    // SQLite copies the argument into the result with its storage class unchanged.
    sqlite3_result_value(m_context, arguments.m_values[i]);
}

void SqlResult::setValue(const QVariant &value)
{
    struct Setter {
        sqlite3_context *context;
        void null() { sqlite3_result_null(context); }
        void integer(qint64 v) { sqlite3_result_int64(context, v); }
        void real(double v) { sqlite3_result_double(context, v); }
        void blob(const QByteArray &data)
        {
            // A zero-length blob keeps the BLOB type, as in SqlStatement::bind.
            if (data.isEmpty())
                sqlite3_result_zeroblob(context, 0);
            else
                sqlite3_result_blob64(context, data.constData(), sqlite3_uint64(data.size()),
                                      SQLITE_TRANSIENT);
        }
        void text(const QByteArray &utf8)
        {
            sqlite3_result_text64(context, utf8.constData() ? utf8.constData() : "",
                                  sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    };
    putVariant(value, Setter{m_context});
}

void SqlResult::setError(const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    // SQLite copies the message; the statement's step then fails with SQLITE_ERROR and this text.
    sqlite3_result_error(m_context, utf8.constData(), int(utf8.size()));
}

namespace {

void callFunction(sqlite3_context *context, int count, sqlite3_value **values)
{
    // The user data is the SqlFunction that addSqlFunction put on the heap.
    const auto &function = *static_cast<const SqlFunction *>(sqlite3_user_data(context));
    SqlResult result(context);
    // A function that sets nothing returns NULL.
    function(SqlArguments(count, values), result);
}

void destroyFunction(void *function)
{
    // SQLite calls this when the function is replaced, removed or the connection closes, and also
    // when registration fails.
    delete static_cast<SqlFunction *>(function);
}

} // namespace

Status addSqlFunction(SqlDatabase &db, const QString &name, int argumentCount,
                      SqlFunction function)
{
    // DETERMINISTIC lets SQLite reuse results for equal arguments; DIRECTONLY keeps the function
    // out of triggers, views and schema expressions.
    auto *held = new SqlFunction(std::move(function));
    // SQLite owns `held` from here, also when the call fails.
    if (sqlite3_create_function_v2(db.handle(), name.toUtf8().constData(), argumentCount,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, held,
                                   callFunction, nullptr, nullptr, destroyFunction)
        != SQLITE_OK)
        return db.error(QStringLiteral("Could not prepare the store file"));
    return {};
}

void removeSqlFunction(SqlDatabase &db, const QString &name, int argumentCount)
{
    // Null callbacks delete the function, which makes SQLite call destroyFunction for the held
    // SqlFunction; any error is ignored.
    sqlite3_create_function_v2(db.handle(), name.toUtf8().constData(), argumentCount,
                               SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace tessivar
