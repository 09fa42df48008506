#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace tessivar {

class EVDocument;
class EVFindCalls;
class Recording;

// Splitting long recordings into trigger events: the call finder's blocks of each file
// (on a bounded pool of workers, paths in and block lists out), and the new part records
// made from them on the main thread. A part is a copy of its recording named
// "<base>_<n>.raw" and marked split; no sound file is written.
namespace VirtualSplit {

// The level pop-up: items 0-2 split, item 3 is a separator, item 4 only simulates the
// call finder. The trigger level of an item, fraction of full scale; none for item 3.
std::optional<float> levelForItem(int item);
constexpr int SimulateItem = 4;
constexpr int SeparatorItem = 3;

// Gap in samples beyond which the next block starts a new trigger event: post-trigger
// milliseconds at the fixed 500 samples per ms, plus 10; never exceeded when simulating.
qint64 gapLimit(qint64 postTriggerMs, bool simulateOnly);

// How many parts the blocks give: one per gap between consecutive blocks larger than
// `limit`. The first block has no predecessor, also when it lies at sample 0.
int countParts(const std::vector<qint64> &blocks, qint64 limit);

// "<base>_<part>.raw": the file name without its extension, the part number, always raw.
QString partFileName(const QString &filename, int part);

// The call finder's answer for one file: blocks, or the file is missing, or an error.
struct FileBlocks {
    bool missing = false;
    std::vector<qint64> blocks;
    QString error;
};
using BlockFinder = std::function<Result<std::vector<qint64>>(const QString &path)>;
// Asks `finder` for the blocks of every path on at most `threads` workers (0: one per
// core); `done` counts finished files. Paths left when `cancel` is set answer nothing
// (an empty list is returned). Blocks the caller; any thread.
QList<FileBlocks> findBlocks(const QStringList &paths, const BlockFinder &finder,
                             int threads = 0, const std::atomic_bool *cancel = nullptr,
                             std::atomic_int *done = nullptr);
// The finder of the preferences' call-finder settings at `level`.
BlockFinder callFinder(const EVFindCalls &finder);

// The files of the recordings: their session's folder joined with their file names.
QStringList recordingPaths(const QList<Recording *> &recordings);

struct Outcome {
    int parts = 0;
    int deleted = 0;
    int missing = 0;
    QStringList errors; // files the call finder could not read
};
// Makes the parts of `recordings` from `blocks` (same order), deletes recordings without
// a block when `deleteEmpty`, saves, recounts the selected sessions and clears the session
// selection. Main thread.
Outcome apply(EVDocument &document, const QList<Recording *> &recordings,
              const QList<FileBlocks> &blocks, qint64 limit, bool deleteEmpty,
              Status *saved = nullptr);

} // namespace VirtualSplit

} // namespace tessivar
