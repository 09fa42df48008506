/*
 * Builds the frequency plot's time axis from the selected sessions and places recording times on
 * it, all in local time. setupTimesArray picks the reference moment and the labels.
 * timeOfRecording must be given that reference and the same session count, so that positions agree
 * with the labels: hours for one session, day numbers for several.
 */
#include "analyses/plots/FrequencyTimeAxis.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tessivar::FrequencyTimeAxis {

namespace {

QDateTime local(const QDateTime &time)
{
    return time.toLocalTime();
}

QDateTime toWholeHour(const QDateTime &time)
{
    const QDateTime t = local(time);
    // Minutes and seconds are dropped, so a start at 20:37 gives a reference of 20:00 on that day.
    return QDateTime(t.date(), QTime(t.time().hour(), 0), Qt::LocalTime);
}

QString hourLabel(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

} // namespace

Axis setupTimesArray(const QList<SessionSpan> &sessions, const QDateTime &previousRefDate)
{
    Axis axis;
    if (sessions.isEmpty()) {
        axis.refDate = previousRefDate;
        // Two labels keep one axis unit even when there is nothing to show.
        axis.timesArray = {QStringLiteral("00:00"), QStringLiteral("00:00")};
        return axis;
    }
    if (sessions.size() == 1) {
        const SessionSpan &session = sessions.first();
        axis.refDate = toWholeHour(session.starttime);
        const int first = local(session.starttime).time().hour();
        // Example: a start at 20:30 and a stop at 05:10 give hours 20 to 30, labelled 20:00 to
        // 23:00 and then 00:00 to 06:00.
        const int last = local(session.stoptime).time().hour() + 25;
        // Up to the stop hour of the next day: a night past midnight ends there, and a
        // session that stops before midnight still shows the whole evening up to 24:00.
        for (int h = first; h <= last; ++h)
            axis.timesArray.append(hourLabel(h <= 23 ? h : h - 24));
        return axis;
    }
    QDateTime earliest = sessions.first().starttime;
    QDateTime latest = sessions.first().stoptime;
    for (const SessionSpan &session : sessions) {
        // Invalid times are skipped. Both ends start from the first session's values, and a valid
        // later time replaces an invalid one.
        if (session.starttime.isValid() && (!earliest.isValid() || session.starttime < earliest))
            earliest = session.starttime;
        if (session.stoptime.isValid() && (!latest.isValid() || session.stoptime > latest))
            latest = session.stoptime;
    }
    // With several sessions, whole days are counted from local midnight of the earliest start.
    axis.refDate = QDateTime(local(earliest).date(), QTime(0, 0), Qt::LocalTime);
    const QDateTime end = toWholeHour(latest);
    const int endHour = end.time().hour();
    const qint64 hours = qint64(std::ceil(double(axis.refDate.secsTo(end)) / 3600.0));
    // The limit is the number of hours up to midnight after the last stop's day. Example: the
    // earliest start is day 0 at 19:00 and the latest stop is day 2 at 05:30; this gives 53 hours,
    // end hour 5 and a limit of 72, so the labels are 0 to 3.
    for (qint64 k = 0; k <= hours + 24 - endHour; k += 24)
        axis.timesArray.append(QString::number(k / 24));
    return axis;
}

double timeOfRecording(const QDateTime &recordingTime, const QDateTime &refDate,
                       int sessionCount, bool showIntervals)
{
    // Fractional hours from the reference to the recording, negative before the reference.
    double t = double(refDate.msecsTo(recordingTime)) / 1000.0 / 60.0 / 60.0;
    if (sessionCount < 2)
        return t;
    // With intervals, each day is one unit. Otherwise the fold below gives 0.5 for 18:00 on day 0
    // (t = 18), 1.5 for 06:00 on day 1 (t = 30) and 1.5 again for 18:00 on day 1 (t = 42), so
    // consecutive nights join.
    if (showIntervals)
        return t / 24.0;
    // Every 24 hours past the first noon, 12 hours of daytime are folded away.
    return (t - std::max(0.0, 12.0 * std::floor((t - 12.0) / 24.0)) - 12.0) / 12.0;
}

} // namespace tessivar::FrequencyTimeAxis
