#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "operations/FileTrash.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessivar {

class EVDocument;
class Recording;

// Deletes recordings from a document, with their sound and companion files moved to the
// trash when the user asks (deleteRecordings), or moves only their sound files to the
// trash and keeps every record (deleteRecordingsFiles). The file work runs on a worker on
// plain paths; the records are changed on the main thread afterwards. Functions run on
// the main thread unless they say otherwise.
namespace RecordingDeletion {

// "Delete files as well?" with "Yes", "Cancel", "No" (button indexes of Answer).
enum Answer { Yes = 0, Cancel = 1, No = 2 };
Alert question(QObject *window = nullptr);

// The files of one recording that exist now: its sound file, then the companions
// ("csv", "evCalls", "res") of its base name. A name shared with a recording planned
// before in the same folder adds nothing again.
struct RecordingFiles {
    ObjectId recording;
    QStringList paths;
};
// The selected recordings sorted by their session's folder (stable), with their files.
// A recording without folder or file name has no files but is still listed.
QList<RecordingFiles> planFiles(const QList<Recording *> &recordings);

// What the worker did: the recordings whose files were all handled (in plan order) and
// the paths the trash refused.
struct TrashOutcome {
    QList<ObjectId> handled;
    QStringList stayed;
    bool cancelled = false;
};
// Trashes the planned files recording by recording; checks `token` before each
// recording and stops there. `progress` (may be empty) gets the number of recordings done.
// Any thread.
TrashOutcome trashFiles(const QList<RecordingFiles> &plan, const FileTrash &trash,
                        const CancellationToken &token = {},
                        const std::function<void(int done)> &progress = {});

// Deletes the recordings, stamps `changedate` now on their sessions and sets each
// session's `recordingsCount` to what is left. No save (the user saves).
void deleteRecords(EVDocument &document, const QList<ObjectId> &recordings);

// The sound files of the recordings (each path once, in selection order), for
// deleteRecordingsFiles; recordings without folder or name add nothing.
QStringList soundFiles(const QList<Recording *> &recordings);

// "Not able to delete all files!": how many files stayed and where.
Alert stayedAlert(const QStringList &stayed, QObject *window = nullptr);

// Runs trashFiles() for the command, e.g. on a worker behind a progress sheet with a
// Cancel button; blocks until it has an answer.
using FileRunner = std::function<TrashOutcome(const QList<RecordingFiles> &plan)>;

struct CommandOutcome {
    bool cancelled = false;    // "Cancel" in the question: nothing changed
    int deleted = 0;           // records deleted
    QStringList stayed;        // files the trash refused (told in one alert)
};
// The whole deleteRecordings command: asks; on "Yes" runs the file work through `run`
// (empty: trashFiles() here) while the document counts it as a running file operation,
// so it will not close; deletes the records of the recordings handled (all on "No"); then
// tells of the files that stayed in one alert.
CommandOutcome deleteRecordings(EVDocument &document, const QList<ObjectId> &recordings,
                                UserInterfaceService &ui, QObject *window,
                                const FileRunner &run = {});
// deleteRecordingsFiles: moves the sound files of the recordings to the trash, keeps every
// record and companion file; one alert names the files that stayed. Answers them.
QStringList deleteRecordingsFiles(EVDocument &document, const QList<ObjectId> &recordings,
                                  UserInterfaceService &ui, QObject *window,
                                  const FileTrash &trash = FileTrash());

} // namespace RecordingDeletion

} // namespace tessivar
