/*
 * Computes the activity report as a table of taxon rows and session-group columns. compute reads
 * the sessions, plans their columns and maps each taxon to a row by its key at the chosen level.
 * It then reads recordings in chunks of sessions, adding per-column totals and, through
 * measureHits, each session's measure per row into an Accumulator. Rows that no recording reached
 * are dropped, and the table is filled from the sums. The QObject side runs compute through a
 * LatestRun: start copies the arguments into the task, and the completion emits the result or any
 * failure other than cancellation.
 */
#include "reports/ActivityReportComputation.h"

#include "model/ColorArchive.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Taxon.h"
#include "reports/ActivityMeasures.h"
#include "reports/ActivityReportColumns.h"
#include "reports/ActivityReportReading.h"
#include "store/ObjectContext.h"

#include <QColor>
#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tessivar {

namespace {

// Sessions whose recordings are read and measured at once: small enough that a cancelled
// run stops within a fraction of a second, large enough that a query's cost is spread.
constexpr qsizetype SessionsPerChunk = 25;

// The code CancelledError lets the completion in start tell cancellation apart from failure and
// stay silent on it.
Error cancelledError()
{
    return Error(QCoreApplication::translate("ActivityReport",
                                             "The activity report was cancelled."),
                 ActivityReportComputation::CancelledError);
}

// The key of a taxon's row at the level; null when the taxon lacks the value (no row).
QString rowKeyOf(const Taxon &taxon, ReportLevel level)
{
    QString key;
    switch (level) {
    case ReportLevel::Abbrev:
        key = taxon.abbrev();
        break;
    case ReportLevel::Name:
        key = taxon.name();
        break;
    case ReportLevel::Genus:
        key = taxon.genus();
        break;
    case ReportLevel::Group:
        key = taxon.group();
        break;
    case ReportLevel::Scientific: {
        const QString genus = taxon.genus();
        const QString species = taxon.species();
        if (genus.isEmpty() || species.isEmpty())
            return {};
        key = genus + QLatin1Char(' ') + species;
        break;
    }
    }
    // An empty key becomes null, which compute takes to mean the taxon has no row.
    return key.isEmpty() ? QString() : key;
}

// The archived colour of a taxon's row: the level's colour attribute, black without one.
QByteArray colourOf(const Taxon &taxon, ReportLevel level)
{
    QByteArray data;
    switch (level) {
    case ReportLevel::Genus:
        data = taxon.genusColor();
        break;
    case ReportLevel::Group:
        data = taxon.groupColor();
        break;
    default:
        data = taxon.speciesColor();
        break;
    }
    if (data.isEmpty()) {
        // Archived once and reused for every taxon that has no colour.
        static const QByteArray black = ColorArchive::archive(QColor(Qt::black));
        return black;
    }
    return data;
}

// One per session, indexed like the session list: the index of its column and its night and
// sample-time factors.
struct SessionSlot {
    int column = 0;
    SessionRates rates;
};

// One species of a recording that belongs to a row, in the order of the row's
// measurement: by session, row and time.
struct Hit {
    int slot = 0;
    int row = 0;
    qint64 recording = 0;
    qint64 timeMs = 0;
    bool hasTime = false;
    float length = 0;
};

// Sums over each recording of a column's sessions, whichever rows the recording's species reach.
struct ColumnTotals {
    qint64 recordings = 0;
    float calls = 0;
    float seconds = 0;
};

// What the chunks add up: per column and row the sum of the sessions' measures.
struct Accumulator {
    int rowCount = 0;
    std::vector<float> sums;  // column-major: column * rowCount + row
    std::vector<ColumnTotals> totals;
    // Set once any session measured a hit in the row; rows left false are not shown.
    std::vector<bool> rowSeen;
};

void measureHits(std::vector<Hit> &hits, const std::vector<SessionSlot> &sessionSlots,
                 const ActivityReportSettings &settings, LocalClock &clock, Accumulator &acc)
{
    // This order makes each (session, row) run contiguous and time-sorted, as the measures
    // require. Untimed hits come first. The recording key comes last, so the species of one
    // recording sit side by side, since they share the recording's time.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        if (a.slot != b.slot)
            return a.slot < b.slot;
        if (a.row != b.row)
            return a.row < b.row;
        if (a.hasTime != b.hasTime)
            return !a.hasTime;
        if (a.timeMs != b.timeMs)
            return a.timeMs < b.timeMs;
        return a.recording < b.recording;
    });
    std::vector<MeasuredRecording> run;
    // i advances only in the inner loop, which consumes one (slot, row) run per pass.
    for (std::size_t i = 0; i < hits.size();) {
        const int slot = hits[i].slot;
        const int row = hits[i].row;
        run.clear();
        for (; i < hits.size() && hits[i].slot == slot && hits[i].row == row; ++i) {
            // Several species of one recording in one row count the recording that often.
            if (!run.empty() && hits[i].recording == hits[i - 1].recording) {
                ++run.back().matches;
                continue;
            }
            run.push_back({hits[i].timeMs, hits[i].hasTime, hits[i].length, 1});
        }
        const SessionSlot &s = sessionSlots[std::size_t(slot)];
        const float value = ActivityMeasures::sessionValue(
            settings.measure, run, s.rates, settings.timeBaseSeconds, clock);
        // Sessions of one column add into the same cell; columnValue later turns per-hour sums
        // into means.
        acc.sums[std::size_t(s.column) * std::size_t(acc.rowCount) + std::size_t(row)] += value;
        acc.rowSeen[std::size_t(row)] = true;
    }
}

} // namespace

Result<ActivityReportTable> ActivityReportComputation::compute(
    const std::shared_ptr<Store> &store, const QList<ObjectId> &sessionIds,
    const ActivityReportSettings &settings, const CancellationToken &token,
    const Progress &progress)
{
    // Checked before anything is read, so a run that is already cancelled does no reading.
    if (token.isCancelled())
        return cancelledError();
    ObjectContext context(store);
    context.setUndoRegistrationEnabled(false);

    auto sessions = ActivityReportReading::sessions(context, sessionIds, token);
    if (!sessions)
        return sessions.error();
    if (token.isCancelled())
        return cancelledError();
    // With no sessions, the system environment supplies the zone and locale; otherwise the first
    // session's environment is used for the whole report.
    const std::shared_ptr<const ModelEnvironment> environment =
        sessions->isEmpty() ? ModelEnvironment::system() : sessions->first()->sharedEnvironment();

    QHash<qint64, QString> flagNames;
    // Flag names are read only for flag grouping, the one grouping in which columnOf uses them.
    if (settings.grouping == ReportGrouping::Flag) {
        auto names = ActivityReportReading::flagNames(context);
        if (!names)
            return names.error();
        flagNames = *names;
    }
    const QList<ReportColumnPlan> plans =
        ActivityReportColumns::plan(*sessions, settings.grouping, flagNames, *environment);

    auto taxa = ActivityReportReading::taxa(context);
    if (!taxa)
        return taxa.error();
    // A row measures the recordings of every taxon whose key it is, so taxa that share an
    // abbreviation, a name or a scientific name all count in their one row.
    QHash<QString, int> rowOfKey;
    QStringList keys;
    QHash<qint64, int> rowOfTaxon;
    // Rows are numbered in the order their keys first appear among the taxa. Taxa without a key
    // get no entry in rowOfTaxon, so their hits are dropped.
    for (const Taxon *taxon : std::as_const(*taxa)) {
        const QString key = rowKeyOf(*taxon, settings.level);
        if (key.isNull())
            continue;
        auto found = rowOfKey.constFind(key);
        if (found == rowOfKey.cend()) {
            found = rowOfKey.insert(key, int(keys.size()));
            keys.append(key);
        }
        rowOfTaxon.insert(taxon->objectId().primaryKey(), *found);
    }

    std::vector<SessionSlot> sessionSlots(std::size_t(sessions->size()));
    QHash<qint64, int> slotOfSession;
    // Each session index appears in exactly one plan, so every slot gets its column.
    for (int c = 0; c < plans.size(); ++c)
        for (int s : plans.at(c).sessions)
            sessionSlots[std::size_t(s)].column = c;
    for (int s = 0; s < sessions->size(); ++s) {
        const Session *session = sessions->at(s);
        slotOfSession.insert(session->objectId().primaryKey(), s);
        SessionRates &rates = sessionSlots[std::size_t(s)].rates;
        // Without details, the night factor stays at its default of 1.0.
        if (const SessionDetails *details = session->myDetails())
            rates.night = ActivityMeasures::rateFactor(details->sunset(), details->sunrise());
        rates.sampleTime = ActivityMeasures::rateFactor(session->starttime(), session->stoptime());
    }

    Accumulator acc;
    acc.rowCount = int(keys.size());
    // One float per column and row, zeroed so that session values can be added into it.
    acc.sums.assign(std::size_t(plans.size()) * std::size_t(acc.rowCount), 0.0f);
    acc.totals.assign(std::size_t(plans.size()), {});
    acc.rowSeen.assign(std::size_t(acc.rowCount), false);
    QSet<qint64> taxaSeen;
    LocalClock clock(environment->timeZone);
    std::vector<Hit> hits;
    const int total = int(sessions->size());
    // Each chunk is read, totalled and measured before the next, so hits never holds more than one
    // chunk's species.
    for (int start = 0; start < total; start += int(SessionsPerChunk)) {
        if (token.isCancelled())
            return cancelledError();
        const int end = std::min(total, start + int(SessionsPerChunk));
        QList<qint64> keysOfChunk;
        for (int s = start; s < end; ++s)
            keysOfChunk.append(sessions->at(s)->objectId().primaryKey());
        auto chunk = ActivityReportReading::recordings(context, keysOfChunk);
        if (!chunk)
            return chunk.error();
        for (const SummaryRecording &r : chunk->recordings) {
            // Recordings of sessions outside the list are skipped.
            const int slot = slotOfSession.value(r.session, -1);
            if (slot < 0)
                continue;
            // Each recording of a listed session counts toward its column's totals, whether or not
            // any of its species has a row.
            ColumnTotals &t = acc.totals[std::size_t(sessionSlots[std::size_t(slot)].column)];
            ++t.recordings;
            t.calls += r.callCount;
            t.seconds += r.length;
        }
        hits.clear();
        for (const SpeciesHit &species : chunk->species) {
            const int slot = slotOfSession.value(species.session, -1);
            const int row = rowOfTaxon.value(species.taxon, -1);
            if (slot < 0)
                continue;
            // The taxon is recorded before the row test; the colouring loop checks the row itself.
            taxaSeen.insert(species.taxon);
            if (row >= 0)
                hits.push_back({slot, row, species.recording, species.timeMs, species.hasTime,
                                species.length});
        }
        // A second check lets a cancel that came during the read skip the measuring.
        if (token.isCancelled())
            return cancelledError();
        measureHits(hits, sessionSlots, settings, clock, acc);
        // Progress is reported as sessions done out of the total.
        if (progress)
            progress(end, total);
    }

    // Only keys with a measured hit are passed on as rows, in the order of their row numbers.
    QStringList shownKeys;
    for (int row = 0; row < acc.rowCount; ++row)
        if (acc.rowSeen[std::size_t(row)])
            shownKeys.append(keys.at(row));
    ActivityReportTable table = ActivityReportTable::withTaxonRows(shownKeys);
    // Taxa in the order they were added to the document: of several in one row, the last
    // added gives the row its colour.
    for (const Taxon *taxon : std::as_const(*taxa)) {
        const qint64 key = taxon->objectId().primaryKey();
        const int row = rowOfTaxon.value(key, -1);
        // A taxon colours its row only if it appeared in the recordings, so a taxon that shares a
        // key with others but was never recorded does not set the colour.
        if (row >= 0 && acc.rowSeen[std::size_t(row)] && taxaSeen.contains(key))
            table.colorTable.insert(keys.at(row), colourOf(*taxon, settings.level));
    }

    // The table's last four rows are taken as summary rows and row 0 as the description row; the
    // rows in between are taxon rows, each traced back to its sums through its sortCol key.
    const int summaryStart = int(table.tableData.size()) - 4;
    for (int c = 0; c < plans.size(); ++c) {
        const ReportColumnPlan &plan = plans.at(c);
        const QString &id = plan.column.identifier;
        table.columns.append(plan.column);
        table.tableData[0].values.insert(id, plan.description);
        const int sessionCount = int(plan.sessions.size());
        for (int i = 1; i < summaryStart; ++i) {
            const int row = rowOfKey.value(table.tableData.at(i).sortCol);
            const float sum =
                acc.sums[std::size_t(c) * std::size_t(acc.rowCount) + std::size_t(row)];
            table.tableData[i].values.insert(
                id, ActivityMeasures::columnValue(settings.measure, sum, sessionCount));
        }
        const ColumnTotals &t = acc.totals[std::size_t(c)];
        // The summary rows, in order: the column's number of sessions, calls, recordings and
        // seconds.
        table.tableData[summaryStart].values.insert(id, qint64(sessionCount));
        table.tableData[summaryStart + 1].values.insert(id, t.calls);
        table.tableData[summaryStart + 2].values.insert(id, t.recordings);
        table.tableData[summaryStart + 3].values.insert(id, t.seconds);
    }
    return table;
}

ActivityReportComputation::ActivityReportComputation(std::shared_ptr<Store> store,
                                                     QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // Progress from the running task is re-emitted as this object's own signal.
    connect(&m_run, &LatestRun::progressChanged, this,
            &ActivityReportComputation::progressChanged);
}

quint64 ActivityReportComputation::start(const QList<ObjectId> &sessions,
                                         const ActivityReportSettings &settings)
{
    // The task captures the store, the ids and the settings by value, not this, so it reads no
    // member of this object while it runs.
    return m_run.start<Result<ActivityReportTable>>(
        [store = m_store, sessions, settings](const CancellationToken &token,
                                              const LatestRun::Progress &progress) {
            return compute(store, sessions, settings, token, progress);
        },
        [this](quint64 generation, const Result<ActivityReportTable> &result) {
            // A cancelled run emits neither signal; other errors emit failed with their message.
            // Both signals carry the run's generation.
            if (result.ok())
                Q_EMIT finished(generation, result.value());
            else if (result.error().code != CancelledError)
                Q_EMIT failed(generation, result.errorMessage());
        });
}

} // namespace tessivar
