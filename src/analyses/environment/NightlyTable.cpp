/*
 * Walks the rows of a value column once and writes one summary line per night. RowClock turns each
 * row's seconds into a local date and hour, and NightTest decides whether that hour lies in the
 * night. Night rows are gathered into a Night, which keeps every value for the standard deviation
 * beside the running sum, minimum and maximum. A night is written when a day row follows it, or
 * when a row lies more than LongestNight seconds after its first row. The closing row's date
 * supplies the day column.
 */
#include "analyses/environment/NightlyTable.h"

#include "export/ExportFormat.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <limits>
#include <vector>

namespace tessivar::NightlyTable {

namespace {

constexpr int FigureDigits = 10;

struct Night {
    qint64 first = 0;
    std::vector<float> values;
    float sum = 0;
    float minimum = 0;
    float maximum = 0;

    // Starts a night at `time` with one value and drops every value of the previous night.
    void open(qint64 time, float value)
    {
        first = time;
        values.assign(1, value);
        sum = minimum = maximum = value;
    }
    void add(float value)
    {
        values.push_back(value);
        sum += value;
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
};

QString figure(float value, const Format &format)
{
    const QChar separator = format.decimalSeparator.isEmpty() ? QLatin1Char('.')
                                                              : format.decimalSeparator.at(0);
    return ExportFormat::number(value, FigureDigits, separator);
}

QString line(const Night &night, const QDate &closingDay, const Format &format)
{
    // The day before the closing row's day, counted in its own year.
    const int day = closingDay.addDays(-1).dayOfYear();
    // count is never zero here, because a night is only written after open has stored a value.
    // Example: a night closed by a row on 1 March of a leap year reports day 60, the day of the
    // year of 29 February.
    const float count = float(night.values.size());
    const float average = night.sum / count;
    float squares = 0;
    for (float v : night.values)
        squares += (v - average) * (v - average);
    const float sd = std::sqrt(squares / count);
    const QString &sep = format.columnSeparator;
    const QDateTime first = QDateTime::fromSecsSinceEpoch(night.first, format.zone);
    return QString::number(day) + sep
        + ExportFormat::mediumDate(first, format.locale, format.zone) + sep
        + QString::number(night.values.size()) + sep + figure(average, format) + sep
        + figure(sd, format) + sep + figure(night.minimum, format) + sep
        + figure(night.maximum, format) + format.lineSeparator;
}

} // namespace

QString header(const Format &format)
{
    QString text = QCoreApplication::translate("NightlyTable",
                                               "day%1date%1count%1average%1sd%1min%1max%2");
    return text.arg(format.columnSeparator, format.lineSeparator);
}

std::optional<QString> text(const AnalysisRows &rows, qsizetype column, qsizetype first,
                            const SunHoursOfDay &sun, const Format &format)
{
    if (!rows.hasTime(first) || !rows.hasTime(first + 1))
        return std::nullopt;
    QString out = header(format);
    RowClock clock(format.zone);
    NightTest nights(sun);
    Night night;
    bool open = false;
    for (qsizetype row = std::max<qsizetype>(first, 0); row < rows.size(); ++row) {
        if (!rows.hasTime(row) || !rows.reaches(row, column))
            continue;
        const qint64 time = rows.secs(row);
        const RowClock::Reading reading = clock.at(time);
        const bool isNight = nights.isNight(reading);
        const float value = rows.value(row);
        // The length check runs before the night test. That way a row more than 12 hours past the
        // night's start closes that night, and if the row is itself at night it opens the next one
        // below.
        if (open && time - night.first > LongestNight) {
            out += line(night, reading.date, format);
            open = false;
        }
        if (isNight) {
            if (open)
                night.add(value);
            else
                night.open(time, value);
            open = true;
        } else if (open) {
            out += line(night, reading.date, format);
            open = false;
        }
    }
    return out;
}

} // namespace tessivar::NightlyTable
