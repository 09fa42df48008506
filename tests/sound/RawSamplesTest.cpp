#include "sound/RawSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tessivar {
namespace {

// The loaders' vector conversion must give the plain loop's floats bit for bit, whatever
// the alignment of the target, the length of the tail and the kind of store.
TEST(RawSamplesTest, BlockConversionMatchesThePlainLoopAtEveryAlignmentAndLength)
{
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(2 * 80);
    for (unsigned char &b : bytes)
        b = static_cast<unsigned char>(random());
    // The extremes sit where the vector loop and the tail meet.
    const unsigned char extremes[][2] = {{0x00, 0x80}, {0xff, 0x7f}, {0xff, 0xff}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        bytes[2 * (15 + i)] = extremes[i][0];
        bytes[2 * (15 + i) + 1] = extremes[i][1];
    }
    for (const bool streaming : {false, true}) {
        for (int offset = 0; offset < 8; ++offset) {
            for (std::int64_t count = 0; count <= 72; ++count) {
                SCOPED_TRACE(testing::Message() << "streaming " << streaming << ", offset "
                                                << offset << ", count " << count);
                std::vector<float> expected(std::size_t(count + 16), -7.0f);
                std::vector<float> got(expected.size(), -7.0f);
                RawSamples::decode16LE(bytes.data(), count, expected.data() + offset);
                RawSamples::decode16LEBlock(bytes.data(), count, got.data() + offset,
                                            streaming);
                ASSERT_EQ(got, expected) << "nothing outside the count may change either";
            }
        }
    }
}

} // namespace
} // namespace tessivar
