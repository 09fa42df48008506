#include "store/RelativeDate.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

QDateTime addUnits(const QDateTime &date, int units, qint64 count)
{
    switch (units) {
    case RelativeDate::Days:
        return date.addDays(count);
    case RelativeDate::Weeks:
        return date.addDays(7 * count);
    case RelativeDate::Months:
        return date.addMonths(int(count));
    default:
        return date;
    }
}

// Whole units from `from` to `to` (from <= to): the largest k with from + k units <= to.
qint64 wholeUnitsForward(const QDateTime &from, const QDateTime &to, int units)
{
    qint64 k = 0;
    const QDate a = from.date(), b = to.date();
    if (units == RelativeDate::Months)
        k = (qint64(b.year()) - a.year()) * 12 + (b.month() - a.month());
    else
        k = a.daysTo(b) / (units == RelativeDate::Weeks ? 7 : 1);
    while (k > 0 && addUnits(from, units, k) > to)
        --k;
    while (addUnits(from, units, k + 1) <= to)
        ++k;
    return k;
}

qint64 msecsOf(double seconds)
{
    return qint64(std::llround(seconds * 1000.0));
}

} // namespace

RelativeDate RelativeDate::initWithTimeDifference(qint64 count, int units, const QDateTime &now)
{
    const QDateTime target = addUnits(now, units, -count);
    return initWithDate(target, units, now);
}

RelativeDate RelativeDate::initWithDate(const QDateTime &date, int units, const QDateTime &now)
{
    return RelativeDate(double(now.msecsTo(date)) / 1000.0, units);
}

QDateTime RelativeDate::evaluateRelativeDateRelativeToDate(const QDateTime &date) const
{
    return date.addMSecs(msecsOf(m_offset));
}

QDateTime RelativeDate::dateRelativeTo(const QDateTime &now) const
{
    return now.addMSecs(msecsOf(double(float(m_offset))));
}

qint64 RelativeDate::valueOfTimeDifferenceInUnits(const QDateTime &now) const
{
    if (m_units < Days || m_units > Months)
        return -1;
    const QDateTime &present = now;
    const QDateTime represented = present.addMSecs(msecsOf(m_offset));
    if (represented <= present)
        return wholeUnitsForward(represented, present, m_units);
    return -wholeUnitsForward(present, represented, m_units);
}

QString RelativeDate::unitWord(int units)
{
    switch (units) {
    case Days:
        return QStringLiteral("days");
    case Weeks:
        return QStringLiteral("weeks");
    case Months:
        return QStringLiteral("months");
    default:
        return QStringLiteral("units");
    }
}

QString RelativeDate::description(const QDateTime &now) const
{
    const QDateTime date = evaluateRelativeDateRelativeToDate(now).toUTC();
    return QStringLiteral("<%1 (%2 %3 ago)>")
        .arg(date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")))
        .arg(valueOfTimeDifferenceInUnits(now))
        .arg(unitWord(m_units));
}

RelativeDate RelativeDate::archived() const
{
    return RelativeDate(double(float(m_offset)), m_units);
}

bool RelativeDate::isValidOffset(double seconds)
{
    return std::isfinite(seconds)
        && std::abs(seconds) <= double(std::numeric_limits<float>::max());
}

bool RelativeDate::isValidUnits(double units)
{
    return std::trunc(units) == units && std::abs(units) <= std::numeric_limits<int>::max();
}

size_t qHash(const RelativeDate &date, size_t seed)
{
    const double offset = date.timeIntervalSinceNow();
    const bool fits = std::isfinite(offset) && std::abs(offset) < 9.2e18;
    const qint64 truncated = fits ? qint64(offset) : 0;
    return ::qHash(quint64(truncated) + quint64(qint64(date.dateUnits())), seed);
}

} // namespace tessivar
