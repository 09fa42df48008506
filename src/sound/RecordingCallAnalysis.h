#pragma once

#include "sound/CallAnalysisSettings.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessivar {

class Store;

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

// `now` stamps analyzedOn; invalid: the current time.
RecordingAnalysis analyze(const std::shared_ptr<Store> &store, const ObjectId &recordingId,
                          const CallAnalysisSettings &settings, QDateTime now = {});

// The sound file of a recording: its session's filelocation joined with its filename.
QString soundPath(const QString &filelocation, const QString &filename);

} // namespace RecordingCallAnalysis
} // namespace tessivar
