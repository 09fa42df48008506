/*
 * Decides which wind rows fall under curtailment and writes an export of all rows. SunTable
 * precomputes sunset and sunrise for each day of one year. `count` walks the rows and writes an
 * "all" line for each row that reaches the wind field. A row becomes a cell and also gets a
 * "tethered" line when its speed, date and clock hour pass the settings. The cells are measured
 * against a year of 10-minute steps.
 */
#include "analyses/environment/Curtailment.h"

#include "base/LeadingInteger.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tessivar {

SunTable::SunTable(int year, SunHoursOfDay sun) : m_year(year), m_sun(std::move(sun))
{
    m_days.reserve(Days);
    const QDate first(year, 1, 1);
    for (int i = 0; i < Days; ++i)
        m_days.push_back(m_sun ? m_sun(first.addDays(i)) : SunHours::none());
}

SunHours SunTable::entry(int index) const
{
    if (index >= 0 && index < Days)
        return m_days[size_t(index)];
    // Indices outside the table are computed on demand: index 365 is 31 December in a leap year
    // and 1 January of the next year otherwise.
    return m_sun ? m_sun(QDate(m_year, 1, 1).addDays(index)) : SunHours::none();
}

double CurtailmentResult::percentage() const
{
    // Example: 5256 cells are 5256 / 52560 × 100 = 10%.
    return double(cells.size()) / Curtailment::YearSteps * 100.0;
}

QString CurtailmentResult::percentageText() const
{
    return QCoreApplication::translate("Curtailment", "%1% of time with curtailment")
        .arg(QString::asprintf("%.1f", percentage()));
}

namespace Curtailment {

PowerCurve parsePowerCurve(const QString &text)
{
    static const QRegularExpression lineEnd(
        QStringLiteral("\r\n|[\n\r\u2028\u2029\u0085]"));
    PowerCurve curve;
    for (const QString &line : text.split(lineEnd)) {
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 2)
            continue;
        curve.insert(fields.at(0), fields.at(1));
    }
    return curve;
}

int outputFor(const PowerCurve *curve, float speed)
{
    if (!curve)
        return 0;
    // The key is the floored speed as text: 5.9 gives "5", -0.5 gives "-1".
    const auto it = curve->constFind(QString::number(qint64(std::floor(speed))));
    return it == curve->cend() ? 0 : int(leadingInteger(*it));
}

bool inSeason(int day, int firstDay, int lastDay)
{
    // A season with firstDay > lastDay wraps the year: for 300…60, day 10 is in and day 100 is
    // out.
    if (firstDay <= lastDay)
        return day >= firstDay && day <= lastDay;
    return day >= firstDay || day <= lastDay;
}

CurtailmentResult count(const AnalysisRows &rows, qsizetype column, qsizetype first,
                        const CurtailmentSettings &settings, const SunTable &sun,
                        const PowerCurve *curve, const QTimeZone &zone)
{
    CurtailmentResult result;
    // A line per row of a year of rows: written as bytes, turned into text once.
    std::string out = "windspeed;output;type\n";
    // Roughly 24 bytes per row, so a long table does not reallocate as it grows.
    out.reserve(size_t(std::max<qsizetype>(0, rows.size() - first)) * 24);
    RowClock clock(zone);
    const auto exportLine = [&](float v, std::string_view type) {
        char buffer[64];
        // The speed is written with six decimals; if the conversion fails, no digits are written,
        // but the separator and the rest still follow.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, double(v),
                                             std::chars_format::fixed, 6);
        out.append(buffer, ec == std::errc() ? end : buffer);
        out += ';';
        out += std::to_string(outputFor(curve, v));
        out += ';';
        out += type;
        out += '\n';
    };
    // A negative `first` starts at row 0.
    for (qsizetype row = std::max<qsizetype>(first, 0); row < rows.size(); ++row) {
        if (!rows.reaches(row, column))
            continue;
        const float v = rows.value(row);
        exportLine(v, "all");
        // Both speed bounds are strict, so v equal to startSpeed or limit never counts. Rows
        // without a time are exported but never counted.
        if (!(settings.startSpeed < v && v < settings.limit) || !rows.hasTime(row))
            continue;
        const RowClock::Reading reading = clock.at(rows.secs(row));
        const int d = reading.dayOfYear;
        if (!inSeason(d, settings.firstDay, settings.lastDay))
            continue;
        const double t = reading.hours;
        // dayOfYear starts at 1 and entries at 0, so entry d − 1 holds the row's own day.
        const double start = sun.entry(d - 1).sunset + settings.sunsetOffset;
        // Hours before noon move to the next night's scale: 2.0 becomes 26.0, while 22.0 stays.
        const double shifted = t < 12 ? t + 24 : t;
        bool counts = false;
        if (settings.untilSunrise) {
            const double end = sun.entry(d).sunrise + settings.sunriseOffset;
            // This branch compares the raw hour: either after the start, or before the sunrise of
            // entry d, the day after the row's day.
            counts = t >= start || t <= end;
        } else {
            const double end = sun.entry(d - 1).sunset + settings.hoursAfterSunset;
            // Example: sunset 20.5, offset 0, one hour after: rows at 21.0 count and rows at 22.0
            // do not.
            counts = start <= shifted && shifted <= end;
        }
        if (!counts)
            continue;
        result.cells.push_back({d, shifted});
        exportLine(v, "tethered");
    }
    // The buffer holds only digits, signs, separators and ASCII type names, so Latin-1 decoding
    // keeps it unchanged.
    result.exportText = QString::fromLatin1(out.data(), qsizetype(out.size()));
    return result;
}

} // namespace Curtailment
} // namespace tessivar
