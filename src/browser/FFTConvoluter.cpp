/*
 * Band-passes one block in the frequency domain: forward FFT in the shared plan's work buffer,
 * clear the bins outside keptBins(), then an inverse FFT scaled by 1/n.
 */
#include "browser/FFTConvoluter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tessivar {

FFTConvoluter::FFTConvoluter(int blockSize)
    : m_fft(RealFft::forSize(blockSize)), m_work(blockSize)
{
}

FFTConvoluter::Bins FFTConvoluter::keptBins(int blockSize, float middleHz,
                                            std::uint64_t sampleRate)
{
    // Example: at 384000 Hz with n = 512 the bin width is 750 Hz, so a middle of 40000 Hz keeps
    // bins 49 to 57.
    const double width = double(sampleRate) * 0.5 / (blockSize / 2);
    return {std::int64_t(std::trunc((double(middleHz) - 3000.0) / width)),
            std::int64_t(std::trunc((double(middleHz) + 3000.0) / width))};
}

void FFTConvoluter::convoluteSignal(const float *source, float *destination, float middleHz,
                                    std::uint64_t sampleRate) noexcept
{
    const int n = m_fft.size();
    std::copy(source, source + n, m_work.real());
    m_fft.forward(m_work);
    const Bins kept = keptBins(n, middleHz, sampleRate);
    std::complex<float> *bins = m_work.spectrum();
    // Bounds outside 0..n/2 - 1, for example below 3 kHz, only widen what is kept.
    for (std::int64_t k = 0; k < n / 2; ++k)
        if (k < kept.low || k > kept.high)
            bins[k] = {};
    // Nyquist shares bin 0's slot in a packed spectrum and so its fate.
    if (0 < kept.low || 0 > kept.high)
        bins[n / 2] = {};
    m_fft.inverse(m_work);
    // The unnormalised round trip gives n times the input.
    const float scale = 1.0f / float(n);
    const float *real = m_work.real();
    for (int i = 0; i < n; ++i)
        destination[i] = real[i] * scale;
}

} // namespace tessivar
