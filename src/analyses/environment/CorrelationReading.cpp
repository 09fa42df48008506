/*
 * Builds the snapshot the correlation works on from three database reads. First it maps each taxon
 * to its result key (abbreviation or group) and collects the key colours. It then scans the
 * selected recordings by key range for their time and the chosen stored value, and scans their
 * species assignments. Recordings are sorted by time and given the indices of their result keys.
 * Keys that no recording uses are dropped and the rest renumbered.
 */
#include "analyses/environment/CorrelationReading.h"

#include "model/ColorArchive.h"
#include "model/Recording.h"
#include "store/KeyRangeScan.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivar::CorrelationReading {

using EnvironmentCorrelation::Level;
using EnvironmentCorrelation::Snapshot;

namespace {

// One scanned recording: its primary key, its time in milliseconds and its stored value, NaN when
// the column is null or no value was asked for.
struct Row {
    qint64 id;
    qint64 ms;
    float value;
};

} // namespace

Result<Snapshot> read(const Store &store, const QList<ObjectId> &ids, Level level,
                      StoredValue stored, const CancellationToken &token)
{
    // Both scans below walk these same keys, so recordings and assignments cover the same
    // selection.
    const std::vector<qint64> keys = KeyRangeScan::keysOf(store, ids, Recording::EntityName);
    auto connection = store.openConnection();
    if (!connection)
        return connection.error();
    // The reference stays valid only while `connection` lives, which is the whole of this
    // function.
    SqlDatabase &db = **connection;

    // Taxa: the result key of each, and the keys' colours.
    auto taxa = db.prepare(QStringLiteral(
        "SELECT \"Z_PK\", \"abbrev\", \"group\", \"speciesColor\", \"groupColor\" FROM "
        "\"Taxon\" ORDER BY \"abbrev\", \"Z_PK\""));
    if (!taxa)
        return taxa.error();
    QHash<qint64, QString> keyOfTaxon;
    QMap<QString, QByteArray> colorOfKey;  // sorted by key
    Status status;
    while (taxa->step(&status)) {
        // Column 1 is the abbreviation, column 2 the group. A taxon with an empty key gets no
        // entry, so its assignments later mark a recording as having species but add no key.
        const QString key = taxa->columnText(level == Level::Species ? 1 : 2);
        if (key.isEmpty())
            continue;
        keyOfTaxon.insert(taxa->columnInt(0), key);
        // Per group the last taxon of the group in abbreviation order gives the colour.
        colorOfKey.insert(key, taxa->columnBlob(level == Level::Species ? 3 : 4));
    }
    if (!status)
        return status.error();

    // The column name is spliced into the SQL; with StoredValue::None the query selects NULL, so
    // every row's value becomes NaN.
    const QString value = stored == StoredValue::WindSpeed     ? QStringLiteral("\"windspeed\"")
                          : stored == StoredValue::Temperature ? QStringLiteral("\"temperature\"")
                                                               : QStringLiteral("NULL");
    std::vector<Row> rows;
    rows.reserve(keys.size());
    auto scanned = KeyRangeScan::scan(
        db,
        QStringLiteral("SELECT \"Z_PK\", \"recordingTime\", %1 FROM \"Recording\" WHERE "
                       "\"Z_PK\" BETWEEN ?1 AND ?2 AND \"recordingTime\" IS NOT NULL")
            .arg(value),
        keys, token, {}, [&rows](const SqlStatement &row) {
            rows.push_back({row.columnInt(0), KeyRangeScan::msecsOf(row, 1),
                            row.isNull(2) ? std::numeric_limits<float>::quiet_NaN()
                                          : float(row.columnDouble(2))});
        });
    if (!scanned)
        return scanned.error();
    // A scan that reports false ends the read with an empty Snapshot rather than a partial one.
    if (!*scanned)
        return Snapshot();
    // Species assignments by recording key (the scan goes in key order).
    std::vector<std::pair<qint64, qint64>> assignments;  // recording, taxon (0: none)
    assignments.reserve(keys.size());
    scanned = KeyRangeScan::scan(
        db,
        QStringLiteral("SELECT \"myRecording\", \"myTaxon\" FROM \"Species\" WHERE "
                       "\"myRecording\" BETWEEN ?1 AND ?2"),
        keys, token, {}, [&assignments](const SqlStatement &row) {
            // A null taxon is stored as 0; it is looked up like any other key, and the row still
            // sets `species` for its recording.
            assignments.emplace_back(row.columnInt(0), row.isNull(1) ? 0 : row.columnInt(1));
        });
    if (!scanned)
        return scanned.error();
    if (!*scanned)
        return Snapshot();
    // Sorting by (recording, taxon) puts each recording's assignments in one run, which the
    // lower_bound below relies on.
    std::sort(assignments.begin(), assignments.end());

    Snapshot snapshot;
    // QMap iterates in key order, so `keys` is sorted and each key's index is its position in that
    // order.
    snapshot.keys = colorOfKey.keys();
    QHash<QString, qint32> indexOfKey;
    for (qsizetype i = 0; i < snapshot.keys.size(); ++i) {
        indexOfKey.insert(snapshot.keys[i], qint32(i));
        // Each colour is decoded from its blob, with black as the fallback.
        snapshot.colors.append(ColorArchive::colorOr(colorOfKey.value(snapshot.keys[i]),
                                                     QColor(Qt::black)));
    }
    // Only keys some selected recording has are results.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        // The id breaks ties between equal times, so the order never depends on the scan order.
        return a.ms != b.ms ? a.ms < b.ms : a.id < b.id;
    });
    std::vector<quint8> used(size_t(snapshot.keys.size()), 0);
    std::vector<qint32> recordingKeys;
    snapshot.ids.reserve(rows.size());
    snapshot.msecs.reserve(rows.size());
    snapshot.hasSpecies.reserve(rows.size());
    snapshot.stored.reserve(rows.size());
    snapshot.keyStart.reserve(rows.size() + 1);
    for (const Row &row : rows) {
        recordingKeys.clear();
        // Pairing the id with the smallest qint64 finds the first assignment of this recording.
        auto it = std::lower_bound(assignments.begin(), assignments.end(),
                                   std::make_pair(row.id, std::numeric_limits<qint64>::min()));
        bool species = false;
        // Example: a recording with taxa A and B of group G gives [G] at group level and [A, B] at
        // species level. Two assignments of A give [A, A] at species level.
        for (; it != assignments.end() && it->first == row.id; ++it) {
            species = true;
            const auto key = keyOfTaxon.constFind(it->second);
            if (key == keyOfTaxon.cend())
                continue;
            const qint32 index = indexOfKey.value(*key);
            // A group counts once per recording, a species once per assignment.
            if (level == Level::Group
                && std::find(recordingKeys.begin(), recordingKeys.end(), index)
                       != recordingKeys.end())
                continue;
            recordingKeys.push_back(index);
            used[size_t(index)] = 1;
        }
        snapshot.add(row.id, row.ms, species, row.value, recordingKeys);
    }
    // With no rows `add` never ran. Seeding 0 keeps keyStart one longer than the recording count.
    if (snapshot.keyStart.empty())
        snapshot.keyStart.push_back(0);
    // Drop the keys no recording has and renumber.
    std::vector<qint32> renumber(used.size(), -1);
    qint32 next = 0;
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            renumber[i] = next++;
    snapshot.renumberKeys(renumber);
    return snapshot;
}

} // namespace tessivar::CorrelationReading
