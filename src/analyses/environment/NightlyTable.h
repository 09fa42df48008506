#pragma once

#include "analyses/environment/AnalysisRows.h"
#include "analyses/environment/RowClock.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace tessivar {

// The nightly summary of a value column: one line per night with its day, date, count,
// average, standard deviation, minimum and maximum. Pure; any thread.
namespace NightlyTable {

inline constexpr qint64 LongestNight = 43200;  // seconds after a night's first row

struct Format {
    QString columnSeparator = QStringLiteral(",");
    QString lineSeparator = QStringLiteral("\n");
    QString decimalSeparator = QStringLiteral(".");  // of the figures
    QLocale locale;                                    // of the date column
    QTimeZone zone = QTimeZone::systemTimeZone();      // of the clock and the dates
};

// The text, header line first; nullopt when row `first` or the row after it has no date
// (the chosen pattern does not fit). From row `first` on, rows without the value field
// (`column`) or without a date are passed over. Consecutive night rows form a night; a day
// row, or a row more than 12 hours after the night's first row, closes it (that row may
// open the next).
// A night still open at the end is not written. The day column is the day of the year
// before the closing row's day (365 or 366 for a night closed on 1 January); the standard
// deviation divides by the count; figures are computed in 32-bit floats.
std::optional<QString> text(const AnalysisRows &rows, qsizetype column, qsizetype first,
                            const SunHoursOfDay &sun, const Format &format);

// The header line: day, date, count, average, sd, min, max, each followed by a separator
// (the last by the line separator).
QString header(const Format &format);

} // namespace NightlyTable
} // namespace tessivar
