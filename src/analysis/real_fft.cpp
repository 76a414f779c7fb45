#include "analysis/real_fft.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include <QtGlobal>

#include <fftw3.h>

namespace quelto::analysis {

namespace {

// One plan per size for the life of the process. FFTW_ESTIMATE leaves the arrays alone, so
// the plan can be made on scratch buffers and run later on any buffers of the same alignment
// (fftwf_malloc gives every buffer the SIMD alignment).
fftwf_plan sharedPlan(std::size_t size)
{
    // Never destroyed: an abandoned decode pass may still run a plan while the process exits.
    static auto* const plans = new std::map<std::size_t, fftwf_plan>();
    std::lock_guard lock(fftwPlannerMutex());
    auto found = plans->find(size);
    if (found != plans->end()) {
        return found->second;
    }
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * size));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    Q_ASSERT(plan != nullptr);
    plans->emplace(size, plan);
    return plan;
}

}  // namespace

std::mutex& fftwPlannerMutex()
{
    static auto* const mutex = new std::mutex();  // outlives threads still running at exit
    return *mutex;
}

void RealFft::FftwFree::operator()(void* p) const { fftwf_free(p); }

RealFft::RealFft(std::size_t size)
    : m_size(size),
      m_input(static_cast<float*>(fftwf_malloc(sizeof(float) * size))),
      m_output(
          static_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)))),
      m_plan(sharedPlan(size))
{
    Q_ASSERT(size >= 2 && size % 2 == 0);
    static_assert(sizeof(std::complex<float>) == sizeof(fftwf_complex));
}

RealFft::~RealFft() = default;

void RealFft::forward()
{
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(m_plan), m_input.get(),
                          reinterpret_cast<fftwf_complex*>(m_output.get()));
}

std::vector<float> hannWindow(std::size_t size, double scale)
{
    std::vector<float> window(size);
    for (std::size_t n = 0; n < size; ++n) {
        const double phase =
            2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(size);
        window[n] = static_cast<float>(scale * (1.0 - std::cos(phase)));
    }
    return window;
}

}  // namespace quelto::analysis
