#pragma once

#include "import/FolderRecorderReader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessivar {

// What one recorder folder becomes: the values of its session and of each recording, as
// plain values, worked out off the main thread and written to the store in one piece.
struct FolderRecordingPlan {
    QString filename;
    std::optional<float> temperature;  // whole degrees
    QString latitude;                  // decimal degrees; empty: none
    QString longitude;
    float length = 0;                  // s
    QDateTime recordingTime;           // invalid: none
};

struct FolderSessionPlan {
    QString folder;
    QString filecode;
    QDateTime start;
    QDateTime end;         // invalid: neither the log nor the files give one
    QDateTime sampledate;  // the start's day at 12:00
    bool incorrectDate = false;  // no start was found; the start is the present moment
    std::optional<qint64> samplerate;
    QString timeZone;      // whole hours off GMT now, truncated toward zero
    QList<FolderRecordingPlan> recordings;
    int recordingsWithoutRate = 0;  // given length 0 for want of a sample rate
    QList<FolderRecorder::BadFile> badFiles;
    QString listingError;
};

namespace FolderRecorder {

// The session of one folder, with the log's lines (empty: no log), in `zone` at `now`.
// Reads the sizes and dates of the sound files. Pure apart from that; any thread.
FolderSessionPlan planSession(const FolderReading &reading, const QStringList &logLines,
                              const QTimeZone &zone, const QDateTime &now);

} // namespace FolderRecorder
} // namespace tessivar
