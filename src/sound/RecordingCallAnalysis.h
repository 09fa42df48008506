#pragma once

#include "base/Result.h"
#include "sound/CallAnalysisSettings.h"
#include "sound/CallMeasures.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tessivar {

class ObjectContext;
class Store;

// What the analysis of one recording needs from the store, read before the file work so that
// the sound files can be analysed in parallel without touching the store.
struct RecordingAnalysisInput {
    ObjectId recordingId;
    bool exists = false;      // the record was found
    QString problem;          // why it was not, naming the record
    QString soundPath;        // empty when the recording has no session or file name
    qint64 samplerate = 500000;
    std::optional<qint64> threshold;  // dB, the session's
};

// What the analysis of one recording did.
struct RecordingAnalysis {
    enum class Outcome {
        Analysed,     // callCount and analyzedOn stored (companion files per `problems`)
        MissingFile,  // no sound file: the record is unchanged
        Failed,       // unreadable sound, missing record or failed save: record unchanged
    };
    Outcome outcome = Outcome::Failed;
    qint64 callCount = 0;
    QString soundPath;
    QString tablePath;   // set when the call-measurement table was written
    // Messages naming the file and the problem: why the analysis failed, or which
    // companion file could not be written.
    QStringList problems;
};

// The unit of work of every call-finding run: for one recording, picks the finder, sets
// its sample rate and level from the recording's session, analyses the sound file, stores
// callCount and analyzedOn, and writes the call list and the call-measurement table beside
// the sound file when calls were found. Works in a context of its own on the calling
// thread, saved once at the end, so the store never holds half an analysis. Any thread;
// blocks while it reads the file.
namespace RecordingCallAnalysis {

// `now` stamps analyzedOn; invalid: the current time. One context, one save.
RecordingAnalysis analyze(const std::shared_ptr<Store> &store, const ObjectId &recordingId,
                          const CallAnalysisSettings &settings, QDateTime now = {});

// The steps, for batches: read the inputs in one context, analyse the files (any thread,
// no store access), then store the results of all of them and save once, so that a batch
// is one transaction instead of one per recording.
RecordingAnalysisInput readInput(ObjectContext &context, const ObjectId &recordingId);
// Finds the calls and writes the companion files; the outcome is Analysed when the file was
// read, whether or not calls were found (the store is not touched yet).
RecordingAnalysis analyzeFile(const RecordingAnalysisInput &input,
                              const CallAnalysisSettings &settings);
// The finder step of analyzeFile(): the calls of the recording's sound file by the finder
// the settings choose, without writing anything. An error names the file.
Result<CallList> findCallsInFile(const RecordingAnalysisInput &input,
                                 const CallAnalysisSettings &settings);
// Sets callCount and analyzedOn of every Analysed result and saves `context`; when the save
// fails, every such result becomes Failed with the save's error and the store is unchanged.
void storeResults(ObjectContext &context, const QList<ObjectId> &ids,
                  std::vector<RecordingAnalysis> &results, const QDateTime &now);

// The sound file of a recording: its session's filelocation joined with its filename.
QString soundPath(const QString &filelocation, const QString &filename);

} // namespace RecordingCallAnalysis
} // namespace tessivar
