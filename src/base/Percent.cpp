#include "base/Percent.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tessivar {

namespace {

// Shortest fixed-point text that reads back as `value` (no exponent), then the digits
// moved two places: the integer part times 100 plus the first two decimals.
template <typename Float>
int wholePercentOf(Float value)
{
    if (std::isnan(value))
        return 0;
    constexpr int kMax = std::numeric_limits<int>::max();
    // 2^31 / 100 is far beyond any fraction; the text below would be long for nothing.
    if (std::fabs(value) >= Float(kMax) / 100)
        return value < 0 ? -kMax : kMax;

    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::fixed);
    if (written.ec != std::errc())
        // Only magnitudes far below 1e-9 need more room, and their percent is 0 anyway.
        return int(std::trunc(double(value) * 100.0));

    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    long long percent = 0;
    for (; p < written.ptr && *p != '.'; ++p)
        percent = percent * 10 + (*p - '0');
    int decimals = 0;
    if (p < written.ptr && *p == '.')
        ++p;
    for (; decimals < 2; ++decimals) {
        const int digit = p < written.ptr ? *p++ - '0' : 0;
        percent = percent * 10 + digit;
    }
    return int(negative ? -percent : percent);
}

} // namespace

int wholePercent(float fraction)
{
    return wholePercentOf(fraction);
}

int wholePercent(double fraction)
{
    return wholePercentOf(fraction);
}

} // namespace tessivar
