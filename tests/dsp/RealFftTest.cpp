/*
 * Checks RealFft against a directly summed DFT and under parallel use. forSize hands back one
 * shared plan per size, while every caller fills its own Work buffers. forward turns the buffer's
 * real() samples into spectrum() bins 0 to N/2. inverse brings them back without scaling, so a
 * round trip multiplies each sample by N.
 */
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace tessivar;

TEST(RealFft, ForwardIsThePlainDftAndInverseBringsBackNTimesTheInput)
{
    const RealFft &fft = RealFft::forSize(16);
    EXPECT_EQ(&fft, &RealFft::forSize(16)); // planned once
    RealFft::Work work(16);
    std::vector<float> input(16);
    for (int n = 0; n < 16; ++n)
        input[size_t(n)] = work.real()[n] = float(std::sin(n * 0.7) + 0.25 * n);
    fft.forward(work);
    // A real input's upper bins mirror the lower ones, so bins 0 to 8 of 16 cover the whole
    // spectrum.
    for (int k = 0; k <= 8; ++k) {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < 16; ++n) {
            re += input[size_t(n)] * std::cos(2.0 * M_PI * k * n / 16.0);
            im -= input[size_t(n)] * std::sin(2.0 * M_PI * k * n / 16.0);
        }
        EXPECT_NEAR(work.spectrum()[k].real(), re, 1e-4) << k;
        EXPECT_NEAR(work.spectrum()[k].imag(), im, 1e-4) << k;
    }
    fft.inverse(work);
    for (int n = 0; n < 16; ++n)
        EXPECT_NEAR(work.real()[n], 16.0f * input[size_t(n)], 1e-3) << n;
}

TEST(RealFft, ThreadsShareOnePlanOnTheirOwnBuffers)
{
    std::vector<std::thread> threads;
    std::vector<float> peaks(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &peaks] {
            const RealFft &fft = RealFft::forSize(512);
            RealFft::Work work(512);
            for (int round = 0; round < 200; ++round) {
                for (int n = 0; n < 512; ++n)
                    work.real()[n] = float(std::cos(2.0 * M_PI * (10 + t) * n / 512.0));
                fft.forward(work);
            }
            // A unit cosine at bin k puts N/2 into that bin's magnitude, so 512 samples give 256;
            // each thread uses its own bin, 10 + t.
            peaks[size_t(t)] = std::abs(work.spectrum()[10 + t]);
        });
    for (auto &thread : threads)
        thread.join();
    for (float peak : peaks)
        EXPECT_NEAR(peak, 256.0f, 1e-2);
}
