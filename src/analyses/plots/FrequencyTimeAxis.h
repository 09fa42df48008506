#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace tessivar {

// The time axis of the frequency plot: its reference moment, its labels (one per unit
// boundary) and where a recording's time lies on it. One session gets hours of its night;
// several get one unit per day, either continuous or with the daytime folded away so that
// each night fills a unit. Calendar work in the local time zone. Pure; any thread.
namespace FrequencyTimeAxis {

struct SessionSpan {
    QDateTime starttime;
    QDateTime stoptime;
};

struct Axis {
    QDateTime refDate;
    QStringList timesArray;
    // Axis units shown: one less than the labels.
    int units() const { return int(timesArray.size()) - 1; }
};

// The axis for the selected sessions. Without sessions the labels are "00:00", "00:00" and
// `previousRefDate` stays the reference.
Axis setupTimesArray(const QList<SessionSpan> &sessions, const QDateTime &previousRefDate);

// Where a recording made at `recordingTime` lies, in axis units. One session: hours since
// the reference. Several: days since the reference with `showIntervals`, else nights only
// (a night from 18:00 to 06:00 after day k spans k + 0.5 to k + 1.5).
double timeOfRecording(const QDateTime &recordingTime, const QDateTime &refDate,
                       int sessionCount, bool showIntervals);

} // namespace FrequencyTimeAxis
} // namespace tessivar
