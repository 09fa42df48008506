#pragma once

namespace tessivar {

// One solar-position computation: the caller fills the inputs (after initSolarPositionInput),
// computeSolarPosition fills the outputs. Michalsky's approximation of the almanac's solar
// position (valid 1950-2050), with atmospheric refraction of the elevation, sunrise and sunset
// times, air mass, extraterrestrial irradiance and a shadow-band correction.
// A plain value owned by its caller; any thread, one record per thread.
struct SolarPosition {
    // Outputs to compute; `All` asks for everything and takes the date as a day of year.
    enum Function : unsigned {
        DayOfYearInput = 0x0001, // date given as dayOfYear; month and day are derived
        Geometry = 0x0002,       // declination, hour angle, trigonometric cache
        ZenithEtr = 0x0004,      // zenith and elevation without refraction
        SunriseSunset = 0x0008,  // sunrise, sunset, true-solar-time correction
        Refraction = 0x0010,     // refracted zenith and elevation
        AirMass = 0x0020,
        Azimuth = 0x0040,
        Irradiance = 0x0080,     // extraterrestrial irradiance, also on a tilted surface
        ShadowBand = 0x0100,
        Prime = 0x0200,          // Perez's airmass normalisation factor
        All = 0x03FF,
    };

    // Bit numbers of the error set answered by computeSolarPosition.
    enum ErrorBit {
        YearError = 0, MonthError, DayError, DayOfYearError, HourError, MinuteError,
        SecondError, TimeZoneError, IntervalError, LatitudeError, LongitudeError,
        TemperatureError, PressureError, TiltError, AspectError, ShadowBandWidthError,
        ShadowBandRadiusError, ShadowBandSkyError,
    };

    // ---- inputs (local standard clock; angles in degrees) ----
    int year = 0;          // 1950-2050
    int month = 0;         // 1-12, unless DayOfYearInput
    int day = 0;           // 1-31, unless DayOfYearInput
    int dayOfYear = 0;     // 1-366 with DayOfYearInput
    int hour = 0;          // 0-24
    int minute = 0;        // 0-59
    int second = 0;        // 0-59
    int interval = 0;      // s, 0-28800; the position is taken at the middle of the interval
    float latitude = 0;    // north positive
    float longitude = 0;   // east positive
    float timeZone = 0;    // hours from GMT, east positive, -12 to 12
    float temperature = 0; // degrees Celsius
    float pressure = 0;    // millibars
    float aspect = 0;      // azimuth of the tilted surface, degrees from north
    float tilt = 0;        // tilt of the surface from horizontal
    float shadowBandWidth = 0;  // cm
    float shadowBandRadius = 0; // cm
    float shadowBandSky = 0;    // sky-distribution factor
    float solarConstant = 0;    // W/m2
    unsigned functions = 0;     // Function bits

    // ---- outputs ----
    float airMass = 0;            // relative optical air mass, -1 when the sun is down
    float pressureAirMass = 0;    // air mass corrected for pressure
    float azimuth = 0;            // degrees clockwise from north
    float cosIncidence = 0;       // cosine of the incidence angle on the tilted surface
    float cosZenith = 0;          // cosine of the refracted zenith angle
    float dayAngle = 0;           // day of year as an angle, degrees
    float declination = 0;
    float eclipticLongitude = 0;
    float eclipticObliquity = 0;
    double ecTime = 0;            // days since noon of 1 January 2000
    float elevationEtr = 0;       // elevation without refraction
    float elevationRefracted = 0;
    float equationOfTime = 0;     // minutes
    float earthRadiusVector = 0;  // ratio to the mean distance
    float etr = 0;                // extraterrestrial irradiance on the horizontal, W/m2
    float etrNormal = 0;          // extraterrestrial direct normal irradiance, W/m2
    float etrTilt = 0;            // extraterrestrial irradiance on the tilted surface, W/m2
    float gmst = 0;               // Greenwich mean sidereal time, hours
    float hourAngle = 0;          // degrees, -180 to 180, positive in the afternoon
    double julianDay = 0;         // Julian day minus 2400000
    float lmst = 0;               // local mean sidereal time, degrees
    float meanAnomaly = 0;
    float meanLongitude = 0;
    float rightAscension = 0;
    float prime = 0;
    float unprime = 0;
    float shadowBandCorrection = 0;
    float sunsetHourAngle = 0;    // degrees
    float sunrise = 0;  // minutes from local midnight, no refraction; 2999 / -2999 see below
    float sunset = 0;   // minutes from local midnight, no refraction; -2999 / 2999 see below
    float trueSolarTime = 0;      // minutes
    float trueSolarTimeFix = 0;   // true solar time minus local standard clock, minutes
    float universalTime = 0;      // hours
    float zenithEtr = 0;
    float zenithRefracted = 0;

    // Trigonometric cache of declination, latitude and hour angle.
    float cosDeclination = 0;
    float sinDeclination = 0;
    float cosLatitude = 0;
    float sinLatitude = 0;
    float cosHourAngle = 0;

    // Marker values of sunrise and sunset: the sun does not rise that day -> sunrise
    // NoSunMarker, sunset -NoSunMarker; it does not set -> sunrise -NoSunMarker, sunset
    // NoSunMarker.
    static constexpr float NoSunMarker = 2999.0f;
};

// Sets every input to its default or "unset" marker (-99 date and time fields and latitude
// and time zone, -999 day of year and longitude), aspect 180, pressure 1013, solar constant
// 1367, temperature 15, tilt 0, interval 0, shadow band 7.6 / 31.7 / 0.04, all functions.
void initSolarPositionInput(SolarPosition *record);

// Validates the inputs the asked functions need and, when all pass, computes the outputs.
// Answers the set of refused inputs (bit n = SolarPosition::ErrorBit n), 0 when all passed;
// when anything was refused no output field is touched.
long computeSolarPosition(SolarPosition *record);

// Writes one line per set bit of `code` to the standard error stream.
void S_decode(long code, const SolarPosition *record);

} // namespace tessivar
