/*
 * Turns ids into a sorted key list and reads their rows in batches. scan groups neighbouring keys
 * into ranges, binds each range's first and last key to one reused statement, and keeps only the
 * rows whose column-0 key is in the list.
 */
#include "store/KeyRangeScan.h"

#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace tessivar::KeyRangeScan {
namespace {

// At most this many keys a range, so that a cancel is noticed soon; gaps up to MaxGap
// keys are scanned through.
constexpr qint64 MaxGap = 64;
constexpr std::size_t KeysPerRange = 20000;

} // namespace

std::vector<qint64> keysOf(const Store &store, const QList<ObjectId> &ids, const QString &entity)
{
    const QString storeId = store.uuid();
    std::vector<qint64> keys;
    keys.reserve(std::size_t(ids.size()));
    // Ids of another entity or store, temporary ids and invalid ids are dropped; sorting and
    // removing duplicates give scan the ordered, distinct list its binary search needs.
    for (const ObjectId &id : ids)
        if (id.entityName() == entity && id.storeId() == storeId && !id.isTemporary()
            && id.isValid())
            keys.push_back(id.primaryKey());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

Result<bool> scan(SqlDatabase &db, const QString &sql, const std::vector<qint64> &keys,
                  const CancellationToken &token, const std::function<void(double)> &progress,
                  const std::function<void(const SqlStatement &)> &row)
{
    auto statement = db.prepare(sql);
    if (!statement)
        return statement.error();
    for (std::size_t start = 0; start < keys.size();) {
        if (token.isCancelled())
            return false;
        // A range grows while the next key is within MaxGap of the previous one and it holds fewer
        // than KeysPerRange keys: keys 1, 10, 100 give the ranges [1,10] and [100,100].
        std::size_t end = start + 1;
        while (end < keys.size() && end - start < KeysPerRange
               && keys[end] - keys[end - 1] <= MaxGap)
            ++end;
        statement->reset();
        statement->bind(1, keys[start]);
        statement->bind(2, keys[end - 1]);
        Status status;
        // Rows of unwanted keys inside the range come back too; the binary search over this
        // range's keys skips them.
        while (statement->step(&status))
            if (std::binary_search(keys.begin() + std::ptrdiff_t(start),
                                   keys.begin() + std::ptrdiff_t(end),
                                   statement->columnInt(0)))
                row(*statement);
        if (!status)
            return status.error();
        start = end;
        if (progress)
            progress(double(end) / double(keys.size()));
    }
    return true;
}

qint64 msecsOf(const SqlStatement &statement, int column)
{
    return qint64(std::llround(statement.columnDouble(column) * 1000.0));
}

} // namespace tessivar::KeyRangeScan
