#include "base/LeadingInteger.h"

#include <limits>

namespace tessivar {

qint64 leadingInteger(QStringView text, bool *digits)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    bool any = false;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        any = true;
        const int d = c.unicode() - '0';
        if (value > (limit - d) / 10)
            saturated = true;
        else
            value = value * 10 + d;
    }
    if (digits)
        *digits = any;
    if (saturated)
        return negative ? std::numeric_limits<qint64>::min() : limit;
    return negative ? -value : value;
}

} // namespace tessivar
