#include "base/LeadingInteger.h"

#include <QString>

#include <limits>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

// One reading for the session's threshold text and the template filters: both count on the
// clamp at the range ends and on `digits` telling "0" from no number.
TEST(LeadingIntegerTest, ReadsTheLeadingDigitsAndClampsAtTheRange)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        const char *text;
        qint64 value;
        bool digits;
    } cases[] = {
        {"-27 dB", -27, true},  {" \t12x", 12, true}, {"+5", 5, true},
        {"0", 0, true},         {"dB 3", 0, false},   {"", 0, false},
        {"-", 0, false},        {"9223372036854775807", max, true},
        {"99999999999999999999", max, true},          {"-99999999999999999999", min, true},
    };
    for (const auto &c : cases) {
        bool digits = !c.digits;
        EXPECT_EQ(leadingInteger(QString::fromLatin1(c.text), &digits), c.value) << c.text;
        EXPECT_EQ(digits, c.digits) << c.text;
    }
}

} // namespace
} // namespace tessivar
