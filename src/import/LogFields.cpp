/*
 * Reads the recorder log's text fields (leading numbers, "dd.MM.yy" dates, "HH:mm:ss" times and
 * recording file names) and turns a logged date and time into seconds since the epoch. Small
 * helpers test characters and read one- or two-digit parts. floatValue finds where the number ends
 * before handing only that slice to strtod. TimeReader keeps the zone offset of the last hour it
 * looked up, so repeated calls for the same hour skip the zone lookup.
 */
#include "import/LogFields.h"

#include <climits>
#include <cstdlib>

namespace tessivar::LogFields {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return i;
}

// 1 or 2 digits only.
std::optional<int> smallNumber(QStringView text)
{
    // Three or more characters are refused, so "100" gives none; this keeps every date and time
    // part below 100.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

float floatValue(QStringView text)
{
    qsizetype i = skipBlanks(text);
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    // Digits on both sides of the point are counted, so "." or "+" alone reads as 0, while ".5"
    // and "5." are numbers.
    qsizetype mantissaDigits = i - digitsStart;
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        const qsizetype fraction = i;
        while (i < text.size() && isDigit(text.at(i)))
            ++i;
        mantissaDigits += i - fraction;
    }
    if (mantissaDigits == 0)
        return 0.0f;
    // An exponent counts only when digits follow it: for "2e+" the scan stops at the "e", so
    // strtod is given "2".
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        const qsizetype exponent = j;
        while (j < text.size() && isDigit(text.at(j)))
            ++j;
        if (j > exponent)
            i = j;
    }
    // Only the scanned slice, from its sign or first digit, reaches strtod; for " 3.07abc" that is
    // "3.07".
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // strtod accepts the leading '+', which from_chars does not.
    return float(std::strtod(number.constData(), nullptr));
}

int intValue(QStringView text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Holding the value at INT_MAX+1 stops a long digit run from overflowing, and lets
    // "-2147483648" reach INT_MIN exactly.
    qint64 value = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX)));
}

bool isPlainFileName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(u'\\');
}

QDate parseDate(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 3)
        return {};
    const auto day = smallNumber(parts.at(0));
    const auto month = smallNumber(parts.at(1));
    const auto year = smallNumber(parts.at(2));
    if (!day || !month || !year)
        return {};
    // An impossible date such as "31.02.24" gives an invalid QDate, which seconds() answers with
    // none.
    return QDate(2000 + *year, *month, *day);
}

QTime parseTime(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3)
        return {};
    const auto hour = smallNumber(parts.at(0));
    const auto minute = smallNumber(parts.at(1));
    const auto second = smallNumber(parts.at(2));
    if (!hour || !minute || !second)
        return {};
    return QTime(*hour, *minute, *second);
}

std::optional<qint64> TimeReader::seconds(QStringView date, QStringView time)
{
    const QDate day = parseDate(date);
    const QTime clock = parseTime(time);
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    // Seconds as if the logged clock were UTC; for example, 02.01.70 00:00:10 gives 86410.
    const qint64 wallClock = (day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400
                             + clock.msecsSinceStartOfDay() / 1000;
    // One key per logged hour: Julian day times 24 plus the hour.
    const qint64 hour = day.toJulianDay() * 24 + clock.hour();
    if (hour != m_cachedHour) {
        // The offset at the instant whose standard-time clock shows the hour: defined even
        // for the hour that the change to summer time skips.
        const qint64 top = wallClock - clock.minute() * 60 - clock.second();
        const int standard =
            m_zone.standardTimeOffset(QDateTime::fromSecsSinceEpoch(top, QTimeZone::utc()));
        // With a standard offset of +3600, a top of 10:00 gives 09:00 UTC, whose offset (+7200 in
        // summer) is cached.
        m_cachedOffset =
            m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(top - standard, QTimeZone::utc()));
        m_cachedHour = hour;
    }
    // Subtracting the local offset turns the wall-clock seconds into UTC seconds.
    return wallClock - m_cachedOffset;
}

} // namespace tessivar::LogFields
