#include "model/EVSunTimes.h"

#include "model/SolarPosition.h"

#include <QStringList>

#include <cmath>

namespace tessivar {

namespace {

const QString kDatum = QStringLiteral("datum");
const QString kXcoord = QStringLiteral("xcoord");
const QString kYcoord = QStringLiteral("ycoord");
const QString kSunset = QStringLiteral("sunset");
const QString kSunrise = QStringLiteral("sunrise");

// The routine's clock time for the solar position; with the fixed weather it only shapes
// the position outputs, which this calculator does not use.
constexpr int kHour = 9;
constexpr int kMinute = 45;
constexpr int kSecond = 37;
constexpr float kTemperature = 27.0f;
constexpr float kPressure = 1006.0f;

// Minutes from local midnight -> the hour and the minute of the hour. The fraction is
// rounded to single precision before it becomes minutes, and the markers +-2999 keep their
// hour truncated toward zero, so that they give 49:59 and -49:01 as stored nights expect.
// A real negative time (a sunrise before local midnight, where the computer's zone lies
// far west of the place) counts its hour down: truncating it would put the sunrise an
// hour late.
void splitMinutes(float minutes, int *hour, int *minute)
{
    const double hours = double(minutes) / 60.0;
    const bool marker = std::fabs(minutes) >= 2999.0f;
    *hour = int(marker ? std::trunc(hours) : std::floor(hours));
    const float fraction = float(hours - std::floor(hours));
    *minute = int(fraction * 60.0f);
}

// The wall-clock time `hour`:`minute`:`second` counted from the start of `date`, letting
// hours and minutes outside their ranges carry into neighbouring days.
QDateTime formDate(QDate date, int hour, int minute, int second, const QTimeZone &zone)
{
    const qint64 total = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    qint64 days = total / 86400;
    qint64 rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return QDateTime(date.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest * 1000)),
                     zone);
}

QString describeRefusal(long code, const SolarPosition &r)
{
    QStringList problems;
    auto has = [code](SolarPosition::ErrorBit bit) { return (code >> bit) & 1L; };
    if (has(SolarPosition::YearError))
        problems << QStringLiteral("year %1 is outside 1950-2050").arg(r.year);
    if (has(SolarPosition::DayOfYearError))
        problems << QStringLiteral("day of year %1 is outside 1-366").arg(r.dayOfYear);
    if (has(SolarPosition::TimeZoneError))
        problems << QStringLiteral("the computer's clock is %1 h from GMT, more than 12")
                        .arg(double(r.timeZone));
    if (has(SolarPosition::LatitudeError))
        problems << QStringLiteral("latitude %1 is outside -90 to 90").arg(double(r.latitude));
    if (has(SolarPosition::LongitudeError))
        problems << QStringLiteral("longitude %1 is outside -180 to 180")
                        .arg(double(r.longitude));
    if (problems.isEmpty())
        problems << QStringLiteral("inputs refused (code %1)").arg(code);
    return problems.join(QStringLiteral("; "));
}

} // namespace

QVariantMap SunTimes::toVariantMap() const
{
    return {{kSunset, sunset}, {kSunrise, sunrise}};
}

EVSunTimes::EVSunTimes(QTimeZone timeZone) : m_timeZone(std::move(timeZone)) {}

int EVSunTimes::dayOfYearForDate(const QDateTime &date) const
{
    return date.toTimeZone(m_timeZone).date().dayOfYear();
}

Result<SunTimes> EVSunTimes::getSunTimesForLocation(const QDateTime &datum, float xcoord,
                                                    float ycoord) const
{
    return compute(datum, xcoord, ycoord, true);
}

Result<SunTimes> EVSunTimes::getSunTimesForLocationSameDate(const QDateTime &datum,
                                                            float xcoord, float ycoord) const
{
    return compute(datum, xcoord, ycoord, false);
}

Result<QVariantMap> EVSunTimes::getSunTimesForLocation(const QVariantMap &location) const
{
    return compute(location, true);
}

Result<QVariantMap> EVSunTimes::getSunTimesForLocationSameDate(
    const QVariantMap &location) const
{
    return compute(location, false);
}

Result<QVariantMap> EVSunTimes::compute(const QVariantMap &location,
                                        bool sunriseOfNextDay) const
{
    const QDateTime datum = location.value(kDatum).toDateTime();
    bool xOk = false;
    bool yOk = false;
    const float x = location.value(kXcoord).toFloat(&xOk);
    const float y = location.value(kYcoord).toFloat(&yOk);
    if (!datum.isValid())
        return Error(QStringLiteral("Sun times: \"datum\" is missing or not a date"));
    if (!xOk || !yOk)
        return Error(QStringLiteral("Sun times: \"xcoord\" or \"ycoord\" is missing or not a "
                                    "number"));
    Result<SunTimes> times = compute(datum, x, y, sunriseOfNextDay);
    if (!times)
        return times.error();
    return times->toVariantMap();
}

Status EVSunTimes::run(SolarPosition *record, const QDateTime &datum) const
{
    const long code = computeSolarPosition(record);
    if (code == 0)
        return {};
    S_decode(code, record);
    return Error(QStringLiteral("Sun times for %1 at latitude %2, longitude %3: %4")
                     .arg(datum.toString(Qt::ISODate))
                     .arg(double(record->latitude))
                     .arg(double(record->longitude))
                     .arg(describeRefusal(code, *record)));
}

Result<SunTimes> EVSunTimes::compute(const QDateTime &datum, float xcoord, float ycoord,
                                     bool sunriseOfNextDay) const
{
    if (!datum.isValid())
        return Error(QStringLiteral("Sun times: the date is not valid"));
    const QDateTime local = datum.toTimeZone(m_timeZone);
    const QDate day = local.date();
    const int second = local.time().second();

    SolarPosition record;
    initSolarPositionInput(&record);
    record.longitude = xcoord;
    record.latitude = ycoord;
    record.timeZone = float(m_timeZone.offsetFromUtc(datum)) / 3600.0f;
    record.year = day.year();
    record.dayOfYear = dayOfYearForDate(datum);
    record.hour = kHour;
    record.minute = kMinute;
    record.second = kSecond;
    record.temperature = kTemperature;
    record.pressure = kPressure;

    if (Status status = run(&record, datum); !status)
        return status.error();

    SunTimes times;
    int hour = 0;
    int minute = 0;
    splitMinutes(record.sunset, &hour, &minute);
    times.sunset = formDate(day, hour, minute, second, m_timeZone);

    if (sunriseOfNextDay) {
        // The next day; past the end of the year it is 1 January of the next year, which
        // the routine's continuous day count gives the same position as day 366 or 367.
        if (record.dayOfYear >= day.daysInYear()) {
            record.year += 1;
            record.dayOfYear = 1;
        } else {
            record.dayOfYear += 1;
        }
        if (Status status = run(&record, datum); !status)
            return status.error();
    }
    splitMinutes(record.sunrise, &hour, &minute);
    times.sunrise = formDate(day.addDays(1), hour, minute, second, m_timeZone);
    return times;
}

} // namespace tessivar
