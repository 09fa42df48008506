#pragma once

#include "base/CancellationToken.h"
#include "services/UserInterfaceService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

class Recording;

// Gets the sound files of recordings out of their session folders: as WAV files at
// 500000 Hz in a chosen folder (exportWaveFiles), or copied unchanged
// (copyRecordingstoDestination). Both work on plain paths taken from the selection on the
// main thread, so the file work may run on any thread; both report their failures once,
// at the end.
namespace RecordingExport {

// One recording's sound file: its session folder, whether that folder is valid, its name.
struct Source {
    QString folder;
    QString filename;
    bool folderValid = false;
    QString path() const;
};
// The sound files of `recordings` in selection order; recordings without a file name are
// left out. Main thread (reads records).
QList<Source> sources(const QList<Recording *> &recordings);

struct Outcome {
    QStringList written;   // file names made in the target folder
    QStringList failures;  // one sentence per file that failed, naming it
    bool cancelled = false;
};

// Raw recordings are converted to WAV at 500000 Hz, sample for sample, replacing an older
// WAV of the same name; WAV recordings are copied unchanged (never onto themselves, never
// over another file). Sources of invalid folders are skipped without a word. Checks
// `token` before each file. Any thread.
Outcome exportWaveFiles(const QList<Source> &sources, const QString &targetFolder,
                        const CancellationToken &token = {});

// Copies the sound files into `destination`, session folder by session folder (sorted by
// folder), never replacing a file there. Answers the names copied, in run order; sources of
// invalid folders are skipped, failures (an existing file among them) are listed. Any
// thread.
Outcome copyRecordingstoDestination(const QList<Source> &sources, const QString &destination,
                                    const CancellationToken &token = {});

// The one alert at the end of an export or a copy with failures; nullopt without any.
std::optional<Alert> failureAlert(const QString &title, const Outcome &outcome,
                                  QObject *window = nullptr);

} // namespace RecordingExport

} // namespace tessivar
