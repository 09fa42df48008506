/*
 * Parses date texts against one pattern. The constructor turns the pattern into a token list:
 * literal runs, and numeric fields with the number of letters each had. `read` walks the tokens
 * over the text and collects each field, then rejects leftover text or values out of range. It
 * converts the civil date to days since 1970, adds the clock time and subtracts the zone offset to
 * give UTC milliseconds.
 */
#include "analyses/environment/DateReader.h"

namespace tessivar {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end.
    y -= m <= 2;
    // Rounds the era down for negative years as well.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the March-based year: March 1 gives (0 + 2) / 5 = 0, and January 1 gives (1530 + 2) /
    // 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-01-01 gives era 4, yoe 369, doe 135080, and 584388 + 135080 − 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}

int daysInMonth(qint64 year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Reads between `least` and `most` digits at `pos`; none when fewer than `least`.
std::optional<int> digits(QStringView text, qsizetype &pos, int least, int most)
{
    int value = 0;
    int n = 0;
    // Stops at `most` digits, so "0512" read with most 2 gives 5 and leaves "12".
    while (n < most && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++n;
    }
    if (n < least)
        return std::nullopt;
    return value;
}

} // namespace

DateReader::DateReader(const QString &pattern)
{
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        // A doubled quote outside quoted text is one literal quote. Inside quoted text a doubled
        // quote adds a quote and does not close.
        if (c == QLatin1Char('\'')) {
            // Quoted text; two quotes stand for one.
            QString literal;
            ++i;
            if (i < pattern.size() && pattern[i] == QLatin1Char('\'')) {
                m_tokens.push_back({Kind::Literal, 0, QStringLiteral("'")});
                ++i;
                continue;
            }
            while (i < pattern.size()) {
                if (pattern[i] == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += pattern[i++];
            }
            m_tokens.push_back({Kind::Literal, 0, literal});
            continue;
        }
        qsizetype j = i;
        // A run of one letter makes one field whose width is the run length, so "yyyy" is width 4.
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        const int width = int(j - i);
        i = j;
        Kind kind;
        switch (c.unicode()) {
        case 'd': kind = Kind::Day; break;
        case 'M': kind = Kind::Month; break;
        case 'y': kind = Kind::Year; break;
        case 'H': kind = Kind::Hour; break;
        case 'm': kind = Kind::Minute; break;
        case 's': kind = Kind::Second; break;
        case 'Z': kind = Kind::Zone; break;
        default:
            // An unknown letter makes the whole reader invalid. Other characters such as "-" or
            // ":" become a literal of their run.
            if (c.isLetter())
                m_valid = false;
            kind = Kind::Literal;
        }
        if (kind == Kind::Literal)
            m_tokens.push_back({kind, 0, QString(width, c)});
        else
            m_tokens.push_back({kind, width, {}});
    }
}

std::optional<qint64> DateReader::read(QStringView text) const
{
    if (!m_valid)
        return std::nullopt;
    // Blanks before the date are padding of the table's field.
    qsizetype pos = 0;
    // Only spaces are skipped, not tabs.
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    // Time fields default to 0, so a date-only pattern reads midnight. Day, month and year start
    // at -1, so a pattern without them fails the range check.
    int day = -1, month = -1, hour = 0, minute = 0, second = 0, zoneMinutes = 0;
    qint64 year = -1;
    for (const Token &token : m_tokens) {
        if (token.kind == Kind::Literal) {
            if (!text.mid(pos).startsWith(token.literal))
                return std::nullopt;
            pos += token.literal.size();
            continue;
        }
        if (token.kind == Kind::Zone) {
            if (pos >= text.size())
                return std::nullopt;
            const QChar sign = text[pos];
            if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
                return std::nullopt;
            ++pos;
            // "+0100", or the hours alone ("+01").
            const auto hh = digits(text, pos, 2, 2);
            // Minutes are optional only at the end of the text. "+01" followed by more text must
            // continue with two digits.
            const auto mm = pos == text.size() ? std::optional<int>(0) : digits(text, pos, 2, 2);
            if (!hh || !mm || *hh > 23 || *mm > 59)
                return std::nullopt;
            zoneMinutes = (*hh * 60 + *mm) * (sign == QLatin1Char('-') ? -1 : 1);
            continue;
        }
        // A one-letter field takes 1 to 2 digits (a year 1 to 4); a longer field takes exactly its
        // width.
        const int least = token.width == 1 ? 1 : token.width;
        const int most = token.width == 1 ? (token.kind == Kind::Year ? 4 : 2) : token.width;
        const auto value = digits(text, pos, least, most);
        if (!value)
            return std::nullopt;
        switch (token.kind) {
        case Kind::Day: day = *value; break;
        case Kind::Month: month = *value; break;
        // "yy" maps 24 to 2024.
        case Kind::Year: year = token.width == 2 ? 2000 + *value : *value; break;
        case Kind::Hour: hour = *value; break;
        case Kind::Minute: minute = *value; break;
        case Kind::Second: second = *value; break;
        default: break;
        }
    }
    // Leftover text means no match.
    if (pos != text.size())
        return std::nullopt;
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Example: "2024-01-01 00:00 +0100" gives midnight minus 60 minutes, 23:00 UTC on 31 December.
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400
                           + hour * 3600 + minute * 60 + second - qint64(zoneMinutes) * 60;
    return seconds * 1000;
}

} // namespace tessivar
