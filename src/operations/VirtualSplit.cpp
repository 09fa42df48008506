/*
 * Splits recordings into virtual parts from the call finder's block positions. recordingPaths
 * gives one path per recording. findBlocks asks a BlockFinder about each path on a thread pool and
 * answers one FileBlocks per path, in the same order. apply pairs those answers with the
 * recordings by index and counts gaps larger than gapLimit to decide how many part records to
 * insert. Only apply touches the document.
 */
#include "operations/VirtualSplit.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "sound/EVFindCalls.h"
#include "store/ObjectContext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <limits>

namespace tessivar::VirtualSplit {

std::optional<float> levelForItem(int item)
{
    // Item 3, the separator, and any unknown item fall to the default and give none.
    switch (item) {
    case 0:
        return 0.041f;
    case 1:
        return 0.03f;
    case 2:
        return 0.014f;
    case SimulateItem:
        return 0.02f;
    default:
        return std::nullopt;
    }
}

qint64 gapLimit(qint64 postTriggerMs, bool simulateOnly)
{
    // No gap can exceed the maximum, so countParts gives 0 and apply inserts no parts.
    if (simulateOnly)
        return std::numeric_limits<qint64>::max();
    // For 20 ms, this gives 20 * 500 + 10 = 10010 samples.
    return postTriggerMs * 500 + 10;
}

int countParts(const std::vector<qint64> &blocks, qint64 limit)
{
    int parts = 0;
    // "No previous block" is kept apart from sample 0, so that a first block at the very
    // start of the file still opens the comparison with the next one.
    std::optional<qint64> previous;
    for (qint64 block : blocks) {
        // Blocks {0, 5000, 20000, 21000} with limit 10010 give 1 part. Only 20000 - 5000 = 15000
        // exceeds the limit.
        if (previous && block - *previous > limit)
            ++parts;
        previous = block;
    }
    return parts;
}

QString partFileName(const QString &filename, int part)
{
    // completeBaseName drops only the last suffix, so "rec.01.wav" as part 2 gives "rec.01_2.raw".
    const QString base = QFileInfo(filename).completeBaseName();
    return base + QString::asprintf("_%lu.raw", static_cast<unsigned long>(part));
}

QList<FileBlocks> findBlocks(const QStringList &paths, const BlockFinder &finder, int threads,
                             const std::atomic_bool *cancel, std::atomic_int *done)
{
    // The list is pre-sized so each task writes only its own slot. The by-reference captures stay
    // valid because waitForDone runs before these locals go out of scope.
    QList<FileBlocks> answers(paths.size());
    QThreadPool pool;
    pool.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
    for (int i = 0; i < paths.size(); ++i) {
        pool.start([&, i] {
            FileBlocks &answer = answers[i];
            // A cancelled task still counts itself in done, so a progress count reaches
            // paths.size().
            if (!(cancel && cancel->load())) {
                if (!QFileInfo::exists(paths[i])) {
                    answer.missing = true;
                } else if (auto blocks = finder(paths[i])) {
                    answer.blocks = std::move(*blocks);
                } else {
                    answer.error = blocks.errorMessage();
                }
            }
            if (done)
                ++*done;
        });
    }
    pool.waitForDone();
    // Any cancellation also discards the answers already found.
    if (cancel && cancel->load())
        return {};
    return answers;
}

BlockFinder callFinder(const EVFindCalls &finder)
{
    // The lambda holds its own copy of finder, so the result does not rely on the argument
    // outliving it.
    return [finder](const QString &path) { return finder.getBlocksFromFile(path); };
}

QStringList recordingPaths(const QList<Recording *> &recordings)
{
    QStringList paths;
    for (const Recording *recording : recordings) {
        const Session *session = recording ? recording->mySession() : nullptr;
        // A recording without a session gets an empty path instead of being dropped, which keeps
        // indexes aligned for apply. findBlocks then reports that path as missing.
        paths << (session ? QDir(session->filelocation()).filePath(recording->filename())
                          : QString());
    }
    return paths;
}

Outcome apply(EVDocument &document, const QList<Recording *> &recordings,
              const QList<FileBlocks> &blocks, qint64 limit, bool deleteEmpty, Status *saved)
{
    Outcome outcome;
    ObjectContext *context = document.managedObjectContext();
    for (int i = 0; i < recordings.size() && i < blocks.size(); ++i) {
        Recording *recording = recordings[i];
        const FileBlocks &found = blocks[i];
        if (found.missing) {
            ++outcome.missing;
            continue;
        }
        if (!found.error.isEmpty()) {
            outcome.errors << found.error;
            continue;
        }
        if (found.blocks.empty()) {
            if (deleteEmpty) {
                // The recording is detached from its session before deletion. It counts as deleted
                // only when deleteObject succeeds.
                recording->setMySession(nullptr);
                if (context->deleteObject(recording))
                    ++outcome.deleted;
            }
            continue;
        }
        const int parts = countParts(found.blocks, limit);
        for (int part = 1; part <= parts; ++part) {
            Recording *copy = Recording::insert(*context);
            // Each part copies its original's attributes and species, and each species keeps its
            // taxon. The original record stays in place.
            copy->copyFromManagedObject(*recording);
            copy->setMySession(recording->mySession());
            copy->setFilename(partFileName(recording->filename(), part));
            copy->setSplit(true);
            for (Species *species : recording->mySpecies()) {
                Species *kind = Species::insert(*context);
                kind->copyFromManagedObject(*species);
                kind->setMyTaxon(species->myTaxon());
                kind->setMyRecording(copy);
            }
            ++outcome.parts;
        }
    }
    DocumentSelection *selection = document.selection();
    // Counted before the save, so the counts are stored with the parts.
    if (selection)
        for (Session *session : selection->selectedSessionRecords())
            session->setRecordingsCount(session->myRecordings().size());
    const Status status = document.save();
    if (!status)
        qCWarning(lcApp).noquote() << status.errorMessage();
    if (saved)
        *saved = status;
    if (selection)
        selection->setSelectedSessions({});
    return outcome;
}

} // namespace tessivar::VirtualSplit
