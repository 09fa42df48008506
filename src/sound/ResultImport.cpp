/*
 * Imports result files into the store. importResultBatch() reads each recording's ".res" file
 * through ResultFile, deletes the recording's old Species records and inserts one per known taxon,
 * then saves the whole batch once from its own ObjectContext. A taxon table and a BatchPrefetch
 * are built at the start of each batch, so lookups and old-species lists need few queries.
 * ResultImportReport collects counts and problem lines, and merge() adds batch reports together.
 * ResultImportQueue cuts a list of recordings into queue operations, merges their reports under a
 * mutex, and emits one report when the import queue drains.
 */
#include "sound/ResultImport.h"

#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "mainwindow/tables/RecordingTableFiles.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "sound/ResultFile.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <utility>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ResultImport", text);
}

// Abbreviation -> taxon; with several taxa of one abbreviation the last fetched wins.
Result<QHash<QString, Taxon *>> taxonTable(ObjectContext &context)
{
    auto taxa = context.fetch(FetchRequest(Taxon::EntityName));
    if (!taxa)
        return taxa.error();
    // Taxa whose abbreviation is null are left out of the table.
    QHash<QString, Taxon *> table;
    for (ManagedObject *object : *taxa)
        if (auto *taxon = dynamic_cast<Taxon *>(object); taxon && !taxon->abbrev().isNull())
            table.insert(taxon->abbrev(), taxon);
    return table;
}

// The recordings of a batch and their species, read in a few queries over all of them
// instead of two queries per recording; what cannot be read here is read one by one later.
class BatchPrefetch {
public:
    // Recordings per fetch: the keys go to the store as one IN list, which keeps that list bounded
    // in length.
    static constexpr qsizetype ChunkSize = 500;

    BatchPrefetch(ObjectContext &context, const QList<ObjectId> &ids)
    {
        QStringList keys;
        for (const ObjectId &id : ids) {
            // Temporary ids and ids of other entities are not put in the key list; their
            // recordings are read one by one later.
            if (id.entityName() == Recording::EntityName && !id.isTemporary()) {
                keys << QString::number(id.primaryKey());
                if (keys.size() == ChunkSize)
                    read(context, std::exchange(keys, {}));
            }
        }
        // The last, partial chunk: 1203 recording ids give reads of 500, 500 and 203.
        if (!keys.isEmpty())
            read(context, keys);
    }

    // The recording's species as its to-many relationship would list them; read one by one
    // when the batch read missed the recording.
    QList<Species *> speciesOf(const Recording *recording) const
    {
        const auto it = m_species.constFind(recording);
        // A recording found by the batch read maps to its list even when that list is empty, so
        // only recordings the read missed fall back to mySpecies().
        return it != m_species.cend() ? *it : recording->mySpecies();
    }
    void setSpeciesOf(const Recording *recording, const QList<Species *> &species)
    {
        // After an import the map holds the new species. A recording listed twice in one batch
        // therefore deletes those, not the species it already lost.
        m_species.insert(recording, species);
    }

private:
    void read(ObjectContext &context, const QStringList &keys)
    {
        const QString list = keys.join(QLatin1Char(','));
        FetchRequest recordings(Recording::EntityName);
        recordings.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(list);
        auto fetched = context.fetch(recordings);
        // A failed fetch leaves this chunk out of m_species; its recordings are then read one by
        // one.
        if (!fetched)
            return;
        FetchRequest species(Species::EntityName);
        species.whereSql = QStringLiteral("t0.\"myRecording\" IN (%1)").arg(list);
        auto members = context.fetch(species);
        if (!members)
            return;
        QHash<const Recording *, QList<Species *>> read;
        for (ManagedObject *object : *fetched)
            if (auto *recording = dynamic_cast<Recording *>(object))
                read.insert(recording, {});
        for (ManagedObject *object : *members) {
            auto *s = dynamic_cast<Species *>(object);
            // Species whose recording is not among this chunk's fetched recordings are dropped.
            if (auto it = s ? read.find(s->myRecording()) : read.end(); it != read.end())
                it->append(s);
        }
        // Adds this chunk's entries to those of earlier chunks.
        m_species.insert(read);
    }

    QHash<const Recording *, QList<Species *>> m_species;
};

} // namespace

void ResultImportReport::merge(const ResultImportReport &other)
{
    recordings += other.recordings;
    imported += other.imported;
    withoutResult += other.withoutResult;
    withoutSpecies += other.withoutSpecies;
    neverCame += other.neverCame;
    // Skip counts of the same abbreviation add up across batches.
    for (auto it = other.unknownAbbrevs.cbegin(); it != other.unknownAbbrevs.cend(); ++it)
        unknownAbbrevs[it.key()] += it.value();
    problems += other.problems;
}

bool ResultImportReport::hasRemarks() const
{
    // The last case holds when every imported recording's file named no species, and only when at
    // least one recording was imported.
    return !unknownAbbrevs.isEmpty() || !problems.isEmpty() || !neverCame.isEmpty()
           || (imported > 0 && withoutSpecies == imported);
}

QString ResultImportReport::text() const
{
    QStringList lines;
    lines << tr("Results imported for %1 of %2 recordings; %3 without a result file.")
                 .arg(imported).arg(recordings).arg(withoutResult);
    if (imported > 0 && withoutSpecies == imported)
        lines << (imported == 1 ? tr("No species found in 1 recording.")
                                : tr("No species found in %1 recordings.").arg(imported));
    if (!neverCame.isEmpty()) {
        // A few names say enough; the count says how many.
        constexpr qsizetype shown = 10;
        // With 13 names, the first 10 are listed, followed by " and 3 more".
        QString names = neverCame.mid(0, shown).join(QStringLiteral(", "));
        if (neverCame.size() > shown)
            names += tr(" and %1 more").arg(neverCame.size() - shown);
        lines << tr("The identification program wrote no result file for these recordings; "
                    "they keep their earlier results: %1").arg(names);
    }
    if (!unknownAbbrevs.isEmpty()) {
        QStringList names;
        for (auto it = unknownAbbrevs.cbegin(); it != unknownAbbrevs.cend(); ++it)
            names << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
        lines << tr("Skipped abbreviations that no taxon has (add the taxon to keep them): %1")
                     .arg(names.join(QStringLiteral(", ")));
    }
    // Problem lines come last, in the order the merged batches recorded them.
    lines += problems;
    return lines.join(QLatin1Char('\n'));
}

ResultImportReport importResultBatch(const std::shared_ptr<Store> &store,
                                     const QList<ObjectId> &recordings,
                                     qsizetype progressStep,
                                     const std::function<void(qsizetype)> &progress,
                                     bool awaited)
{
    qsizetype sinceProgress = 0;
    auto stepDone = [&] {
        // A progressStep of 0 or an empty progress turns reporting off. With a step of 10 and 25
        // recordings, the calls are 10, 10 and, after the loop, 5.
        if (progress && progressStep > 0 && ++sinceProgress == progressStep) {
            progress(sinceProgress);
            sinceProgress = 0;
        }
    };
    ResultImportReport report;
    ObjectContext context(store);
    auto table = taxonTable(context);
    if (!table) {
        report.problems << table.errorMessage();
        // The whole batch counts as done for progress even though nothing was imported, so the
        // progress total is still reached.
        if (progress && !recordings.isEmpty())
            progress(recordings.size());
        return report;
    }
    // Every recording of the batch is read before any species is deleted or inserted.
    BatchPrefetch prefetched(context, recordings);
    SoundFilePaths soundPaths;
    auto importOne = [&](const ObjectId &id) {
        ++report.recordings;
        auto object = context.existingObject(id);
        auto *recording = object ? dynamic_cast<Recording *>(*object) : nullptr;
        if (!recording) {
            report.problems << (object ? tr("A record to import is not a recording.")
                                       : object.errorMessage());
            return;
        }
        const QString soundPath = soundPaths.of(*recording);
        const QString path = ResultFile::pathForSoundFile(soundPath);
        // Without a complete result the recording keeps what it had: the program may
        // simply not have written the file yet.
        QFile file(path);
        // Only a file that neither opens nor exists counts as without a result. One that exists
        // but will not open becomes a problem line below.
        if (!file.open(QIODevice::ReadOnly) && !QFileInfo::exists(path)) {
            ++report.withoutResult;
            if (awaited)
                report.neverCame << QFileInfo(soundPath).fileName();
            return;
        }
        // The file opened above is read as it is; it is not opened a second time.
        auto contents = file.isOpen()
                            ? ResultFile::read(file, path)
                            : Result<ResultFileContents>(Error(
                                  tr("The result file %1 cannot be read: %2.")
                                      .arg(path, file.errorString())));
        if (!contents) {
            report.problems << contents.errorMessage();
            return;
        }
        if (contents->leftoverFields > 0)
            report.problems << tr("The result file %1 ends in an incomplete group; its "
                                  "complete groups were imported.").arg(path);
        if (contents->readAsUtf8)
            report.problems << tr("The result file %1 is in UTF-8 rather than Mac OS Roman; "
                                  "it was read as UTF-8.").arg(path);
        // These reservations are reported, yet the file's readable groups are still imported.
        for (const auto &[group, field] : contents->unreadableGroups)
            report.problems << tr("The result file %1: group %2 was skipped, its probability "
                                  "\"%3\" is not a number from 0 to 100.")
                                   .arg(path).arg(group).arg(field);
        // A file whose groups were all unreadable is not counted here. Neither is a file whose
        // abbreviations are all unknown, although it adds no species.
        if (contents->groups.isEmpty() && contents->unreadableGroups.isEmpty())
            ++report.withoutSpecies;
        // Old species are deleted even when every taxon of the file is unknown, so such a file, or
        // an empty one, clears the recording's species.
        for (Species *old : prefetched.speciesOf(recording))
            if (Status st = context.deleteObject(old); !st)
                report.problems << st.errorMessage();
        QList<Species *> added;
        qint64 rank = 0;
        for (const ResultGroup &group : contents->groups) {
            // A social group marks the recording whether or not its abbreviation is known.
            if (group.social)
                recording->setRecordingType(2);
            Taxon *taxon = table->value(group.abbrev);
            // Unknown abbreviations add no species and take no rank, so orderBy runs 0, 1, 2 over
            // the species actually added.
            if (!taxon) {
                ++report.unknownAbbrevs[group.abbrev];
                continue;
            }
            Species *species = Species::insert(context);
            species->setPreName(group.preName);
            species->setPreProb(group.preProb);
            species->setMyTaxon(taxon);
            species->setProb(group.prob);
            species->setOrderBy(rank++);
            species->setMyRecording(recording);
            added.append(species);
        }
        // The new species in the order the relationship lists them after the changes above.
        prefetched.setSpeciesOf(recording, added);
        recording->updateCachesFrom(added);
        ++report.imported;
    };
    for (const ObjectId &id : recordings) {
        importOne(id);
        stepDone();
    }
    if (progress && sinceProgress > 0)
        progress(sinceProgress);
    // One save per batch writes all its deletions and insertions together; on failure, no
    // recording of the batch counts as imported.
    if (Status saved = context.save(); !saved) {
        report.problems << tr("The imported results could not be saved: %1")
                               .arg(saved.errorMessage());
        report.imported = 0;
    }
    return report;
}

ResultImportQueue::ResultImportQueue(std::shared_ptr<Store> store, DocumentWorkQueues *queues,
                                     QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_queues(queues)
{
    // Queued, so queueCountChanged() runs on this object's thread whichever thread the queue
    // signals from.
    connect(m_queues->importQueue(), &WorkQueue::operationCountChanged, this,
            &ResultImportQueue::queueCountChanged, Qt::QueuedConnection);
}

void ResultImportQueue::importResultsWorker(const QList<ObjectId> &recordings, int batchSize,
                                            bool awaited)
{
    const qsizetype n = recordings.size();
    if (n == 0)
        return;
    // A batch size below 1 is treated as 1.
    const qsizetype b = qMax(1, batchSize);
    // Whole batches per operation, at least CommitSize recordings.
    const qsizetype perOperation = ((CommitSize + b - 1) / b) * b;
    // The whole count goes to the progress row at once; each operation then advances it as its
    // recordings finish.
    m_queues->importRow()->addToCounter(quint64(n));
    for (qsizetype start = 0; start < n; start += perOperation) {
        const QList<ObjectId> batch = recordings.mid(start, qMin(perOperation, n - start));
        m_queues->importQueue()->addOperation(
            [store = m_store, shared = m_shared, queues = m_queues, batch, b,
             awaited](const CancellationToken &) {
                // One call per operation: a single context and save cover all its recordings, with
                // b as the progress step.
                ResultImportReport report = importResultBatch(
                    store, batch, b,
                    [queues](qsizetype done) {
                        queues->advanceProgress(DocumentWorkQueues::Row::Import,
                                                quint64(done));
                    },
                    awaited);
                {
                    std::lock_guard lock(shared->mutex);
                    shared->report.merge(report);
                    // pending tells queueCountChanged() that something was merged since the last
                    // announcement.
                    shared->pending = true;
                }
            });
    }
}

void ResultImportQueue::queueCountChanged(int count)
{
    // Only a fully drained queue announces; other counts are ignored.
    if (count != 0)
        return;
    ResultImportReport report;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->pending)
            return;
        // The report is moved out and reset under the lock, so a batch that finishes later starts
        // a fresh report.
        report = std::move(m_shared->report);
        m_shared->report = {};
        m_shared->pending = false;
    }
    // Emitted after the lock is released.
    Q_EMIT importFinished(report);
}

} // namespace tessivar
