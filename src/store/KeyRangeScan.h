#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace tessivar {

class SqlDatabase;
class SqlStatement;
class Store;

// Reading the rows of many records by primary key on a worker's own connection. Keys are
// read as ranges of the table: a run of sorted keys whose gaps stay small is one range
// scan, merged with the wanted keys, so dense lists (the recordings of whole sessions)
// cost one scan of their rows and sparse ones one short scan per key. Stateless; any
// thread with its own connection.
namespace KeyRangeScan {

// The sorted, distinct primary keys of the ids that name saved records of `entity` in
// `store`.
std::vector<qint64> keysOf(const Store &store, const QList<ObjectId> &ids, const QString &entity);

// Runs `sql` (whose ?1 and ?2 bound a key column, rows in that column's order, the key in
// column 0) over runs of `keys` and hands `row` the rows whose key is wanted. False when
// cancelled. `progress` gets the share of keys done, 0 to 1.
Result<bool> scan(SqlDatabase &db, const QString &sql, const std::vector<qint64> &keys,
                  const CancellationToken &token, const std::function<void(double)> &progress,
                  const std::function<void(const SqlStatement &)> &row);

// The same for a column that is not the table's key (a relationship): `sql` reads the whole
// table (no bindings, the column in column 0) once, in storage order, and `row` gets the
// rows whose column is wanted. Cheaper than range scans through the column's index when
// the keys are a large share of the table. Checks the token every few thousand rows.
Result<bool> scanWhole(SqlDatabase &db, const QString &sql, const std::vector<qint64> &keys,
                       const CancellationToken &token,
                       const std::function<void(const SqlStatement &)> &row);
// Whether `keys` are so many of the rows of `table` (by its largest key) that one pass over
// a table that refers to it beats lookups by key: a quarter or more.
bool coversMuchOf(SqlDatabase &db, const QString &table, const std::vector<qint64> &keys);

// A stored date (seconds since the epoch) as milliseconds.
qint64 msecsOf(const SqlStatement &statement, int column);

} // namespace KeyRangeScan
} // namespace tessivar
