#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tessivar {

class EVDocument;
class Recording;
class Session;

// Splitting a session that spans several nights into one new session per night: the
// defaults the split sheet opens with, and the split itself, one undo step. Main thread
// (it edits the document's main context).
namespace SessionNightSplit {

struct Defaults {
    QDateTime firstDay; // 12:00 on the day of the earliest recording
    QDateTime lastDay;  // 12:00 on the day of the latest recording
    int startHour = 20; // the earliest evening hour (13..20) seen, else 20
    int endHour = 6;    // the latest morning hour (6..11) seen, else 6
};
// From the recording times the recordings list shows (after its filter), in `zone`.
// Invalid times are skipped; without any time both days are invalid.
Defaults splitDefaults(const QList<QDateTime> &recordingTimes, const QTimeZone &zone);

// An hour as the sheet's fields show it: a space-padded two-character number.
QString hourText(int hour);
// The hour typed into a field: trimmed, text that is no number reads 0, kept within 0..23.
int readHour(const QString &text);

// The recordings the recordings list shows (after its filter); headless: the recordings of
// the selected sessions.
QList<Recording *> listedRecordings(EVDocument &document);

struct Request {
    QDateTime startDate; // the first night's date (12:00 of its day)
    QDateTime endDate;   // the last night's date
    int startHour = 20;  // each night starts at this hour of its day ...
    int endHour = 6;     // ... and ends at this hour of the next day
};

// Makes one copy of `source` per night from startDate while the night date is less than
// 10 s past endDate; each takes the recordings of `recordings` (the listed ones) whose
// time lies in [its start, its stop]. A recording in two windows (overlapping hours) ends
// in the later night. Every session the split touched is recounted; the new sessions join
// the document's session list and the last one is selected; one undo step ("Split
// Session") and a save. Returns the new sessions in night order; the save error, if any,
// is logged.
QList<Session *> split(EVDocument &document, Session &source,
                       const QList<Recording *> &recordings, const Request &request);

} // namespace SessionNightSplit

} // namespace tessivar
