#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace tessivar {

// A number of days, weeks or months before (or after) the present moment, kept as a fixed
// offset in seconds plus the unit it was entered in. Saved filters hold it as a constant and
// turn it into a concrete date whenever they are applied. Plain value type, any thread.
// Every function that needs "now" takes it as a parameter (defaulting to the clock) so that
// callers and tests can pin the moment; calendar arithmetic runs in that moment's own time
// zone setting (local time, the default, means the system time zone).
class RelativeDate {
public:
    enum Units { Days = 0, Weeks = 1, Months = 2 };

    RelativeDate() = default;
    RelativeDate(double timeIntervalSinceNow, int dateUnits)
        : m_offset(timeIntervalSinceNow), m_units(dateUnits) {}

    // `count` units before `now` by calendar arithmetic (a day of the month that the target
    // month lacks falls on its last day). Units outside 0..2 add nothing but are kept.
    static RelativeDate initWithTimeDifference(qint64 count, int units,
                                               const QDateTime &now = currentTime());
    // The offset of `date` from `now`, with the given units.
    static RelativeDate initWithDate(const QDateTime &date, int units,
                                     const QDateTime &now = currentTime());

    double timeIntervalSinceNow() const { return m_offset; }
    // Answers the stored offset as well (not an absolute time), as callers expect.
    double timeIntervalSinceReferenceDate() const { return m_offset; }
    int dateUnits() const { return m_units; }

    // `date` moved by the stored offset.
    QDateTime evaluateRelativeDateRelativeToDate(const QDateTime &date) const;
    // The represented date as seen from `now`, with the offset taken at single precision (the
    // precision the archive keeps), so a fresh value and its archived copy select the same.
    QDateTime dateRelativeTo(const QDateTime &now) const;

    // Whole units from the represented date to `now`; -1 for units outside 0..2.
    qint64 valueOfTimeDifferenceInUnits(const QDateTime &now = currentTime()) const;
    // "<date (count unit ago)>".
    QString description(const QDateTime &now = currentTime()) const;

    static QString unitWord(int units);

    // The value as it comes back from the archive: the offset narrowed to 32-bit float.
    RelativeDate archived() const;
    // The ranges a relative date keeps through the archive, which holds the offset as a
    // 32-bit float and the units as a 32-bit integer; the parser and the archive refuse
    // anything else, so that a saved filter always reads back.
    static bool isValidOffset(double seconds);
    static bool isValidUnits(double units);

    bool operator==(const RelativeDate &other) const
    {
        return m_offset == other.m_offset && m_units == other.m_units;
    }
    bool operator!=(const RelativeDate &other) const { return !(*this == other); }

    static QDateTime currentTime() { return QDateTime::currentDateTime(); }

private:
    double m_offset = 0.0;
    int m_units = Days;
};

size_t qHash(const RelativeDate &date, size_t seed = 0);

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::RelativeDate)
