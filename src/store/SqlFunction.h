#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

struct sqlite3_context;
struct sqlite3_value;

namespace tessivar {

class SqlDatabase;

// The arguments of one call of a SQL function of ours.
class SqlArguments {
public:
    // A value's storage class.
    enum Type { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    SqlArguments(int count, sqlite3_value **values) : m_count(count), m_values(values) {}
    int count() const { return m_count; }
    Type type(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    // The bytes of a text (UTF-8) or blob argument.
    qsizetype size(int i) const;
    // As SqlStatement::column gives a column of the same value.
    QVariant value(int i) const;

private:
    friend class SqlResult;
    int m_count;
    sqlite3_value **m_values;
};

// The result of one call; nil unless set.
class SqlResult {
public:
    explicit SqlResult(sqlite3_context *context) : m_context(context) {}
    void setNull();
    void setInteger(qint64 value);
    void setReal(double value);
    // An argument as it came, storage class and all.
    void setArgument(const SqlArguments &arguments, int i);
    // As SqlStatement::bind binds the value.
    void setValue(const QVariant &value);
    // Ends the statement with this message.
    void setError(const QString &message);

private:
    sqlite3_context *m_context;
};

// A scalar function for the statements of one connection, so that INSERT … SELECT copies
// can apply our own value rules row by row inside SQLite. Deterministic; called on the
// connection's thread.
using SqlFunction = std::function<void(const SqlArguments &, SqlResult &)>;

// Adds (or replaces) the function `name` with `argumentCount` arguments; errors name the
// store file. removeSqlFunction() takes it away again, which must happen before anything
// the function uses is gone.
Status addSqlFunction(SqlDatabase &db, const QString &name, int argumentCount,
                      SqlFunction function);
void removeSqlFunction(SqlDatabase &db, const QString &name, int argumentCount);

} // namespace tessivar
