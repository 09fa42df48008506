/*
 * Formats export cells. A number is first written as its shortest round-trip decimal with
 * std::to_chars, then roundedDecimal() parses that text into a digit string and a point position
 * and rounds half to even on the digits themselves, with no binary arithmetic. DateTimeFormatter
 * caches one zone offset per quarter hour and builds the fixed "dd.MM.yyyy HH:mm:ss" text by hand,
 * falling back to dateTime() for years without four digits. mediumDate() keeps one ICU formatter
 * per thread and reopens it only when the locale name or zone id changes.
 */
#include "export/ExportFormat.h"

#include <unicode/udat.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace tessivar::ExportFormat {

namespace {

// Decimal as a digit string: digits "123" with pointAt 1 is 1.23, and with pointAt -2 it is
// 0.00123.
struct Digits {
    bool negative = false;
    QByteArray digits;  // significant digits, no leading zeros except a lone "0"
    int pointAt = 0;    // digits before the decimal point (may be <= 0 or > size)
};

// Parses [+-]ddd[.ddd][e[+-]dd]; false for anything else.
bool parse(const QString &text, Digits &out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        out.negative = t[i++] == u'-';
    QByteArray digits;
    int point = -1;
    bool any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only ASCII digits count, so other scripts' digits end the run and the text is rejected.
        if (c.isDigit() && c.unicode() < 128) {
            digits.append(char(c.unicode()));
            any = true;
        } else if (c == u'.' && point < 0) {
            point = int(digits.size());
        } else {
            break;
        }
    }
    if (!any)
        return false;
    if (point < 0)
        point = int(digits.size());
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        bool ok = false;
        const int exponent = t.mid(i + 1).toInt(&ok);
        // Empty or malformed exponents ("1e") fail; the ±400 bound limits the zero padding laid
        // out later.
        if (!ok || std::abs(exponent) > 400)
            return false;
        point += exponent;
        i = t.size();
    }
    if (i != t.size())
        return false;
    // Strips leading zeros while shifting the point, keeping one digit: "0.5" is digits "05",
    // point 1, which becomes "5", point 0; "000" keeps "0".
    qsizetype lead = 0;
    while (lead < digits.size() - 1 && digits[lead] == '0') {
        ++lead;
        --point;
    }
    out.digits = digits.mid(lead);
    out.pointAt = point;
    return true;
}

} // namespace

QString roundedDecimal(const QString &text, int maxFraction, QChar decimalSeparator)
{
    Digits d;
    if (!parse(text, d))
        return text;
    // Lay the digits out as integer part and fraction part.
    QByteArray integer;
    QByteArray fraction;
    // Example: "1.5e-3" gives digits "15" and pointAt -2, so integer "0" and fraction "0015".
    if (d.pointAt <= 0) {
        integer = "0";
        fraction = QByteArray(-d.pointAt, '0') + d.digits;
    } else if (d.pointAt >= d.digits.size()) {
        integer = d.digits + QByteArray(d.pointAt - d.digits.size(), '0');
    } else {
        integer = d.digits.left(d.pointAt);
        fraction = d.digits.mid(d.pointAt);
    }
    // Continuing the example with maxFraction 3: fraction "001", rest "5" with nothing above it,
    // last digit 1 is odd, so it rounds up to "002" and the result is "0.002".
    if (fraction.size() > maxFraction) {
        const QByteArray rest = fraction.mid(maxFraction);
        fraction.truncate(maxFraction);
        // Half to even: up when the rest is above one half, or exactly one half and the
        // last kept digit is odd.
        bool up = false;
        if (rest[0] > '5') {
            up = true;
        } else if (rest[0] == '5') {
            bool above = false;
            for (qsizetype k = 1; k < rest.size(); ++k)
                above = above || rest[k] != '0';
            // With maxFraction 0 the fraction is empty, so the parity comes from the last integer
            // digit.
            const char last = fraction.isEmpty() ? integer.back() : fraction.back();
            up = above || ((last - '0') % 2 == 1);
        }
        if (up) {
            QByteArray all = integer + fraction;
            qsizetype k = all.size() - 1;
            // The carry runs through the integer part too: "9.96" at one digit becomes "99", then
            // "00", then "100", that is integer "10" and fraction "0", which is trimmed to "10".
            while (k >= 0 && all[k] == '9')
                all[k--] = '0';
            if (k < 0)
                all.prepend('1');
            else
                ++all[k];
            integer = all.left(all.size() - fraction.size());
            fraction = all.right(fraction.size());
        }
    }
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    QString out;
    // A value that rounds to zero, such as "-0.0004" at three digits, loses its minus sign.
    const bool zero = integer.count('0') == integer.size() && fraction.isEmpty();
    if (d.negative && !zero)
        out += QLatin1Char('-');
    out += QString::fromLatin1(integer);
    if (!fraction.isEmpty())
        out += decimalSeparator + QString::fromLatin1(fraction);
    return out;
}

template <typename T>
static QString shortestNumber(T value, int maxFraction, QChar decimalSeparator)
{
    // NaN and infinities are spelled here because to_chars would write words that parse() rejects
    // and roundedDecimal() would pass unchanged.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    char buffer[64];
    // The float overload gets the float's own shortest digits, which is why 0.1f prints as 0.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QString::number(double(value));
    return roundedDecimal(QString::fromLatin1(buffer, result.ptr - buffer), maxFraction,
                          decimalSeparator);
}

QString number(double value, int maxFraction, QChar decimalSeparator)
{
    return shortestNumber(value, maxFraction, decimalSeparator);
}

QString number(float value, int maxFraction, QChar decimalSeparator)
{
    return shortestNumber(value, maxFraction, decimalSeparator);
}

QString dateTime(const QDateTime &value, const QTimeZone &zone)
{
    if (!value.isValid())
        return QString();
    return value.toTimeZone(zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString DateTimeFormatter::format(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    constexpr qint64 Quarter = 15 * 60 * 1000;
    const qint64 ms = value.toMSecsSinceEpoch();
    // Floor division so times before the epoch fall into the right bucket: ms -1 gives bucket -1,
    // not 0.
    const qint64 bucket = ms >= 0 ? ms / Quarter : (ms - Quarter + 1) / Quarter;
    int offset = 0;
    // m_uniform starts false, so the initial -1 bucket never counts as a cache hit.
    if (bucket == m_bucket && m_uniform) {
        offset = m_offset;
    } else {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(bucket * Quarter, Qt::UTC);
        // Offsets at the first and last millisecond of the quarter decide whether the whole bucket
        // shares one offset; if not, the value's own offset is used and the bucket is rechecked on
        // the next call.
        const int first = m_zone.offsetFromUtc(start);
        const int last = m_zone.offsetFromUtc(start.addMSecs(Quarter - 1));
        m_bucket = bucket;
        m_uniform = first == last;
        m_offset = first;
        offset = m_uniform ? first : m_zone.offsetFromUtc(value);
    }
    const qint64 local = ms + qint64(offset) * 1000;
    constexpr qint64 Day = 86400000;
    // Floor division again; 2440588 is the Julian day of 1970-01-01. Example: a local time of
    // 3723000 ms is day 0 and 3723 s, so 01:02:03.
    const qint64 days = local >= 0 ? local / Day : (local - Day + 1) / Day;
    const qint64 inDay = (local - days * Day) / 1000;
    const QDate date = QDate::fromJulianDay(2440588 + days);
    char16_t text[19];
    const auto two = [&text](int at, int v) {
        text[at] = char16_t(u'0' + v / 10);
        text[at + 1] = char16_t(u'0' + v % 10);
    };
    two(0, date.day());
    text[2] = u'.';
    two(3, date.month());
    text[5] = u'.';
    const int year = date.year();
    // The fixed 19-character layout holds exactly four year digits.
    if (year < 1000 || year > 9999)
        return dateTime(value, m_zone);
    two(6, year / 100);
    two(8, year % 100);
    text[10] = u' ';
    two(11, int(inDay / 3600));
    text[13] = u':';
    two(14, int(inDay / 60 % 60));
    text[16] = u':';
    two(17, int(inDay % 60));
    return QString(reinterpret_cast<const QChar *>(text), 19);
}

namespace {

class MediumDateFormatter {
public:
    QString format(const QDateTime &value, const QLocale &locale, const QTimeZone &zone)
    {
        const QByteArray name = locale.name().toLatin1();
        const QByteArray zoneId = zone.id();
        // An ICU formatter is bound to one locale and zone, so a change of either reopens it.
        if (!m_format || name != m_locale || zoneId != m_zone) {
            UErrorCode status = U_ZERO_ERROR;
            const QString zoneName = QString::fromLatin1(zoneId);
            UDateFormat *f = udat_open(UDAT_NONE, UDAT_MEDIUM, name.constData(),
                                       reinterpret_cast<const UChar *>(zoneName.utf16()),
                                       int32_t(zoneName.size()), nullptr, 0, &status);
            // On failure the previous formatter and keys are kept, so the next call tries again;
            // Qt's short date stands in meanwhile.
            if (U_FAILURE(status)) {
                if (f)
                    udat_close(f);
                return locale.toString(value.toTimeZone(zone).date(), QLocale::ShortFormat);
            }
            m_format.reset(f);
            m_locale = name;
            m_zone = zoneId;
        }
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = udat_format(m_format.get(), UDate(value.toMSecsSinceEpoch()),
                                           buffer, 128, nullptr, &status);
        // Also taken when the text would exceed 128 UTF-16 units, which ICU reports as a buffer
        // overflow.
        if (U_FAILURE(status))
            return locale.toString(value.toTimeZone(zone).date(), QLocale::ShortFormat);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
    }

private:
    struct Close {
        void operator()(UDateFormat *f) const { udat_close(f); }
    };
    std::unique_ptr<UDateFormat, Close> m_format;
    QByteArray m_locale;
    QByteArray m_zone;
};

} // namespace

QString mediumDate(const QDateTime &value, const QLocale &locale, const QTimeZone &zone)
{
    if (!value.isValid())
        return QString();
    // Per-thread, so the cached formatter is mutated without a lock.
    thread_local MediumDateFormatter formatter;
    return formatter.format(value, locale, zone);
}

} // namespace tessivar::ExportFormat
