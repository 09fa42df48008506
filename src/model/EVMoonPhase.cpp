#include "model/EVMoonPhase.h"

#include <cmath>

namespace tessivar {

EVMoonPhase::EVMoonPhase(QTimeZone timeZone) : m_timeZone(std::move(timeZone)) {}

float EVMoonPhase::checkMoonPhaseForDate(const QDateTime &date) const
{
    const QDate day = date.toTimeZone(m_timeZone).date();
    double y = day.year();
    double m = day.month();
    const double d = day.day();
    // Count January and February as months 13 and 14 of the previous year, so that the
    // leap day falls at the end of the counting year.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    const double n = std::trunc((m + 1.0) * 30.6) + std::trunc(y * 365.25) + d;
    // Synodic months since a reference new moon at the end of 1899.
    const double p = (n - 694039.09) / 29.53;
    double f = p - std::trunc(p);
    if (f - 0.5 > 0.000001)
        f = 1.0 - f;
    return float(2.0 * f);
}

int EVMoonPhase::moon_age(int month, int day, int year)
{
    static constexpr int ages[19] = {18, 0, 11, 22, 3, 14, 25, 6, 17, 28,
                                     9, 20, 1, 12, 23, 4, 15, 26, 7};
    static constexpr int offsets[12] = {-1, 1, 0, 1, 2, 3, 4, 5, 7, 7, 9, 9};
    if (month < 1 || month > 12)
        return -1;
    if (day == 31)
        day = 1;
    const int golden = ((year + 1) % 19 + 19) % 19;
    const int age = ages[golden] + (day + offsets[month - 1]) % 30 + (year < 1900 ? 1 : 0);
    return age % 30;
}

} // namespace tessivar
