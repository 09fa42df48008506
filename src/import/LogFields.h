#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace tessivar::LogFields {

// How the log's text is read: numbers by their leading digits, lines split at tabs, and
// the recorder's "dd.MM.yy" / "HH:mm:ss" dates. Pure functions; any thread.

// The leading decimal number of `text` after blanks (sign, digits, point, exponent);
// 0 when there is none. Read as a 32-bit float, as the recorder's version numbers are.
float floatValue(QStringView text);
// The leading integer after blanks; 0 when there is none; clamped to the int range.
int intValue(QStringView text);

// The pieces between tabs ("a" gives one field, "a\t" two).
inline QList<QStringView> split(QStringView line)
{
    return line.split(u'\t');
}
// Field `number` counting from 1, or a null text when the line has fewer fields.
inline QString field(const QList<QStringView> &fields, int number)
{
    return number >= 1 && number <= fields.size() ? fields.at(number - 1).toString()
                                                  : QString();
}

// Day, month and two-digit year of "dd.MM.yy" (one or two digits each, nothing else);
// the year widened as 2000 + value. Invalid date for anything else.
QDate parseDate(QStringView text);
// "HH:mm:ss" (one or two digits each); invalid time for anything else.
QTime parseTime(QStringView text);

// Whether a recording's name from the log names a file in the folder it is looked for in:
// not empty, not "." or "..", and without a path separator ("/" or the recorder's "\\").
// Names that fail are refused, so that nothing is read or written outside that folder.
bool isPlainFileName(QStringView name);

// Seconds since the epoch of a logged date and time in `zone`; none when either cannot be
// read. Keeps the zone offsets it has looked up, by hour, since a log asks for the same
// few hours thousands of times. One instance per thread.
class TimeReader {
public:
    explicit TimeReader(QTimeZone zone = QTimeZone::systemTimeZone()) : m_zone(std::move(zone)) {}
    std::optional<qint64> seconds(QStringView date, QStringView time);

private:
    QTimeZone m_zone;
    qint64 m_cachedHour = -1;
    int m_cachedOffset = 0;
};

} // namespace tessivar::LogFields
