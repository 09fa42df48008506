#pragma once

#include "dsp/RealFft.h"

#include <cstdint>

namespace tessivar {

// The heterodyne's band-pass: one block of a power-of-two size goes through a real FFT,
// every bin outside trunc((m - 3000) / w) .. trunc((m + 3000) / w) is cleared (w the bin
// width, m the middle frequency; DC and Nyquist go with bin 0) and the block comes back at
// unit gain. The FFT plans are the program's shared ones; the work buffers are made here,
// once. Made on the main thread; convoluteSignal() then runs on one thread (the audio
// thread) and never allocates or locks.
class FFTConvoluter {
public:
    explicit FFTConvoluter(int blockSize = 512);

    int blockSize() const { return m_fft.size(); }

    struct Bins {
        std::int64_t low = 0;
        std::int64_t high = 0;
    };
    // The kept bins for a middle frequency (Hz) at `sampleRate` (Hz) and `blockSize`.
    static Bins keptBins(int blockSize, float middleHz, std::uint64_t sampleRate);

    // Band-passes blockSize() samples of `source` into `destination` (may be the same).
    void convoluteSignal(const float *source, float *destination, float middleHz,
                         std::uint64_t sampleRate) noexcept;

private:
    const RealFft &m_fft;
    RealFft::Work m_work;
};

} // namespace tessivar
