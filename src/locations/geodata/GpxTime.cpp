/*
 * Converts GPX time stamps to milliseconds since the epoch. readIso checks the fixed positions of
 * the ISO form field by field with the digits and charAt helpers. It then reads optional
 * fractional seconds and a required zone. read tries readIso first, and only then a zone-name
 * parser that is built on first use and kept for later calls.
 */
#include "locations/geodata/GpxTime.h"

#include "operations/TimestampPattern.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

namespace tessivar {

namespace {

// `count` digits at `at` as a number; -1 when any of them is not a digit.
int digits(QStringView text, qsizetype at, int count)
{
    // Running past the end counts as not a digit, so short text fails instead of reading out of
    // range.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text.at(at).unicode() == c;
}

} // namespace

GpxTime::GpxTime() = default;
GpxTime::~GpxTime() = default;

std::optional<qint64> GpxTime::readIso(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0
        || !charAt(text, 4, u'-') || !charAt(text, 7, u'-') || !charAt(text, 10, u'T')
        || !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate rejects impossible dates such as a 13th month or day 31 of a 30-day month; the clock
    // fields are bounded here.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qsizetype at = 19;
    qint64 fraction = 0;  // milliseconds; digits past the third are dropped
    if (charAt(text, at, u'.')) {
        ++at;
        int count = 0;
        // Only three digits count: ".5" gives 5, then 500 after the padding below, and ".1234"
        // gives 123.
        for (; at < text.size() && digits(text, at, 1) >= 0; ++at, ++count)
            if (count < 3)
                fraction = fraction * 10 + digits(text, at, 1);
        if (count == 0)
            return std::nullopt;
        for (; count < 3; ++count)
            fraction *= 10;
    }
    qint64 offsetMinutes = 0;
    if (charAt(text, at, u'Z')) {
        ++at;
    } else if (charAt(text, at, u'+') || charAt(text, at, u'-')) {
        const int sign = text.at(at).unicode() == u'-' ? -1 : 1;
        const int hours = digits(text, at + 1, 2);
        // The sign and two hour digits are consumed before the minutes, which may follow a colon,
        // follow directly or be absent: "+0530" gives 330 minutes, and "-02" gives -120.
        at += 3;
        int minutes = 0;
        if (charAt(text, at, u':')) {
            minutes = digits(text, at + 1, 2);
            at += 3;
        } else if (at < text.size()) {
            minutes = digits(text, at, 2);
            at += 2;
        }
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    } else {
        // A clock time without a zone names no instant.
        return std::nullopt;
    }
    // Trailing text after the zone makes the whole stamp unreadable.
    if (at != text.size())
        return std::nullopt;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // The offset is subtracted to reach UTC: at +02:00 the local clock reads two hours later than
    // UTC at the same instant.
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second
        - offsetMinutes * 60;
    return seconds * 1000 + fraction;
}

std::optional<qint64> GpxTime::read(QStringView text)
{
    if (const auto iso = readIso(text))
        return iso;
    // Empty text returns before the fallback parser is built.
    if (text.isEmpty())
        return std::nullopt;
    if (!m_zoneNamed)
        m_zoneNamed = std::make_unique<TimestampPattern::DateParser>(
            QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"), QStringLiteral("en_US_POSIX"),
            QTimeZone::utc());
    const std::optional<QDateTime> parsed = m_zoneNamed->parse(text.toString());
    if (!parsed)
        return std::nullopt;
    return parsed->toMSecsSinceEpoch();
}

} // namespace tessivar
