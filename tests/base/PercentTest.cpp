#include "base/Percent.h"

#include <limits>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

struct PercentCase {
    float fraction;
    int percent;
};

// The values a plain `prob * 100` truncates one too low (0.29, 0.53, 0.59, in single or
// double precision) next to those it already got right.
TEST(WholePercent, TheWrittenDecimalTimesHundredTruncated)
{
    const PercentCase cases[] = {
        {0.29f, 29},  {0.53f, 53},  {0.59f, 59},  {0.537f, 53}, {1.0f, 100},  {0.0f, 0},
        {0.289f, 28}, {0.999f, 99}, {0.12f, 12},  {0.58f, 58},  {0.5f, 50},   {0.07f, 7},
        {0.01f, 1},   {0.009f, 0},  {0.9999f, 99}, {-0.53f, -53}, {-0.0f, 0},
        // A genuine value just below a whole percent stays below it.
        {0.5299999f, 52},
    };
    for (const PercentCase &c : cases)
        EXPECT_EQ(wholePercent(c.fraction), c.percent) << "float " << c.fraction;
}

TEST(WholePercent, DoublesReadTheirOwnDecimal)
{
    const struct {
        double fraction;
        int percent;
    } cases[] = {{0.29, 29}, {0.53, 53}, {0.59, 59}, {0.537, 53}, {1.0, 100}, {0.0, 0},
                 {0.57, 57}, {0.289, 28}, {1e-300, 0}, {5e-324, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(wholePercent(c.fraction), c.percent) << "double " << c.fraction;
    // A float widened to double is no longer the decimal it was written as.
    EXPECT_EQ(wholePercent(double(0.53f)), 52);
}

TEST(WholePercent, OutOfRangeValuesNeitherCrashNorWrap)
{
    EXPECT_EQ(wholePercent(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(wholePercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(wholePercent(std::numeric_limits<float>::infinity()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(wholePercent(-std::numeric_limits<double>::infinity()),
              -std::numeric_limits<int>::max());
    EXPECT_EQ(wholePercent(12.34f), 1234);
}

} // namespace
} // namespace tessivar
