#pragma once

#include "analyses/environment/EnvironmentTable.h"
#include "base/CancellationToken.h"
#include "base/Result.h"

#include <QColor>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace tessivar {

// Bat activity counted per class of an environmental value (wind speed or temperature):
// the recordings matched by time to the rows of an environment table, or read with the
// value stored in each recording. Counts 60 classes per result key ("All" and each
// species or group). Pure functions over a snapshot of the recordings; any thread.
namespace EnvironmentCorrelation {

constexpr int BinCount = 60;
// Entries 0 to 59: the classes; entry 60: their total.
using BinCounts = std::array<qint64, BinCount + 1>;

enum class Level { Species = 0, Group = 1 };
// Intervals: a key counts once per table row (10-minute interval) with activity;
// Recordings: every recording counts.
enum class Basis { Intervals = 0, Recordings = 1 };
enum class WriteBack { Nothing = 0, WindSpeed = 1, Temperature = 2 };

// Errors of a run, as Error::code; the window titles its alert by them.
enum Problem {
    CsvError = 1,       // no row holds the chosen columns
    DataLineError,      // a data row is too short
    DateFormatError,    // no data row's date reads with the chosen pattern
    NotEnoughData,      // no pair of rows to measure the interval
};
QString problemTitle(int code);

// The selected recordings as the correlation sees them, earliest first (ties by key).
// Keys are the result keys of one level without "All"; each recording lists the indices
// of its keys (per species one per assignment, per group each group once).
struct Snapshot {
    QStringList keys;
    QList<QColor> colors;          // per key; black for a taxon without a colour
    std::vector<qint64> ids;       // primary keys of the recordings
    std::vector<qint64> msecs;     // recording times, ms since the epoch
    std::vector<quint8> hasSpecies;
    std::vector<float> stored;     // the stored value read; NaN: none
    std::vector<qint32> keyStart;  // recording i's keys: keyIndex[keyStart[i] .. [i+1])
    std::vector<qint32> keyIndex;
    // Recording i's keys as bits, while there are at most 64 keys (the usual case): a whole
    // interval's keys are then one OR.
    std::vector<quint64> keyMask;

    qsizetype size() const { return qsizetype(ids.size()); }
    bool hasKeyMasks() const { return keys.size() <= 64; }
    void add(qint64 id, qint64 ms, bool species, float value, const std::vector<qint32> &keys);
    // Keeps the keys whose `renumber` entry is not -1, numbered by it.
    void renumberKeys(const std::vector<qint32> &renumber);
};

// What the table contributes: its data rows, value classes and measuring interval.
struct TablePlan {
    qsizetype firstRow = 0;  // data rows are [firstRow, endRow)
    qsizetype endRow = 0;
    qint64 dataMinimum = 0;  // lower edge of class 0
    float width = 0.5f;      // class width in value units
    double meanInterval = 0; // seconds between rows, measured
    qint64 interval = 600;   // seconds: 300 or 600, whichever is nearer (450: 300)
    bool strangeInterval = false;  // neither near 300 nor 600 s: ask before going on
    qsizetype unreadableRows = 0;  // data rows whose date does not read: left out
};

// The class of a value: lower edge, width and index, clamped to 0..59.
struct Classes {
    qint64 dataMinimum = 0;
    float width = 0.5f;
    int binOf(float value) const
    {
        const double index = std::floor((double(value) - double(dataMinimum)) / double(width));
        if (!(index >= 0))
            return 0;
        return index > BinCount - 1 ? BinCount - 1 : int(index);
    }
    double lowerEdge(int bin) const;
};
// Class 0 starts at the floor of the smallest value (never above 0); the width is 0.5
// under a range of 30, 1 under 60, else so that the largest value falls in the 60 classes.
Classes classesFor(float smallest, float largest);

// Checks the table under `reading` with the header at `headerRow` and measures it.
Result<TablePlan> planTable(const EnvironmentTable &table, const TableColumns &columns,
                            const TableReading &reading, qsizetype headerRow);

struct Settings {
    Level level = Level::Species;
    Basis basis = Basis::Intervals;
    int offsetMinutes = 0;             // added to the table's times
    WriteBack writeBack = WriteBack::Nothing;
    QString allKey = QStringLiteral("All");
};

struct Outcome {
    QStringList keys;                  // allKey first, then the snapshot's keys
    std::vector<BinCounts> counts;     // per key
    Classes classes;
    qsizetype uncorrelated = 0;        // recordings in no row: "Gaps in environmental data"
    bool beyondData = false;           // activity before or after the table
    qsizetype unreadableRows = 0;
    qsizetype withoutData = 0;         // stored values: recordings without a value
    // The values to write back (primary key, value), in time order; empty unless asked.
    std::vector<std::pair<qint64, float>> written;
    bool cancelled = false;

    const BinCounts *countsOf(const QString &key) const;
};

using Progress = std::function<void(double share)>;

// The run over a table (plan from planTable, the user's answer to a strange interval
// taken). Recordings are walked with the rows in time order; see the class comment.
Outcome correlate(const TableColumns &columns, const TablePlan &plan, const Snapshot &snapshot,
                  const Settings &settings, const CancellationToken &token = {},
                  const Progress &progress = {});
// The run over the stored values of the snapshot; intervals start at the 10-minute marks
// of `zone`.
Outcome correlateWithStoredData(const Snapshot &snapshot, const Settings &settings,
                                const QTimeZone &zone, const CancellationToken &token = {});

// The text put on the clipboard: a header of the value's title and the keys (sorted), 60
// class lines (lower edge with `decimalSeparator`, at most one fraction digit) and a line
// of `sumTitle` with the totals; tab-separated, line feeds.
QString resultsText(const Outcome &outcome, const QString &valueTitle, QChar decimalSeparator,
                    const QString &sumTitle);

} // namespace EnvironmentCorrelation
} // namespace tessivar
