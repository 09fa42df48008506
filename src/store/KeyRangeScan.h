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

// A stored date (seconds since the epoch) as milliseconds.
qint64 msecsOf(const SqlStatement &statement, int column);

} // namespace KeyRangeScan
} // namespace tessivar
