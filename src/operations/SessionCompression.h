#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tessivar {

// Archiving session folders: each folder becomes "<folder>.zip" beside it (deflate, the
// folder itself as the archive's top entry) and is removed only once the archive is
// closed and read back whole. The session's folder location is left as it is, so the
// session reads as having a lost folder until the archive is unpacked. Files only; any
// thread.
namespace SessionCompression {

// The summed sizes of the files below `folder`, recursively; unreadable items add 0.
quint64 checkFolderSize(const QString &folder);

// "<parent>/<name>.zip" for the folder "<parent>/<name>".
QString zipPathFor(const QString &folder);

struct Archive {
    QString zipPath;
    quint64 folderBytes = 0; // the folder's files before
    quint64 zipBytes = 0;    // the archive after
    QString removalError;    // the folder could not be removed (the archive is whole)
};
enum class Failure { Failed = 1, ZipExists, Cancelled };
// Archives `folder`. An existing "<folder>.zip" is never overwritten (Failure::ZipExists);
// on any failure or a cancel nothing of the new archive remains and the folder is kept.
// `progress` gets 0..1 while the archive is written (it may be called from libzip).
Result<Archive> compressFolder(const QString &folder, const std::atomic_bool *cancel = nullptr,
                               const std::function<void(double)> &progress = {});

// The zip writer behind compressFolder, for any folder and target: `zipPath` gets
// `folder` as its top entry, written under a temporary name and read back before it takes
// its name (an existing file there is never replaced: Failure::ZipExists). The folder is
// left as it is. `level` is deflate's 1 (fast) to 9; with `storeIncompressible` a file
// whose first 64 KiB barely shrink (noise, as most sound is) is stored instead, which costs
// little more than a copy. On any failure or a cancel nothing of the new archive remains.
// Answers the summed size of the folder's files.
Result<quint64> writeFolderZip(const QString &folder, const QString &zipPath, int level,
                               const std::atomic_bool *cancel = nullptr,
                               const std::function<void(double)> &progress = {},
                               bool storeIncompressible = false);

// What one run over the selected sessions gave.
struct Totals {
    quint64 before = 0;
    quint64 after = 0;
    int compressed = 0;
    QStringList kept;          // sessions whose zip already existed: left as they were
    QStringList errors;        // archives that failed
    QString removalError;      // the last folder that could not be removed
};
void add(Totals &totals, const QString &session, const Result<Archive> &archive);
// "Reduced used space to 42 %", or "No session folder was compressed."; the kept sessions
// and the failures follow on their own lines.
QString resultText(const Totals &totals);

} // namespace SessionCompression

} // namespace tessivar
