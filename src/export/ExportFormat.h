#pragma once

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tessivar {

// Cell texts of tabular exports: numbers rounded half to even to a number of fraction
// digits without grouping (a grouping separator would split a cell in comma or point
// files), dates as "dd.MM.yyyy HH:mm:ss", and the medium date of a locale. Pure; any
// thread (the medium date keeps one ICU formatter per thread).
namespace ExportFormat {

// Fraction digits of ordinary numbers and of coordinates (keys ending in "tude").
inline constexpr int NumberFractionDigits = 3;
inline constexpr int CoordinateFractionDigits = 14;

// A decimal number written as text ("-12.3456", "1.5e-3", "49.0123456789"), rounded half
// to even to at most `maxFraction` digits, trailing zeros dropped, with `decimalSeparator`.
// Text that is not a decimal number comes back unchanged.
QString roundedDecimal(const QString &text, int maxFraction, QChar decimalSeparator);

// The shortest decimal that reads back as the same value, then roundedDecimal(). So a
// float 0.1 is 0.1, not 0.100000001.
QString number(double value, int maxFraction, QChar decimalSeparator);
QString number(float value, int maxFraction, QChar decimalSeparator);

// "08.12.2026 21:05:09" in `zone`; empty for an invalid date.
QString dateTime(const QDateTime &value, const QTimeZone &zone);

// dateTime() for many values in one zone: the zone's offset is looked up once per quarter
// hour of time (and exactly where an offset changes within it), the text built by hand.
// One per export; one thread.
class DateTimeFormatter {
public:
    explicit DateTimeFormatter(QTimeZone zone) : m_zone(std::move(zone)) {}
    QString format(const QDateTime &value);

private:
    QTimeZone m_zone;
    qint64 m_bucket = -1;  // the quarter hour whose offset is cached; -1: none
    bool m_uniform = false;
    int m_offset = 0;      // seconds east of UTC
};

// The locale's medium date style without time, in `zone`; empty for an invalid date.
QString mediumDate(const QDateTime &value, const QLocale &locale, const QTimeZone &zone);

} // namespace ExportFormat
} // namespace tessivar
