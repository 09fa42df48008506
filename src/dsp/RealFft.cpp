#include "dsp/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace tessivar {

namespace {

// Planning touches FFTW's global state; every plan of the program is made under this lock.
std::mutex &planLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

const RealFft &RealFft::forSize(int size)
{
    static std::map<int, std::unique_ptr<RealFft>> plans;
    std::lock_guard<std::mutex> guard(planLock());
    auto &slot = plans[size];
    if (!slot)
        slot.reset(new RealFft(size));
    return *slot;
}

RealFft::RealFft(int size) : m_size(size)
{
    // Called with planLock() held. The plans are made on scratch buffers of the same
    // alignment as every Work, so the new-array execute functions may run them on any Work.
    Work scratch(size);
    const unsigned flags = FFTW_MEASURE | FFTW_DESTROY_INPUT;
    m_forward = fftwf_plan_dft_r2c_1d(size, scratch.real(),
                                      reinterpret_cast<fftwf_complex *>(scratch.spectrum()),
                                      FFTW_MEASURE);
    m_inverse = fftwf_plan_dft_c2r_1d(size,
                                      reinterpret_cast<fftwf_complex *>(scratch.spectrum()),
                                      scratch.real(), flags);
}

RealFft::~RealFft()
{
    std::lock_guard<std::mutex> guard(planLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_forward));
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_inverse));
}

RealFft::Work::Work(int size)
    : m_real(fftwf_alloc_real(size_t(size))),
      m_spectrum(reinterpret_cast<std::complex<float> *>(
          fftwf_alloc_complex(size_t(size / 2 + 1))))
{
    std::fill(m_real, m_real + size, 0.0f);
    std::fill(m_spectrum, m_spectrum + size / 2 + 1, std::complex<float>());
}

RealFft::Work::~Work()
{
    fftwf_free(m_real);
    fftwf_free(m_spectrum);
}

void RealFft::forward(Work &work) const
{
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(m_forward), work.real(),
                          reinterpret_cast<fftwf_complex *>(work.spectrum()));
}

void RealFft::inverse(Work &work) const
{
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(m_inverse),
                          reinterpret_cast<fftwf_complex *>(work.spectrum()), work.real());
}

} // namespace tessivar
