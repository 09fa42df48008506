#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessivar {

class EVDocument;
class Session;
class Store;

// Adds sound files, or the sound files of one folder, to a session: the list of files
// (planFiles), their lengths and times read on a worker from the file system alone
// (readFiles; only the first WAV file is opened, for its sample rate), and the records
// made in one undo step with one save (apply). A session's recordings lie in one folder,
// its file location, which changes only together with the new records. Main thread unless
// a function says otherwise.
namespace RecordingAddition {

inline const QString UndoName = QStringLiteral("Add recordings");
// The error of a location on a recorder card (domain "Tessivar3").
constexpr int CardErrorCode = 1000;
// Assumed when the session knows no sample rate (Hz).
constexpr qint64 DefaultSampleRate = 500000;
// WAV files below this rate are time-expanded by the "DelayFactor" (Hz).
constexpr double TimeExpandedBelow = 192000;

// The extension, lower-cased, is "raw" or "wav".
bool isSoundFile(const QString &path);
// The folder the user chose: the first path when it is a folder, else its folder.
QString chosenFolder(const QStringList &paths);

// The files to add and the folder that becomes the session's file location.
struct Plan {
    QString folder;
    QStringList files;
};
// Keeps the sound files of `paths` and lists one folder's sound files (not its
// subfolders). Errors name the folder that cannot be read, or say that no sound file was
// found.
Result<Plan> planFiles(const QStringList &paths);

// The values the worker needs, read from the session and preferences on the main thread.
struct Settings {
    std::optional<qint64> samplerate;  // the session's; 0 or none: DefaultSampleRate
    int delayFactor = 10;              // "DelayFactor"
    bool daylightSavingAdjustment = false;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QDateTime now;                     // invalid: the current time
    QSet<QString> existingNames;       // file names already recorded in the session
};
Settings settingsFor(const Session &session, int delayFactor, bool daylightSavingAdjustment);

struct NewRecording {
    QString filename;
    float length = 0;  // s
    QDateTime recordingTime;
};
struct Batch {
    QList<NewRecording> recordings;
    std::optional<qint64> samplerate;  // set by the first WAV file
    QStringList duplicates;            // names already recorded, skipped
    QStringList gone;                  // files that disappeared, skipped
};
// Measures every file of the plan from its size and modification time; the first WAV
// file gives the sample rate of the run. A first WAV that cannot be read fails the whole
// run (the error names it). Any thread; blocks on the file system.
Result<Batch> readFiles(const QStringList &files, const Settings &settings,
                        const CancellationToken &token = {});

// What makeRecords() did, for its undo step: the records made and the session's values
// before and after.
struct Made {
    ObjectId session;
    QList<ObjectId> recordings;
    QList<NewRecording> values;  // of the records made, in order
    QString folderBefore;
    QString folderAfter;
    std::optional<qint64> samplerateBefore;
    std::optional<qint64> samplerateAfter;
    std::optional<qint64> countBefore;
    std::optional<qint64> countAfter;
};
// Makes the records in a context of its own on `store` and saves once: the session's file
// location (`plan.folder`), its sample rate when a WAV file set one, the recordings (names
// recorded meanwhile are skipped too) and `recordingsCount`. The document's context takes
// the saved changes in when it merges. Errors (the session gone, its folder refused, the
// save failed) leave the store unchanged. Any thread.
Result<Made> makeRecords(const std::shared_ptr<Store> &store, const ObjectId &session,
                         const Plan &plan, const Batch &batch);
// Puts the undo step of saved records on the document's undo stack, named UndoName: undo
// deletes the records and restores the session's values, redo makes them again; each
// saves. Main thread, after the document's context merged the save.
void registerUndo(EVDocument &document, const Made &made);
// makeRecords() on the document's store and registerUndo(), on the calling thread (tests,
// small runs). Answers the number of records made.
Result<int> apply(EVDocument &document, const ObjectId &session, const Plan &plan,
                  const Batch &batch);

// Alerts of the command.
Alert singleSessionAlert(QObject *window = nullptr);
// Panel route: "Ok" only.
Alert panelLocationAlert(QObject *window = nullptr);
// Drop route: "Cancel import" (0, default) or "Continue anyway" (1).
Alert differentLocationAlert(QObject *window = nullptr);
Alert noSoundFilesAlert(QObject *window = nullptr);
// Names skipped duplicates and vanished files; nullopt when there were none.
std::optional<Alert> skippedAlert(const Batch &batch, QObject *window = nullptr);
// The card error: code CardErrorCode, naming the first path on the card.
Error cardError(const QStringList &onCard);

} // namespace RecordingAddition

} // namespace tessivar
