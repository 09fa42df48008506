#pragma once

#include <complex>
#include <memory>

namespace tessivar {

// A real FFT of one power-of-two size: a forward (real to complex) and an inverse (complex
// to real) plan, made once per size for the life of the program under one process-wide
// lock, because planning is not thread-safe. Running a plan on a caller's own Work buffers
// is, so any number of threads may share one RealFft. Unnormalised, as the plain DFT:
// X[k] = sum x[n] e^(-2 pi i k n / N); inverse(forward(x)) = N x.
class RealFft {
public:
    // The plans for `size` (a power of two, >= 2), made on first use. Any thread.
    static const RealFft &forSize(int size);

    int size() const { return m_size; }

    // Buffers aligned for the plans: `real` holds size() floats, `spectrum` size()/2 + 1
    // complex values. One per thread; reused from call to call.
    class Work {
    public:
        explicit Work(int size);
        ~Work();
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;
        float *real() { return m_real; }
        std::complex<float> *spectrum() { return m_spectrum; }

    private:
        float *m_real;
        std::complex<float> *m_spectrum;
    };

    // work.real() -> work.spectrum(); the input is kept.
    void forward(Work &work) const;
    // work.spectrum() -> work.real(); the spectrum is overwritten.
    void inverse(Work &work) const;

    ~RealFft();
    RealFft(const RealFft &) = delete;
    RealFft &operator=(const RealFft &) = delete;

private:
    explicit RealFft(int size);

    int m_size;
    void *m_forward = nullptr;
    void *m_inverse = nullptr;
};

} // namespace tessivar
