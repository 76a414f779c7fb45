#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace quelto::analysis {

// A forward real FFT of one fixed size on FFTW (single precision). Plans are made once per
// size for the whole process, under a lock (FFTW's planner is not thread-safe), and shared;
// each RealFft owns its own aligned buffers, so instances can run on different threads.
//
// Scale: bins()[k] = X[k] = sum over n of x[n] * e^(-2*pi*i*k*n/N), unnormalised, for
// k = 0..N/2. Packed real FFTs of some DSP libraries return 2 * X[k]; code that reproduces
// magnitudes from those multiplies by kPackedScale.
class RealFft {
public:
    static constexpr float kPackedScale = 2.0f;

    explicit RealFft(std::size_t size);  // size: even, at least 2
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return m_size; }
    float* input() { return m_input.get(); }                            // size() samples
    const std::complex<float>* bins() const { return m_output.get(); }  // size()/2 + 1 bins

    // Transforms input() into bins(). input() may be overwritten.
    void forward();

private:
    struct FftwFree {
        void operator()(void* p) const;
    };

    std::size_t m_size;
    std::unique_ptr<float[], FftwFree> m_input;
    std::unique_ptr<std::complex<float>[], FftwFree> m_output;
    void* m_plan;  // shared, owned by the plan cache
};

// FFTW's planner (making and destroying plans) is not thread-safe: every use of it in the
// process takes this lock. RealFft does; code that plans with FFTW itself must too.
std::mutex& fftwPlannerMutex();

// The periodic Hann window scale * (1 - cos(2*pi*n/size)), n = 0..size-1. scale 0.5 peaks at 1.
std::vector<float> hannWindow(std::size_t size, double scale = 0.5);

}  // namespace quelto::analysis
