#pragma once

#include <cstddef>

namespace tessivar {

// A streaming sample-rate converter of one channel of floats (high quality, one thread),
// for a player's pull chain. It is driven in one fixed pattern: each call converts one
// chunk of at most `chunk` input frames and hands over all the output that chunk yields,
// so its internal buffers settle at one size. They are brought to that size when the
// converter is made (by a run of silence whose output is dropped), so that convert() never
// allocates. Made and destroyed on the main thread; convert() runs on the audio thread.
// Equal rates pass the samples through unchanged.
class StreamResampler {
public:
    StreamResampler(double inputRate, double outputRate, std::size_t chunk);
    ~StreamResampler();
    StreamResampler(const StreamResampler &) = delete;
    StreamResampler &operator=(const StreamResampler &) = delete;

    // False when the converter could not be made (then convert() gives nothing).
    bool isValid() const { return m_valid; }
    double inputRate() const { return m_inputRate; }
    double outputRate() const { return m_outputRate; }
    // The most frames one convert() writes.
    std::size_t outputCapacity() const { return m_outputCapacity; }

    // Converts `count` (at most the chunk) frames of `input`; writes the output they yield
    // to `output` (room for outputCapacity() frames) and answers how many frames that is.
    std::size_t convert(const float *input, std::size_t count, float *output) noexcept;

private:
    double m_inputRate;
    double m_outputRate;
    std::size_t m_chunk;
    std::size_t m_outputCapacity;
    void *m_soxr = nullptr;
    bool m_valid = false;
    bool m_passThrough = false;
};

} // namespace tessivar
