#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

class QObject;

namespace tessivar {

class EVDocument;
class Recording;
class UserInterfaceService;

// Offsets of a time shift as calendar components: a day keeps the clock time across a change
// of daylight-saving time; hours, minutes and seconds are elapsed time.
struct DateOffset {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The recorder log of one session folder, read once for the names asked about: for each
// name, the first line that holds it as a whole tab-separated field, ignoring case. Plain
// value; any thread.
class RecorderLogIndex {
public:
    // "LOGFILE.TXT" in `folder`, its encoding detected from its bytes (Mac OS Roman when
    // nothing else fits). An error naming the file when it is missing, not text, or empty.
    static Result<RecorderLogIndex> load(const QString &folder, const QStringList &names);
    static RecorderLogIndex fromText(const QString &text, const QStringList &names);

    // The logged time of the line that names `filename` (one of the names indexed): its
    // second and third fields, "dd.MM.yy" and "HH:mm:ss" in `zone`. None when no line names
    // the file, the line has fewer than three fields or they are no date.
    std::optional<QDateTime> timeOf(const QString &filename, const QTimeZone &zone) const;

private:
    QHash<QString, QString> m_lineOf; // case-folded name -> its first line; absent: none
};

// What the recording and session time commands change, on the document's selection. Every
// change goes into the document's undo stack, one named step per command; nothing is saved.
// GUI thread (the document's context).
namespace RecordingTimes {

// `time` plus `offset` with the Gregorian calendar in `zone`: days first as calendar days,
// then the rest as elapsed seconds. An invalid time stays invalid.
QDateTime shifted(const QDateTime &time, const DateOffset &offset, const QTimeZone &zone);

// What re-timing from the logs needs of the window.
struct LogServices {
    UserInterfaceService *ui = nullptr; // required: the two "Logfile error" alerts
    QObject *window = nullptr;          // the alerts' window
    std::function<void()> beep;         // before a recording's alert; may be empty
    QTimeZone zone = QTimeZone::systemTimeZone();
};
// Re-times the selected recordings from their sessions' "LOGFILE.TXT": one alert per
// session whose log is unusable, one per recording the log does not time; Cancel in either
// stops, keeping the times set so far. Sessions with an invalid folder are skipped
// silently. Undo "Adjust recording time". Answers how many recordings got a time.
int adjustRecordingTimeFromLogfile(EVDocument &document, const LogServices &services);

// Years below 2001 of the selected recordings' times (in `zone`) get 2000 added; the clock
// time and day stay. Answers how many changed.
int fixEraTimeError(EVDocument &document, const QTimeZone &zone = QTimeZone::systemTimeZone());

// Adds `offset` (none: nothing) to every selected recording's time. Undo "Adjust recording
// time", also without an offset.
void adjustRecordingsBySeconds(EVDocument &document, const std::optional<DateOffset> &offset,
                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// Adds `offset` to the start and/or stop time of every selected session; the sample date
// stays. Undo "Adjust session times", also when nothing changes.
void adjustSessionsBySeconds(EVDocument &document, const std::optional<DateOffset> &offset,
                             bool start, bool stop,
                             const QTimeZone &zone = QTimeZone::systemTimeZone());

// Lengths from file sizes, in three steps: the plan on the GUI thread, the sizes on a worker,
// the lengths on the GUI thread.
struct DurationItem {
    ObjectId recording;
    QString path;        // the session folder joined with the file name
    float divisor = 0;   // bytes per second (2 x sample rate); 0: the length stays
};
QList<DurationItem> durationPlan(const QList<Recording *> &recordings);
// Size in bytes of each path, -1 where nothing is; `progress` (may be empty) gets the number
// done after each. Stops early, answering fewer sizes, when cancelled. Any thread.
QList<qint64> fileSizes(const QList<DurationItem> &plan, const CancellationToken &cancel = {},
                        const std::function<void(int done)> &progress = {});
// Sets length = size / divisor for every item with a size and a divisor; items past the
// end of `sizes` stay. Undo "Reset recording durations". Answers how many changed.
int applyDurations(EVDocument &document, const QList<DurationItem> &plan,
                   const QList<qint64> &sizes);

} // namespace RecordingTimes
} // namespace tessivar
