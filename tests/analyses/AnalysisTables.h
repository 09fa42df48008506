#pragma once

// Small environment tables for the table analyses' tests: a header line and rows of
// "dd.MM.yyyy HH:mm:ss;value" read in UTC with a decimal point, so that clock hours are
// the written ones.

#include "analyses/environment/AnalysisRows.h"
#include "analyses/environment/RowClock.h"

#include <QDateTime>
#include <QStringList>

namespace tessivar::test {

inline const QString DatePattern = QStringLiteral("dd.MM.yyyy HH:mm:ss");

inline QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

inline QString row(const QDateTime &when, const QString &value)
{
    return when.toString(DatePattern) + QLatin1Char(';') + value;
}

inline QString row(const QDateTime &when, double value)
{
    return row(when, QString::number(value));
}

// `lines` below a header "date;value"; the header is row 0, the first data row 1.
inline AnalysisRows tableRows(const QStringList &lines, bool finalLineEnd = false)
{
    QString text = QStringLiteral("date;value\n") + lines.join(QLatin1Char('\n'));
    if (finalLineEnd)
        text += QLatin1Char('\n');
    TableReading reading;
    reading.dateColumn = 0;
    reading.valueColumn = 1;
    reading.datePattern = DatePattern;
    reading.zone = QStringLiteral("+0000");
    reading.decimalSeparator = QLatin1Char('.');
    return AnalysisRows(EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed,
                                                QLatin1Char(';')),
                        reading);
}

// Rows every `step` seconds from `from`, values 1, 2, 3 …
inline QStringList steadyRows(const QDateTime &from, int count, int step)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(row(from.addSecs(qint64(i) * step), i + 1));
    return lines;
}

// The same sun every day: sunset and sunrise clock hours.
inline SunHoursOfDay fixedSun(double sunset, double sunrise)
{
    return [=](const QDate &) { return SunHours{sunset, sunrise}; };
}

} // namespace tessivar::test
