#pragma once

#include "reports/ActivityMeasures.h"

#include <QDate>
#include <QTimeZone>

#include <functional>
#include <limits>

namespace tessivar {

class EVSunTimes;

// The place the table analyses compute sun times for: a coordinate of 0 means "not known"
// and stands for 11.0 E or 52.0 N, each on its own.
struct AnalysisSite {
    double longitude = 0;
    double latitude = 0;

    static constexpr double DefaultLongitude = 11.0;
    static constexpr double DefaultLatitude = 52.0;
    AnalysisSite withDefaults() const
    {
        return {longitude == 0 ? DefaultLongitude : longitude,
                latitude == 0 ? DefaultLatitude : latitude};
    }
};

// Sunset of an evening and the following sunrise as clock hours (hour + minute / 60).
// Where the sun routine refuses a day, sunset is +inf and sunrise -inf: no hour is in
// that night.
struct SunHours {
    double sunset = 0;
    double sunrise = 0;
    static SunHours none();
    bool isNone() const;
};

// The sun hours of a calendar day at a place.
using SunHoursOfDay = std::function<SunHours(const QDate &day)>;
// The real ones, from the sun-times service in its zone; `site` gets its defaults first.
SunHoursOfDay sunHoursAt(const EVSunTimes &sun, const AnalysisSite &site);

// The wall clock of instants given in seconds since the epoch, in one zone, fast enough for
// a table walk: the zone's offset comes from the activity measures' clock, which keeps it
// between transitions, the day's date is kept until the day changes. One per walk; one
// thread.
class RowClock {
public:
    explicit RowClock(QTimeZone zone = QTimeZone::systemTimeZone());

    struct Reading {
        QDate date;
        int dayOfYear = 0;  // 1 for 1 January
        double hours = 0;   // hour + minute / 60, seconds dropped
    };
    Reading at(qint64 secs);

private:
    LocalClock m_offsets;
    qint64 m_day = std::numeric_limits<qint64>::min();
    QDate m_date;
    int m_dayOfYear = 0;
};

// The night test of the table walks: the sun hours of the day last seen, recomputed when a
// row's day of the year differs from it. A row is a night row when its clock hour is at or
// after sunset or at or before sunrise. One per walk; one thread.
class NightTest {
public:
    explicit NightTest(SunHoursOfDay sun) : m_sun(std::move(sun)) {}

    // Moves to the day of `reading` (recomputing only on a new day of the year) and tells
    // whether its hour lies in the night.
    bool isNight(const RowClock::Reading &reading);
    const SunHours &hours() const { return m_hours; }

private:
    SunHoursOfDay m_sun;
    int m_dayOfYear = -1;
    SunHours m_hours;
};

} // namespace tessivar
