#include "model/SolarPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tessivar {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

using F = SolarPosition::Function;

// Each output needs the quantities of others; widen the asked set to all it depends on.
unsigned withDependencies(unsigned functions)
{
    if (functions & F::Prime)
        functions |= F::AirMass;
    if (functions & F::AirMass)
        functions |= F::Refraction;
    if (functions & F::Irradiance)
        functions |= F::Refraction | F::Azimuth;
    if (functions & (F::Refraction | F::Azimuth))
        functions |= F::ZenithEtr;
    if (functions & F::ShadowBand)
        functions |= F::SunriseSunset;
    if (functions & (F::ZenithEtr | F::SunriseSunset))
        functions |= F::Geometry;
    return functions;
}

double normalise(double value, double range)
{
    value -= range * std::trunc(value / range);
    if (value < 0.0)
        value += range;
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

long validate(const SolarPosition &r, unsigned functions)
{
    long code = 0;
    auto refuse = [&code](SolarPosition::ErrorBit bit) { code |= 1L << bit; };

    if (r.year < 1950 || r.year > 2050)
        refuse(SolarPosition::YearError);
    if (functions & F::DayOfYearInput) {
        if (r.dayOfYear < 1 || r.dayOfYear > 366)
            refuse(SolarPosition::DayOfYearError);
    } else {
        if (r.month < 1 || r.month > 12)
            refuse(SolarPosition::MonthError);
        if (r.day < 1 || r.day > 31)
            refuse(SolarPosition::DayError);
    }
    if (r.hour < 0 || r.hour > 24)
        refuse(SolarPosition::HourError);
    if (r.minute < 0 || r.minute > 59)
        refuse(SolarPosition::MinuteError);
    if (r.second < 0 || r.second > 59)
        refuse(SolarPosition::SecondError);
    if (r.hour == 24 && r.minute > 0)
        refuse(SolarPosition::MinuteError);
    if (r.hour == 24 && r.second > 0)
        refuse(SolarPosition::SecondError);
    if (std::fabs(r.timeZone) > 12.0f)
        refuse(SolarPosition::TimeZoneError);
    if (r.interval < 0 || r.interval > 28800)
        refuse(SolarPosition::IntervalError);
    if (std::fabs(r.latitude) > 90.0f)
        refuse(SolarPosition::LatitudeError);
    if (std::fabs(r.longitude) > 180.0f)
        refuse(SolarPosition::LongitudeError);
    if ((functions & F::Refraction) && std::fabs(r.temperature) > 100.0f)
        refuse(SolarPosition::TemperatureError);
    if ((functions & (F::Refraction | F::AirMass))
        && (r.pressure < 0.0f || r.pressure > 2000.0f))
        refuse(SolarPosition::PressureError);
    if ((functions & F::Irradiance) && std::fabs(r.tilt) > 180.0f)
        refuse(SolarPosition::TiltError);
    if ((functions & F::Irradiance) && (r.aspect < 0.0f || r.aspect > 360.0f))
        refuse(SolarPosition::AspectError);
    if (functions & F::ShadowBand) {
        if (r.shadowBandWidth < 1.0f || r.shadowBandWidth > 100.0f)
            refuse(SolarPosition::ShadowBandWidthError);
        if (r.shadowBandRadius < 1.0f || r.shadowBandRadius > 100.0f)
            refuse(SolarPosition::ShadowBandRadiusError);
        if (std::fabs(r.shadowBandSky) > 1.0f)
            refuse(SolarPosition::ShadowBandSkyError);
    }
    return code;
}

void deriveCalendarDate(SolarPosition &r, unsigned functions)
{
    const int leap = isLeapYear(r.year) ? 1 : 0;
    if (functions & F::DayOfYearInput) {
        // Day 366 of a common year stays in December (as day 32): it is a valid input that
        // stands for 1 January of the next year in the day count below.
        int month = 12;
        while (month > 1 && r.dayOfYear <= kDaysBeforeMonth[leap][month])
            --month;
        r.month = month;
        r.day = r.dayOfYear - kDaysBeforeMonth[leap][month];
    } else {
        r.dayOfYear = kDaysBeforeMonth[leap][r.month] + r.day;
    }
}

void computeGeometry(SolarPosition &r)
{
    r.dayAngle = float(360.0 * (r.dayOfYear - 1) / 365.0);
    const double dayAngle = r.dayAngle * kDegToRad;
    // Spencer's Fourier series of the Earth's radius vector.
    r.earthRadiusVector = float(1.000110 + 0.034221 * std::cos(dayAngle)
                                + 0.001280 * std::sin(dayAngle)
                                + 0.000719 * std::cos(2.0 * dayAngle)
                                + 0.000077 * std::sin(2.0 * dayAngle));

    // Universal time at the middle of the interval, in hours.
    double universal = r.hour * 3600.0 + r.minute * 60.0 + r.second - r.interval / 2.0;
    universal = universal / 3600.0 - r.timeZone;
    r.universalTime = float(universal);

    // Day count from 1949, valid for the years 1950-2050 where every fourth year is a leap
    // year; a day of year past the year's end simply continues into the next year.
    const int delta = r.year - 1949;
    const int leapDays = delta / 4;
    const double julian = 32916.5 + delta * 365.0 + leapDays + r.dayOfYear + universal / 24.0;
    r.julianDay = julian;
    const double ecTime = julian - 51545.0;
    r.ecTime = ecTime;

    const double meanLongitude = normalise(280.460 + 0.9856474 * ecTime, 360.0);
    const double meanAnomaly = normalise(357.528 + 0.9856003 * ecTime, 360.0);
    const double anomalyRad = meanAnomaly * kDegToRad;
    const double eclipticLongitude = normalise(meanLongitude + 1.915 * std::sin(anomalyRad)
                                                   + 0.020 * std::sin(2.0 * anomalyRad),
                                               360.0);
    const double obliquity = 23.439 - 4.0e-07 * ecTime;
    r.meanLongitude = float(meanLongitude);
    r.meanAnomaly = float(meanAnomaly);
    r.eclipticLongitude = float(eclipticLongitude);
    r.eclipticObliquity = float(obliquity);

    const double lambda = eclipticLongitude * kDegToRad;
    const double epsilon = obliquity * kDegToRad;
    const double declination = std::asin(std::sin(epsilon) * std::sin(lambda)) * kRadToDeg;
    double ascension = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda))
        * kRadToDeg;
    if (ascension < 0.0)
        ascension += 360.0;
    r.declination = float(declination);
    r.rightAscension = float(ascension);

    const double gmst = normalise(6.697375 + 0.0657098242 * ecTime + universal, 24.0);
    const double lmst = normalise(gmst * 15.0 + r.longitude, 360.0);
    double hourAngle = lmst - ascension;
    if (hourAngle < -180.0)
        hourAngle += 360.0;
    else if (hourAngle > 180.0)
        hourAngle -= 360.0;
    r.gmst = float(gmst);
    r.lmst = float(lmst);
    r.hourAngle = float(hourAngle);

    r.cosDeclination = float(std::cos(declination * kDegToRad));
    r.sinDeclination = float(std::sin(declination * kDegToRad));
    r.cosLatitude = float(std::cos(r.latitude * kDegToRad));
    r.sinLatitude = float(std::sin(r.latitude * kDegToRad));
    r.cosHourAngle = float(std::cos(hourAngle * kDegToRad));
}

void computeZenith(SolarPosition &r)
{
    double cz = double(r.sinDeclination) * r.sinLatitude
        + double(r.cosDeclination) * r.cosLatitude * r.cosHourAngle;
    cz = std::clamp(cz, -1.0, 1.0);
    double zenith = std::acos(cz) * kRadToDeg;
    // Far below the horizon the exact depth is of no use; keep it bounded.
    if (zenith > 99.0)
        zenith = 99.0;
    r.zenithEtr = float(zenith);
    r.elevationEtr = float(90.0 - zenith);
}

void computeSunriseSunset(SolarPosition &r)
{
    // Hour angle at which the centre of the sun crosses the geometric horizon.
    const double cdcl = double(r.cosDeclination) * r.cosLatitude;
    double ssha;
    if (std::fabs(cdcl) >= 0.001) {
        const double cssha = -double(r.sinLatitude) * r.sinDeclination / cdcl;
        if (cssha < -1.0)
            ssha = 180.0;
        else if (cssha > 1.0)
            ssha = 0.0;
        else
            ssha = std::acos(cssha) * kRadToDeg;
    } else if ((r.declination >= 0.0f && r.latitude > 0.0f)
               || (r.declination < 0.0f && r.latitude < 0.0f)) {
        ssha = 180.0;
    } else {
        ssha = 0.0;
    }
    r.sunsetHourAngle = float(ssha);

    // True solar time and its offset from the local standard clock.
    const double tst = (180.0 + r.hourAngle) * 4.0;
    double tstFix = tst - r.hour * 60.0 - r.minute - r.second / 60.0 + r.interval / 120.0;
    while (tstFix > 720.0)
        tstFix -= 1440.0;
    while (tstFix < -720.0)
        tstFix += 1440.0;
    r.trueSolarTime = float(tst);
    r.trueSolarTimeFix = float(tstFix);
    r.equationOfTime = float(tstFix + 60.0 * r.timeZone - 4.0 * r.longitude);

    if (ssha <= 1.0) {
        r.sunrise = SolarPosition::NoSunMarker;
        r.sunset = -SolarPosition::NoSunMarker;
    } else if (ssha >= 179.0) {
        r.sunrise = -SolarPosition::NoSunMarker;
        r.sunset = SolarPosition::NoSunMarker;
    } else {
        r.sunrise = float(720.0 - 4.0 * ssha - tstFix);
        r.sunset = float(720.0 + 4.0 * ssha - tstFix);
    }
}

void computeRefraction(SolarPosition &r)
{
    const double elevation = r.elevationEtr;
    double correction = 0.0; // arc seconds until scaled below
    if (elevation <= 85.0) {
        const double t = std::tan(elevation * kDegToRad);
        if (elevation >= 5.0)
            correction = 58.1 / t - 0.07 / (t * t * t) + 0.000086 / std::pow(t, 5);
        else if (elevation >= -0.575)
            correction = 1735.0
                + elevation * (-518.2 + elevation * (103.4 + elevation
                                                      * (-12.79 + elevation * 0.711)));
        else
            correction = -20.774 / t;
        const double density = (r.pressure * 283.0) / (1013.0 * (273.0 + r.temperature));
        correction *= density / 3600.0;
    }
    double refracted = elevation + correction;
    if (refracted < -9.0)
        refracted = -9.0;
    r.elevationRefracted = float(refracted);
    r.zenithRefracted = float(90.0 - refracted);
    r.cosZenith = float(std::cos(r.zenithRefracted * kDegToRad));
}

void computeAirMass(SolarPosition &r)
{
    // Kasten and Young's relative optical air mass.
    if (r.zenithRefracted > 93.0f) {
        r.airMass = -1.0f;
        r.pressureAirMass = -1.0f;
        return;
    }
    const double z = r.zenithRefracted;
    r.airMass = float(1.0 / (std::cos(z * kDegToRad)
                             + 0.50572 * std::pow(96.07995 - z, -1.6364)));
    r.pressureAirMass = r.airMass * r.pressure / 1013.0f;
}

void computeAzimuth(SolarPosition &r)
{
    const double elevation = r.elevationEtr * kDegToRad;
    const double cecl = std::cos(elevation) * r.cosLatitude;
    double azimuth = 180.0;
    if (std::fabs(cecl) >= 0.001) {
        double ca = (std::sin(elevation) * r.sinLatitude - r.sinDeclination) / cecl;
        ca = std::clamp(ca, -1.0, 1.0);
        azimuth = 180.0 - std::acos(ca) * kRadToDeg;
        if (r.hourAngle > 0.0f)
            azimuth = 360.0 - azimuth;
    }
    r.azimuth = float(azimuth);
}

void computeIrradiance(SolarPosition &r)
{
    r.etrNormal = r.solarConstant * r.earthRadiusVector;
    r.etr = r.cosZenith > 0.0f ? r.etrNormal * r.cosZenith : 0.0f;

    const double zenith = r.zenithRefracted * kDegToRad;
    const double azimuth = r.azimuth * kDegToRad;
    const double aspect = r.aspect * kDegToRad;
    const double tilt = r.tilt * kDegToRad;
    const double cosInc = std::cos(zenith) * std::cos(tilt)
        + std::sin(zenith) * std::sin(tilt)
            * (std::cos(azimuth) * std::cos(aspect) + std::sin(azimuth) * std::sin(aspect));
    r.cosIncidence = float(cosInc);
    r.etrTilt = cosInc > 0.0 ? float(r.etrNormal * cosInc) : 0.0f;
}

void computeShadowBand(SolarPosition &r)
{
    // Drummond's fraction of the diffuse sky hidden by a band over the day's arc.
    const double ssha = r.sunsetHourAngle * kDegToRad;
    const double p = 0.6366198 * r.shadowBandWidth / r.shadowBandRadius
        * std::pow(double(r.cosDeclination), 3);
    const double t1 = double(r.sinLatitude) * r.sinDeclination * ssha;
    const double t2 = double(r.cosLatitude) * r.cosDeclination * std::sin(ssha);
    r.shadowBandCorrection = float(r.shadowBandSky + 1.0 / (1.0 - p * (t1 + t2)));
}

void computePrime(SolarPosition &r)
{
    // Perez's normalisation of clearness by air mass.
    r.unprime = float(1.031 * std::exp(-1.4 / (0.9 + 9.4 / r.airMass)) + 0.1);
    r.prime = 1.0f / r.unprime;
}

} // namespace

void initSolarPositionInput(SolarPosition *record)
{
    SolarPosition &r = *record;
    r.year = -99;
    r.month = -99;
    r.day = -99;
    r.dayOfYear = -999;
    r.hour = -99;
    r.minute = -99;
    r.second = -99;
    r.interval = 0;
    r.latitude = -99.0f;
    r.longitude = -999.0f;
    r.timeZone = -99.0f;
    r.temperature = 15.0f;
    r.pressure = 1013.0f;
    r.aspect = 180.0f;
    r.tilt = 0.0f;
    r.shadowBandWidth = 7.6f;
    r.shadowBandRadius = 31.7f;
    r.shadowBandSky = 0.04f;
    r.solarConstant = 1367.0f;
    r.functions = SolarPosition::All;
}

long computeSolarPosition(SolarPosition *record)
{
    SolarPosition &r = *record;
    const unsigned functions = withDependencies(r.functions);
    const long code = validate(r, functions);
    if (code != 0)
        return code;

    deriveCalendarDate(r, functions);
    if (functions & F::Geometry)
        computeGeometry(r);
    if (functions & F::ZenithEtr)
        computeZenith(r);
    if (functions & F::SunriseSunset)
        computeSunriseSunset(r);
    if (functions & F::Refraction)
        computeRefraction(r);
    if (functions & F::AirMass)
        computeAirMass(r);
    if (functions & F::Azimuth)
        computeAzimuth(r);
    if (functions & F::Irradiance)
        computeIrradiance(r);
    if (functions & F::ShadowBand)
        computeShadowBand(r);
    if (functions & F::Prime)
        computePrime(r);
    return 0;
}

void S_decode(long code, const SolarPosition *record)
{
    const SolarPosition &r = *record;
    auto has = [code](SolarPosition::ErrorBit bit) { return (code >> bit) & 1L; };
    FILE *out = stderr;
    if (has(SolarPosition::YearError))
        std::fprintf(out, "S_decode ==> Please fix the year: %d [1950-2050]\n", r.year);
    if (has(SolarPosition::MonthError))
        std::fprintf(out, "S_decode ==> Please fix the month: %d\n", r.month);
    if (has(SolarPosition::DayError))
        std::fprintf(out, "S_decode ==> Please fix the day-of-month: %d\n", r.day);
    if (has(SolarPosition::DayOfYearError))
        std::fprintf(out, "S_decode ==> Please fix the day-of-year: %d\n", r.dayOfYear);
    if (has(SolarPosition::HourError))
        std::fprintf(out, "S_decode ==> Please fix the hour: %d\n", r.hour);
    if (has(SolarPosition::MinuteError))
        std::fprintf(out, "S_decode ==> Please fix the minute: %d\n", r.minute);
    if (has(SolarPosition::SecondError))
        std::fprintf(out, "S_decode ==> Please fix the second: %d\n", r.second);
    if (has(SolarPosition::TimeZoneError))
        std::fprintf(out, "S_decode ==> Please fix the time zone: %f\n", double(r.timeZone));
    if (has(SolarPosition::IntervalError))
        std::fprintf(out, "S_decode ==> Please fix the interval: %d\n", r.interval);
    if (has(SolarPosition::LatitudeError))
        std::fprintf(out, "S_decode ==> Please fix the latitude: %f\n", double(r.latitude));
    if (has(SolarPosition::LongitudeError))
        std::fprintf(out, "S_decode ==> Please fix the longitude: %f\n", double(r.longitude));
    if (has(SolarPosition::TemperatureError))
        std::fprintf(out, "S_decode ==> Please fix the temperature: %f\n",
                     double(r.temperature));
    if (has(SolarPosition::PressureError))
        std::fprintf(out, "S_decode ==> Please fix the pressure: %f\n", double(r.pressure));
    if (has(SolarPosition::TiltError))
        std::fprintf(out, "S_decode ==> Please fix the tilt: %f\n", double(r.tilt));
    if (has(SolarPosition::AspectError))
        std::fprintf(out, "S_decode ==> Please fix the aspect: %f\n", double(r.aspect));
    if (has(SolarPosition::ShadowBandWidthError))
        std::fprintf(out, "S_decode ==> Please fix the shadowband width: %f\n",
                     double(r.shadowBandWidth));
    if (has(SolarPosition::ShadowBandRadiusError))
        std::fprintf(out, "S_decode ==> Please fix the shadowband radius: %f\n",
                     double(r.shadowBandRadius));
    if (has(SolarPosition::ShadowBandSkyError))
        std::fprintf(out, "S_decode ==> Please fix the shadowband sky factor: %f\n",
                     double(r.shadowBandSky));
}

} // namespace tessivar
