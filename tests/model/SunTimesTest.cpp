#include "model/EVSunTimes.h"
#include "model/SolarPosition.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using namespace tessivar;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

// ---- Independent reference -------------------------------------------------------------
// Solar coordinates by the low-precision almanac series in Julian centuries (apparent
// longitude with nutation and aberration, equation of time from the obliquity), evaluated
// at the event itself by iteration. Shares no formula with the code under test.

struct RefSun {
    double declination;    // degrees
    double equationOfTime; // minutes
};

double julianDay(const QDateTime &t)
{
    return double(t.toMSecsSinceEpoch()) / 86400000.0 + 2440587.5;
}

RefSun referenceSun(double jd)
{
    const double T = (jd - 2451545.0) / 36525.0;
    const double L0 = std::fmod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    const double C = std::sin(M * kRad) * (1.914602 - T * (0.004817 + 0.000014 * T))
        + std::sin(2 * M * kRad) * (0.019993 - 0.000101 * T)
        + std::sin(3 * M * kRad) * 0.000289;
    const double omega = 125.04 - 1934.136 * T;
    const double lambda = L0 + C - 0.00569 - 0.00478 * std::sin(omega * kRad);
    const double eps0 = 23.0 + (26.0 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813)))
                                   / 60.0) / 60.0;
    const double eps = eps0 + 0.00256 * std::cos(omega * kRad);
    const double decl = std::asin(std::sin(eps * kRad) * std::sin(lambda * kRad)) / kRad;
    const double y = std::pow(std::tan(eps * kRad / 2.0), 2);
    const double eot = y * std::sin(2 * L0 * kRad) - 2 * e * std::sin(M * kRad)
        + 4 * e * y * std::sin(M * kRad) * std::cos(2 * L0 * kRad)
        - 0.5 * y * y * std::sin(4 * L0 * kRad) - 1.25 * e * e * std::sin(2 * M * kRad);
    return {decl, 4.0 * eot / kRad};
}

// Hour angle in degrees (afternoon positive) at instant t for east longitude lon.
double referenceHourAngle(const QDateTime &t, double lon, double eot)
{
    const double utcMinutes = t.toUTC().time().msecsSinceStartOfDay() / 60000.0;
    return (utcMinutes + eot + 4.0 * lon) / 4.0 - 180.0;
}

// The instant the sun's centre stands at `altitude` degrees on the morning (rising) or
// evening of `date` in the place's own zone; none when it stays above or below all day.
std::optional<QDateTime> referenceEvent(QDate date, const QTimeZone &zone, double lat,
                                        double lon, double altitude, bool rising)
{
    QDateTime t(date, QTime(12, 0), zone);
    for (int i = 0; i < 10; ++i) {
        const RefSun sun = referenceSun(julianDay(t));
        const double cosH = (std::sin(altitude * kRad)
                             - std::sin(lat * kRad) * std::sin(sun.declination * kRad))
            / (std::cos(lat * kRad) * std::cos(sun.declination * kRad));
        if (std::fabs(cosH) > 1.0)
            return std::nullopt;
        const double target = (rising ? -1.0 : 1.0) * std::acos(cosH) / kRad;
        double diff = target - referenceHourAngle(t, lon, sun.equationOfTime);
        diff = std::remainder(diff, 360.0);
        t = t.addMSecs(qint64(std::llround(diff * 4.0 * 60000.0)));
    }
    return t;
}

// Minutes of `t` counted from midnight of `day` on a clock `offset` seconds east of GMT.
double minutesFrom(QDate day, int offset, const QDateTime &t)
{
    const QDateTime midnight(day, QTime(0, 0), QTimeZone(offset));
    return double(midnight.msecsTo(t)) / 60000.0;
}

// A solar-position record set up the way the sun-times calculator sets it.
SolarPosition nightRecord(QDate day, int offset, double lat, double lon)
{
    SolarPosition r;
    initSolarPositionInput(&r);
    r.year = day.year();
    r.dayOfYear = day.dayOfYear();
    r.hour = 9;
    r.minute = 45;
    r.second = 37;
    r.timeZone = float(offset) / 3600.0f;
    r.latitude = float(lat);
    r.longitude = float(lon);
    r.temperature = 27.0f;
    r.pressure = 1006.0f;
    return r;
}

// Published sunrise and sunset times (standard refraction, the sun's upper limb at the
// horizon: centre at -0.833 degrees) for German cities in 2024, as printed in the regional
// press at the solstices (to the minute) and by the Berlin planetarium for the winter
// solstice (to the second). They tie the independent reference above to looked-up figures:
// if the reference is right at -0.833 degrees, its geometric (0 degree) times, which the
// routine is held to, are right too.
struct PublishedTimes {
    const char *name;
    double lat;
    double lon;
    QDate date;
    QTime sunrise;  // Europe/Berlin wall clock
    QTime sunset;
};

const PublishedTimes kPublished[] = {
    {"Berlin summer solstice", 52.52, 13.40, QDate(2024, 6, 20), QTime(4, 43), QTime(21, 33)},
    {"Munich summer solstice", 48.14, 11.58, QDate(2024, 6, 20), QTime(5, 13), QTime(21, 17)},
    {"Frankfurt summer solstice", 50.11, 8.68, QDate(2024, 6, 20), QTime(5, 15),
     QTime(21, 38)},
    {"Berlin winter solstice", 52.52, 13.40, QDate(2024, 12, 21), QTime(8, 14, 38),
     QTime(15, 54, 41)},
};

TEST(SunTimesReference, AgreesWithPublishedTimes)
{
    const QTimeZone berlin("Europe/Berlin");
    for (const PublishedTimes &p : kPublished) {
        for (const bool rising : {true, false}) {
            const auto ref = referenceEvent(p.date, berlin, p.lat, p.lon, -0.833, rising);
            ASSERT_TRUE(ref) << p.name;
            const QDateTime published(p.date, rising ? p.sunrise : p.sunset, berlin);
            // One minute of model error plus half a minute of the printed rounding, plus
            // the few hundred metres the towns' published reference points may lie away.
            EXPECT_LE(std::fabs(published.msecsTo(*ref) / 60000.0), 1.5)
                << p.name << (rising ? " sunrise " : " sunset ")
                << ref->toTimeZone(berlin).toString(Qt::ISODate).toStdString();
        }
    }
}

struct Place {
    const char *name;
    double lat;
    double lon;
    const char *zone;
    QDate date;
    double toleranceMinutes;
};

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// How far the routine may lie from the reference on an ordinary day.
constexpr double kOneMinute = 1.0;
// Beyond about 60 degrees near the equinoxes and in early summer, and only there: the routine
// takes the sun's declination once, at 09:45 local time, while the reference takes it at the
// event. By sunset the declination has drifted by up to about 0.15 degrees, and at latitude
// phi the horizon crossing moves by about tan(phi) times that in hour angle (4 minutes per
// degree): 1.2 to 1.75 minutes at Reykjavik and Tromso. A property of the routine, not of
// the conversion around it.
constexpr double kDeclinationDrift = 2.0;

// Ordinary days at mid, southern, equatorial and high (not polar) latitudes.
const Place kPlaces[] = {
    {"Franconia winter", 49.0, 11.0, "Europe/Berlin", d(2024, 1, 15), kOneMinute},
    {"Franconia equinox", 49.0, 11.0, "Europe/Berlin", d(2024, 3, 20), kOneMinute},
    {"Franconia summer-time start", 49.0, 11.0, "Europe/Berlin", d(2024, 3, 31), kOneMinute},
    {"Franconia midsummer", 49.0, 11.0, "Europe/Berlin", d(2024, 6, 21), kOneMinute},
    {"Franconia autumn equinox", 49.0, 11.0, "Europe/Berlin", d(2024, 9, 22), kOneMinute},
    {"Franconia summer-time end", 49.0, 11.0, "Europe/Berlin", d(2024, 10, 27), kOneMinute},
    {"Franconia midwinter", 49.0, 11.0, "Europe/Berlin", d(2024, 12, 21), kOneMinute},
    {"Franconia new year, common year", 49.0, 11.0, "Europe/Berlin", d(2023, 12, 31),
     kOneMinute},
    {"Franconia new year, leap year", 49.0, 11.0, "Europe/Berlin", d(2024, 12, 31),
     kOneMinute},
    {"Sydney summer", -33.87, 151.21, "Australia/Sydney", d(2024, 1, 15), kOneMinute},
    {"Sydney winter", -33.87, 151.21, "Australia/Sydney", d(2024, 6, 21), kOneMinute},
    {"Sydney summer-time start", -33.87, 151.21, "Australia/Sydney", d(2024, 10, 6),
     kOneMinute},
    {"Singapore equinox", 1.35, 103.82, "Asia/Singapore", d(2024, 3, 20), kOneMinute},
    {"Singapore November", 1.35, 103.82, "Asia/Singapore", d(2024, 11, 3), kOneMinute},
    {"Quito July", -0.18, -78.47, "America/Guayaquil", d(2024, 7, 1), kOneMinute},
    {"Ushuaia midsummer", -54.8, -68.3, "America/Argentina/Ushuaia", d(2024, 12, 21),
     kOneMinute},
    {"Reykjavik June", 64.15, -21.94, "Atlantic/Reykjavik", d(2024, 6, 1), kDeclinationDrift},
    {"Tromso March", 69.65, 18.96, "Europe/Oslo", d(2024, 3, 1), kDeclinationDrift},
    {"Tromso September", 69.65, 18.96, "Europe/Oslo", d(2024, 9, 15), kDeclinationDrift},
};

void PrintTo(const Place &place, std::ostream *os)
{
    *os << place.name;
}

class SunTimesAtPlace : public ::testing::TestWithParam<Place> {};

} // namespace

// The routine's sunset of the day and sunrise of the next day, in minutes from local
// midnight, against the reference for the sun's centre on the geometric horizon.
TEST_P(SunTimesAtPlace, RoutineMatchesReference)
{
    const Place &p = GetParam();
    const QTimeZone zone(p.zone);
    ASSERT_TRUE(zone.isValid()) << p.zone;
    const QDateTime datum(p.date, QTime(20, 0), zone);
    const int offset = zone.offsetFromUtc(datum);

    const auto refSunset = referenceEvent(p.date, zone, p.lat, p.lon, 0.0, false);
    const auto refSunrise = referenceEvent(p.date.addDays(1), zone, p.lat, p.lon, 0.0, true);
    ASSERT_TRUE(refSunset && refSunrise);

    SolarPosition r = nightRecord(p.date, offset, p.lat, p.lon);
    ASSERT_EQ(computeSolarPosition(&r), 0);
    EXPECT_NEAR(r.sunset, minutesFrom(p.date, offset, *refSunset), p.toleranceMinutes);

    if (p.date.dayOfYear() == p.date.daysInYear()) {
        r.year += 1;
        r.dayOfYear = 1;
    } else {
        r.dayOfYear += 1;
    }
    ASSERT_EQ(computeSolarPosition(&r), 0);
    EXPECT_NEAR(r.sunrise, minutesFrom(p.date.addDays(1), offset, *refSunrise),
                p.toleranceMinutes);
}

// The calculator's dates: sunset on the evening of the datum, sunrise the next morning,
// both truncated to the minute, so up to one minute early on top of the tolerance.
TEST_P(SunTimesAtPlace, CalculatorDatesMatchReference)
{
    const Place &p = GetParam();
    const QTimeZone zone(p.zone);
    const QDateTime datum(p.date, QTime(20, 0), zone);
    const auto refSunset = referenceEvent(p.date, zone, p.lat, p.lon, 0.0, false);
    const auto refSunrise = referenceEvent(p.date.addDays(1), zone, p.lat, p.lon, 0.0, true);
    ASSERT_TRUE(refSunset && refSunrise);

    const Result<SunTimes> times =
        EVSunTimes(zone).getSunTimesForLocation(datum, float(p.lon), float(p.lat));
    ASSERT_TRUE(times.ok()) << times.errorMessage().toStdString();
    const double tolerance = p.toleranceMinutes * 60.0;
    const double sunsetDelta = refSunset->msecsTo(times->sunset) / 1000.0;
    const double sunriseDelta = refSunrise->msecsTo(times->sunrise) / 1000.0;
    EXPECT_GE(sunsetDelta, -tolerance - 60.0) << times->sunset.toString(Qt::ISODate).toStdString();
    EXPECT_LE(sunsetDelta, tolerance);
    EXPECT_GE(sunriseDelta, -tolerance - 60.0)
        << times->sunrise.toString(Qt::ISODate).toStdString();
    EXPECT_LE(sunriseDelta, tolerance);
    EXPECT_EQ(times->sunset.toTimeZone(zone).date(), p.date);
    EXPECT_EQ(times->sunrise.toTimeZone(zone).date(), p.date.addDays(1));
}

INSTANTIATE_TEST_SUITE_P(Places, SunTimesAtPlace, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The times are those of the sun's centre on the geometric horizon, without refraction:
// the conventional sunset (upper limb, refraction 0.833 degrees) comes a few minutes later.
TEST(SunTimes, SunsetIsGeometricNotRefracted)
{
    const QTimeZone zone("Europe/Berlin");
    const QDate day(2024, 6, 21);
    const auto conventional = referenceEvent(day, zone, 49.0, 11.0, -0.833, false);
    ASSERT_TRUE(conventional);
    const int offset = zone.offsetFromUtc(QDateTime(day, QTime(20, 0), zone));
    SolarPosition r = nightRecord(day, offset, 49.0, 11.0);
    ASSERT_EQ(computeSolarPosition(&r), 0);
    const double later = minutesFrom(day, offset, *conventional) - r.sunset;
    EXPECT_GT(later, 4.0);
    EXPECT_LT(later, 8.0);
}

TEST(SunTimes, KeepsTheSecondOfTheDatumAndDatesTheSunriseNextDay)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime datum(QDate(2024, 6, 21), QTime(21, 13, 47), zone);
    ASSERT_EQ(zone.offsetFromUtc(datum), 7200);
    const Result<SunTimes> times = EVSunTimes(zone).getSunTimesForLocation(datum, 11.0f, 49.0f);
    ASSERT_TRUE(times.ok());
    const QDateTime sunset = times->sunset.toTimeZone(zone);
    const QDateTime sunrise = times->sunrise.toTimeZone(zone);
    EXPECT_EQ(sunset.date(), QDate(2024, 6, 21));
    EXPECT_EQ(sunset.time().hour(), 21);
    EXPECT_EQ(sunset.time().second(), 47);
    EXPECT_EQ(sunrise.date(), QDate(2024, 6, 22));
    EXPECT_EQ(sunrise.time().hour(), 5);
    EXPECT_EQ(sunrise.time().second(), 47);
}

// The same-date form computes the sunrise for the datum's own day (around the equinox the
// mornings change by about two minutes a day) but still dates it on the following day.
TEST(SunTimes, SameDateVariantTakesTheSunriseOfTheDatumsDay)
{
    const QTimeZone zone("Europe/Berlin");
    const QDate day(2024, 3, 20);
    const QDateTime datum(day, QTime(20, 0), zone);
    const EVSunTimes calculator(zone);
    const Result<SunTimes> next = calculator.getSunTimesForLocation(datum, 11.0f, 49.0f);
    const Result<SunTimes> same = calculator.getSunTimesForLocationSameDate(datum, 11.0f, 49.0f);
    ASSERT_TRUE(next.ok() && same.ok());
    EXPECT_EQ(same->sunset, next->sunset);
    EXPECT_EQ(same->sunrise.toTimeZone(zone).date(), day.addDays(1));

    const auto refSameDay = referenceEvent(day, zone, 49.0, 11.0, 0.0, true);
    ASSERT_TRUE(refSameDay);
    const QTime expected = refSameDay->toTimeZone(zone).time();
    const QTime answered = same->sunrise.toTimeZone(zone).time();
    EXPECT_NEAR(expected.msecsTo(answered) / 1000.0, -30.0, 90.0);
    EXPECT_GE(same->sunrise.secsTo(next->sunrise), -180); // next morning is earlier...
    EXPECT_LE(same->sunrise.secsTo(next->sunrise), -60);  // ...by one to three minutes
}

// The computer's zone, not the place's, gives the calendar and the clock: Berlin's at
// Sydney's coordinates. Sydney's evening is Berlin's morning, so the sunset falls on the
// Berlin day of the datum. The next day's sunrise comes before Berlin's midnight, a negative
// minute count (about -236, that is -3.93 h). Counted from the hour below (-4, minute 4)
// and dated on the following day, it lands on the Berlin evening of the datum; truncating
// the hour toward zero would put it an hour late.
TEST(SunTimes, ComputerZoneOtherThanThePlaces)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone sydney("Australia/Sydney");
    const double lat = -33.87, lon = 151.21;
    const QDate day(2024, 1, 15);
    const QDateTime datum(day, QTime(20, 0), berlin);
    const auto refSunset = referenceEvent(day, sydney, lat, lon, 0.0, false);
    const auto refSunrise = referenceEvent(day.addDays(1), sydney, lat, lon, 0.0, true);
    ASSERT_TRUE(refSunset && refSunrise);

    const Result<SunTimes> times =
        EVSunTimes(berlin).getSunTimesForLocation(datum, float(lon), float(lat));
    ASSERT_TRUE(times.ok()) << times.errorMessage().toStdString();
    const QDateTime sunset = times->sunset.toTimeZone(berlin);
    const QDateTime sunrise = times->sunrise.toTimeZone(berlin);
    // Truncated to the minute: up to one minute early on top of the tolerance.
    const double sunsetDelta = refSunset->msecsTo(times->sunset) / 1000.0;
    EXPECT_GE(sunsetDelta, -120.0) << sunset.toString(Qt::ISODate).toStdString();
    EXPECT_LE(sunsetDelta, 60.0) << sunset.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(sunset.date(), day);
    EXPECT_EQ(sunset.time().hour(), 10);

    const double sunriseDelta = refSunrise->msecsTo(times->sunrise) / 1000.0;
    EXPECT_GE(sunriseDelta, -120.0) << sunrise.toString(Qt::ISODate).toStdString();
    EXPECT_LE(sunriseDelta, 60.0) << sunrise.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(sunrise.date(), day);
    EXPECT_EQ(sunrise.time().hour(), 20);
    EXPECT_EQ(refSunrise->toTimeZone(berlin).time().hour(), 20);
}

// Where the sun does not rise or set the markers +-2999 minutes come out as times two days
// away (49:59 and -49:01), the calendar carrying into other days, months and years.
TEST(SunTimes, PolarMarkersCarryIntoNeighbouringDays)
{
    const QTimeZone zone("Europe/Oslo");
    struct Case {
        const char *name;
        QDate day;
        float sunset;
        float sunrise;
        QDateTime expectedSunset;
        QDateTime expectedSunrise;
    };
    auto at = [&zone](int y, int m, int dd, int h, int mi) {
        return QDateTime(QDate(y, m, dd), QTime(h, mi), zone);
    };
    const Case cases[] = {
        {"polar night", QDate(2024, 12, 21), -2999.0f, 2999.0f, at(2024, 12, 18, 23, 1),
         at(2024, 12, 24, 1, 59)},
        {"polar night at the leap year's end", QDate(2024, 12, 31), -2999.0f, 2999.0f,
         at(2024, 12, 28, 23, 1), at(2025, 1, 3, 1, 59)},
        {"polar day", QDate(2024, 6, 21), 2999.0f, -2999.0f, at(2024, 6, 23, 1, 59),
         at(2024, 6, 19, 23, 1)},
    };
    const EVSunTimes calculator(zone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime datum(c.day, QTime(12, 0), zone);
        const int offset = zone.offsetFromUtc(datum);
        SolarPosition r = nightRecord(c.day, offset, 69.65, 18.96);
        ASSERT_EQ(computeSolarPosition(&r), 0);
        EXPECT_EQ(r.sunset, c.sunset);
        EXPECT_EQ(r.sunrise, c.sunrise);
        EXPECT_FALSE(referenceEvent(c.day, zone, 69.65, 18.96, 0.0, false));

        const Result<SunTimes> times = calculator.getSunTimesForLocation(datum, 18.96f, 69.65f);
        ASSERT_TRUE(times.ok()) << times.errorMessage().toStdString();
        EXPECT_EQ(times->sunset, c.expectedSunset)
            << times->sunset.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(times->sunrise, c.expectedSunrise)
            << times->sunrise.toString(Qt::ISODate).toStdString();
    }
}

// Refused inputs give no sun times, an error naming the problem, and the decoder's line on
// standard error.
TEST(SunTimes, RefusedInputsGiveNoTimes)
{
    struct Case {
        const char *name;
        QDateTime datum;
        QTimeZone zone;
        float x;
        float y;
        const char *line;
        const char *message;
    };
    const QTimeZone berlin("Europe/Berlin");
    const Case cases[] = {
        {"year after 2050", QDateTime(QDate(2060, 6, 21), QTime(20, 0), berlin), berlin, 11.0f,
         49.0f, "S_decode ==> Please fix the year: 2060 [1950-2050]\n", "year 2060"},
        {"year before 1950", QDateTime(QDate(1949, 12, 31), QTime(20, 0), berlin), berlin,
         11.0f, 49.0f, "S_decode ==> Please fix the year: 1949 [1950-2050]\n", "year 1949"},
        {"latitude", QDateTime(QDate(2024, 6, 21), QTime(20, 0), berlin), berlin, 11.0f, 95.0f,
         "S_decode ==> Please fix the latitude: 95.000000\n", "latitude 95"},
        {"longitude", QDateTime(QDate(2024, 6, 21), QTime(20, 0), berlin), berlin, -200.0f,
         49.0f, "S_decode ==> Please fix the longitude: -200.000000\n", "longitude -200"},
        {"clock 13 h east of GMT", QDateTime(QDate(2024, 6, 21), QTime(20, 0)),
         QTimeZone(13 * 3600), 11.0f, 49.0f,
         "S_decode ==> Please fix the time zone: 13.000000\n", "13 h from GMT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EVSunTimes calculator(c.zone);
        ::testing::internal::CaptureStderr();
        const Result<SunTimes> times = calculator.getSunTimesForLocation(c.datum, c.x, c.y);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(times.ok());
        EXPECT_EQ(err, c.line);
        EXPECT_TRUE(times.errorMessage().contains(QLatin1String(c.message)))
            << times.errorMessage().toStdString();
    }
}

// A record straight from initialisation holds only markers: every date, time and place
// field is refused, and nothing is computed.
TEST(SolarPositionRoutine, RefusesTheUnsetMarkers)
{
    SolarPosition r;
    initSolarPositionInput(&r);
    r.sunset = 123.0f;
    const long code = computeSolarPosition(&r);
    const long expected = (1L << SolarPosition::YearError) | (1L << SolarPosition::DayOfYearError)
        | (1L << SolarPosition::HourError) | (1L << SolarPosition::MinuteError)
        | (1L << SolarPosition::SecondError) | (1L << SolarPosition::TimeZoneError)
        | (1L << SolarPosition::LatitudeError) | (1L << SolarPosition::LongitudeError);
    EXPECT_EQ(code, expected);
    EXPECT_EQ(r.sunset, 123.0f);

    // Day 366 passes in a common year (it is 1 January of the next), 367 never does.
    r = nightRecord(QDate(2023, 6, 1), 0, 49.0, 11.0);
    r.dayOfYear = 366;
    EXPECT_EQ(computeSolarPosition(&r), 0);
    r.year = 2024;
    r.dayOfYear = 367;
    EXPECT_EQ(computeSolarPosition(&r), 1L << SolarPosition::DayOfYearError);
}

// Elevation (with refraction) and azimuth of a moment against the reference's position.
TEST(SolarPositionRoutine, PositionMatchesReference)
{
    struct Case {
        const char *name;
        double lat;
        double lon;
        QDateTime utc;
    };
    const Case cases[] = {
        {"Franconia morning", 49.0, 11.0, QDateTime(QDate(2024, 6, 21), QTime(6, 30), Qt::UTC)},
        {"Franconia afternoon", 49.0, 11.0,
         QDateTime(QDate(2024, 11, 5), QTime(14, 10), Qt::UTC)},
        {"Sydney morning", -33.87, 151.21,
         QDateTime(QDate(2024, 1, 15), QTime(22, 0), Qt::UTC)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SolarPosition r;
        initSolarPositionInput(&r);
        r.year = c.utc.date().year();
        r.dayOfYear = c.utc.date().dayOfYear();
        r.hour = c.utc.time().hour();
        r.minute = c.utc.time().minute();
        r.second = 0;
        r.timeZone = 0.0f;
        r.latitude = float(c.lat);
        r.longitude = float(c.lon);
        ASSERT_EQ(computeSolarPosition(&r), 0);

        const RefSun sun = referenceSun(julianDay(c.utc));
        const double ha = referenceHourAngle(c.utc, c.lon, sun.equationOfTime) * kRad;
        const double dec = sun.declination * kRad;
        const double lat = c.lat * kRad;
        const double sinEl = std::sin(lat) * std::sin(dec)
            + std::cos(lat) * std::cos(dec) * std::cos(ha);
        const double el = std::asin(sinEl) / kRad;
        double az = std::atan2(std::sin(ha),
                               std::cos(ha) * std::sin(lat) - std::tan(dec) * std::cos(lat))
                / kRad + 180.0;
        // Saemundsson's refraction for a true altitude, in degrees.
        const double refraction = 1.02 / std::tan((el + 10.3 / (el + 5.11)) * kRad) / 60.0;

        EXPECT_NEAR(r.elevationEtr, el, 0.03);
        EXPECT_NEAR(r.elevationRefracted, el + refraction, 0.03);
        EXPECT_NEAR(r.azimuth, az, 0.05);
    }
}

TEST(SunTimes, DayOfYearInTheCalculatorsZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const EVSunTimes calculator(berlin);
    EXPECT_EQ(calculator.dayOfYearForDate(QDateTime(QDate(2024, 1, 1), QTime(0, 0), berlin)),
              1);
    EXPECT_EQ(calculator.dayOfYearForDate(QDateTime(QDate(2024, 12, 31), QTime(23, 0), berlin)),
              366);
    EXPECT_EQ(calculator.dayOfYearForDate(QDateTime(QDate(2023, 12, 31), QTime(12, 0), berlin)),
              365);
    // 23:30 GMT on 29 February is already 1 March in Berlin.
    EXPECT_EQ(calculator.dayOfYearForDate(QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC)),
              61);
}

TEST(SunTimes, DictionaryForm)
{
    const QTimeZone berlin("Europe/Berlin");
    const EVSunTimes calculator(berlin);
    const QDateTime datum(QDate(2024, 8, 3), QTime(22, 5, 9), berlin);
    const QVariantMap in{{QStringLiteral("datum"), datum},
                         {QStringLiteral("xcoord"), 11.0f},
                         {QStringLiteral("ycoord"), 49.0f}};
    const Result<QVariantMap> out = calculator.getSunTimesForLocation(in);
    const Result<SunTimes> typed = calculator.getSunTimesForLocation(datum, 11.0f, 49.0f);
    ASSERT_TRUE(out.ok() && typed.ok());
    EXPECT_EQ(out->size(), 2);
    EXPECT_EQ(out->value(QStringLiteral("sunset")).toDateTime(), typed->sunset);
    EXPECT_EQ(out->value(QStringLiteral("sunrise")).toDateTime(), typed->sunrise);

    QVariantMap missing = in;
    missing.remove(QStringLiteral("ycoord"));
    EXPECT_FALSE(calculator.getSunTimesForLocationSameDate(missing).ok());
    missing = in;
    missing.remove(QStringLiteral("datum"));
    EXPECT_FALSE(calculator.getSunTimesForLocation(missing).ok());
}
