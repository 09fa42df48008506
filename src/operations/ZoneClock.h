#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <limits>
#include <utility>

namespace tessivar {

// Clock times of instants in one zone, its offsets looked up once per hour: a file of many
// recordings asks about the same few hours again and again. One per run; not thread-safe.
class ZoneClock {
public:
    explicit ZoneClock(QTimeZone zone) : m_zone(std::move(zone)) {}

    // "HH:mm:ss" of `time` in the zone; empty for an invalid time.
    QString clockText(const QDateTime &time)
    {
        if (!time.isValid())
            return {};
        const qint64 seconds = time.toSecsSinceEpoch();
        const qint64 hour = seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
        if (hour != m_hour) {
            m_hour = hour;
            m_offset = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(hour * 3600,
                                                                          QTimeZone::utc()));
        }
        return dayClock(seconds + m_offset);
    }

    // "HH:mm:ss" of a count of seconds since the epoch's midnight.
    static QString dayClock(qint64 seconds)
    {
        const qint64 inDay = ((seconds % 86400) + 86400) % 86400;
        return QString::asprintf("%02d:%02d:%02d", int(inDay / 3600), int(inDay / 60 % 60),
                                 int(inDay % 60));
    }

private:
    QTimeZone m_zone;
    qint64 m_hour = std::numeric_limits<qint64>::min();
    int m_offset = 0;
};

} // namespace tessivar
