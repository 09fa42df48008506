#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace tessivar {

class EVMoonPhase;
class EVSunTimes;

// The sun times of one day of a graph's year: the evening's sunset and the sunrise that
// ends the night (computed for the same day, dated the next morning). Both invalid when
// the solar routine refused the day (far north, a year out of its range).
struct SunDay {
    QDate date;
    QDateTime sunset;
    QDateTime sunrise;
};

// A new or full moon the graphs mark: the day index from 1 January and which kind.
struct MoonMark {
    int index = 0;
    bool full = false;
    friend bool operator==(const MoonMark &, const MoonMark &) = default;
};

// The year's sun times and moons, as the sun-times and yearly graphs draw them. Pure
// functions; any thread.
namespace SunYear {

// Where the graphs stand when a place has no coordinates of its own.
constexpr double SunGraphLatitude = 49.0;
constexpr double SunGraphLongitude = 11.0;
constexpr double YearlyGraphLatitude = 53.1099349;
constexpr double YearlyGraphLongitude = 8.4604384;

// `days` consecutive days from `first` (midnight of each day in the calculator's zone).
QList<SunDay> sunData(const EVSunTimes &sun, const QDate &first, int days, double latitude,
                      double longitude);

// The moons of `days` days from `first`: a day whose phase is above 0.96 is a full moon,
// below 0.05 a new moon; after a mark the next ten days are not tested, so that each moon
// is marked once.
QList<MoonMark> moonMarks(const EVMoonPhase &moon, const QDate &first, int days);

// Hours after midnight of an instant's wall clock in `zone` (hour + minute / 60; seconds
// dropped, as the graphs draw whole minutes).
double clockHours(const QDateTime &instant, const QTimeZone &zone);

int daysInYear(int year);

} // namespace SunYear
} // namespace tessivar
