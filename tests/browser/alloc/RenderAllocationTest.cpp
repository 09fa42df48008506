// The players' render runs on the audio thread and must not allocate. This test binary
// counts every malloc family call (operator new goes through malloc) while a flag is up.

#include "browser/NullAudioOutput.h"
#include "browser/PlaybackChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// A place for a debugger's breakpoint when the count is not 0.
[[gnu::noinline]] void counted()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void note()
{
    if (counting.load(std::memory_order_relaxed))
        counted();
}
} // namespace

extern "C" {
void *malloc(size_t size)
{
    note();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    note();
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size)
{
    note();
    return __libc_realloc(p, size);
}
int posix_memalign(void **out, size_t alignment, size_t size)
{
    note();
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace tessivar::test {
namespace {

TEST(RenderAllocationTest, RenderAllocatesNothing)
{
    std::vector<float> samples(300000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * float(std::sin(2.0 * std::numbers::pi * 20500.0 * double(i) / 500000));
    for (auto mode : {PlaybackChain::Mode::TimeExpansion, PlaybackChain::Mode::Heterodyne}) {
        SCOPED_TRACE(int(mode));
        PlaybackChain chain(mode);
        ASSERT_TRUE(chain.load(samples.data(), std::int64_t(samples.size()),
                               mode == PlaybackChain::Mode::Heterodyne ? 500000 : 50000));
        NullAudioOutput output;
        ASSERT_TRUE(output.start(&chain));
        std::vector<float> out(8192);
        // Slices of changing size, across the end of the recording several times.
        const int slices[] = {882, 100, 4096, 1, 8192, 512, 441};
        allocations = 0;
        counting = true;
        for (int round = 0; round < 60; ++round)
            for (int n : slices) {
                chain.setOsziFreq(20000 + round * 100);
                chain.setPreGain(float(round % 66));
                output.pull(out.data(), n);
            }
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
        // The counter itself works.
        counting = true;
        std::vector<float> probe(10);
        counting = false;
        EXPECT_GE(allocations.load(), 1);
    }
}

} // namespace
} // namespace tessivar::test
