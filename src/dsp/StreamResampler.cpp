#include "dsp/StreamResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessivar {

StreamResampler::StreamResampler(double inputRate, double outputRate, std::size_t chunk)
    : m_inputRate(inputRate),
      m_outputRate(outputRate),
      m_chunk(chunk),
      m_outputCapacity(chunk)
{
    if (inputRate <= 0.0 || outputRate <= 0.0 || chunk == 0)
        return;
    if (inputRate == outputRate) {
        m_passThrough = true;
        m_valid = true;
        return;
    }
    // Room for what one chunk yields, with a generous margin for the converter's steps.
    m_outputCapacity =
        2 * std::size_t(std::ceil(double(chunk) * outputRate / inputRate)) + 1024;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
    if (error || !soxr)
        return;
    m_soxr = soxr;
    m_valid = true;
    // Silence in the same pattern as playback until the buffers have settled; the silence
    // the converter still holds comes out first later, a few milliseconds at most.
    std::vector<float> in(chunk, 0.0f);
    std::vector<float> out(m_outputCapacity);
    const std::size_t rounds = 64 + std::size_t(inputRate / double(chunk) / 4.0);
    for (std::size_t i = 0; i < rounds; ++i)
        convert(in.data(), chunk, out.data());
}

StreamResampler::~StreamResampler()
{
    if (m_soxr)
        soxr_delete(static_cast<soxr_t>(m_soxr));
}

std::size_t StreamResampler::convert(const float *input, std::size_t count,
                                     float *output) noexcept
{
    count = std::min(count, m_chunk);
    if (m_passThrough) {
        std::memcpy(output, input, count * sizeof(float));
        return count;
    }
    if (!m_soxr)
        return 0;
    std::size_t consumed = 0, produced = 0;
    soxr_process(static_cast<soxr_t>(m_soxr), input, count, &consumed, output,
                 m_outputCapacity, &produced);
    return produced;
}

} // namespace tessivar
