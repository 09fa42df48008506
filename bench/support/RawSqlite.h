#pragma once

#include <QString>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <chrono>

struct sqlite3;

namespace tessivar {

struct EntityDescription;

// The floor of a store benchmark: the same SQL run through sqlite3 alone on the same file,
// with no record objects. Opened as the store opens its connections (read-write, SQLite's
// default threading mode); every column of every row is read in its storage class, as the
// record layer has to. Used on the benchmark's main thread.
class RawSqlite {
public:
    explicit RawSqlite(const QString &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // The last error, naming the file.
    const QString &errorMessage() const { return m_error; }

    // Runs `sql` with `bindings` and reads every column of every row. Returns the number of
    // rows, or -1 on an error. When `firstColumn` is given, the integer of each row's first
    // column is appended to it.
    qint64 readAll(const QString &sql, const QVariantList &bindings = {},
                   QVariantList *firstColumn = nullptr);
    // readAll for a floor inside a benchmark loop: on an error, skips the benchmark with the
    // message and answers false.
    bool readAllOrSkip(benchmark::State &state, const QString &sql);
    // Runs statements without results; false on an error.
    bool exec(const QString &sql);
    // Runs one statement without results once per entry of `rows`, prepared once, each
    // time with that entry's bindings; false (and the error kept) on the first failure.
    bool execEach(const QString &sql, const QList<QVariantList> &rows);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
};

// `t0."a", t0."b", ...`: the entity's attributes, then its to-one relationships, in schema
// order, as the store reads a row.
QString rawSelectColumns(const EntityDescription &entity);

// Wall-clock time of what a benchmark iteration measures, and of its floor measured in the
// same iteration with the benchmark's clock paused; reported as counters beside the figure.
class FloorClock {
public:
    using Clock = std::chrono::steady_clock;

    void startOurs() { m_start = Clock::now(); }
    void stopOurs() { m_ours += seconds(); }
    void startFloor() { m_start = Clock::now(); }
    void stopFloor() { m_floor += seconds(); }
    // "floor_ms" (mean per iteration) and "x_floor" (our time over the floor's).
    void report(benchmark::State &state) const;

private:
    double seconds() const
    {
        return std::chrono::duration<double>(Clock::now() - m_start).count();
    }
    Clock::time_point m_start;
    double m_ours = 0;
    double m_floor = 0;
};

} // namespace tessivar
