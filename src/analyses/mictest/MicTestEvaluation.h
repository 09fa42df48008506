#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <functional>

namespace tessivar {

class Session;

// One selected session as the measuring worker needs it.
struct MicTestSession {
    QDateTime sampledate;
    QString folder;  // empty when the session's folder is invalid
};

// One measured microphone test recording.
struct MicTestEntry {
    QDateTime sampledate;
    float rms = 0;  // 0 to 1
    QString path;
};

// What a run found: the levels in session order, and the test recordings it had to pass
// over, each with the reason (too short, not a readable sound).
struct MicTestRun {
    QList<MicTestEntry> entries;
    QStringList skipped;
};

// The horizontal axis of the levels over the nights, in seconds from the first entry's
// date.
struct MicTestAxis {
    double location = 0;
    double length = 0;
    double major = 86400;
    int minorTicks = 0;
    bool labelsTurned = false;
};

// The tolerance bands around a clicked level v: 0.5 v to 1.5 v and 0.71 v to 1.29 v.
struct MicTestBands {
    double outerLow = 0;
    double outerHigh = 0;
    double innerLow = 0;
    double innerHigh = 0;
};

// The microphone test evaluation: the recorders' own test recordings ("MicTest…" files in
// the session folders) measured over a 50 ms window and laid out over the sessions' dates.
// gather() on the GUI thread, evaluate() on a worker, the rest anywhere.
namespace MicTestEvaluation {

inline const QString NamePrefix = QStringLiteral("MicTest");
// The measured window: 62.5 ms into a recording at 500 kHz, 50 ms long.
constexpr std::int64_t FirstSample = 31250;
constexpr std::int64_t SampleCount = 25000;

// The sessions sorted by sample date (equal dates keep their order).
QList<MicTestSession> gather(const QList<Session *> &sessions);

// The level of one recording: RMS x sqrt(2) of the window, capped at 1. The error names the
// file (SampleWindow's codes tell short from unreadable ones).
Result<float> levelOf(const QString &path);

// Lists each session folder's own files (never its subfolders) whose names begin with
// "MicTest", by name, and measures them. A folder that cannot be listed is logged with its
// reason. Empty when cancelled (check the token); `progress` gets the share done.
MicTestRun evaluate(const QList<MicTestSession> &sessions, const CancellationToken &token = {},
                    const std::function<void(double)> &progress = {});

// Chart pieces: x of each entry (seconds from the first entry's date), the axis for n
// entries, the labels and the bands.
QList<QPointF> points(const QList<MicTestEntry> &entries);
MicTestAxis axis(const QList<MicTestEntry> &entries);
// "Sampling from <first> to <last>", dates in the medium style without time, in `zone`.
QString axisTitle(const QList<MicTestEntry> &entries, const QLocale &locale,
                  const QTimeZone &zone = QTimeZone::systemTimeZone());
// "dd.MM." of the day `seconds` after `reference`, in `zone`.
QString dayLabel(double seconds, const QDateTime &reference,
                 const QTimeZone &zone = QTimeZone::systemTimeZone());
// 0.1 as "10%".
QString percentLabel(double value, const QLocale &locale);
MicTestBands bands(double level);

} // namespace MicTestEvaluation
} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::MicTestRun)
