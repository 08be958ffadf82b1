#include "SimFft.h"

#include <fftw3.h>

#include <mutex>

namespace vtsim {

void SimFft::inverse(std::complex<float>* data, std::size_t n)
{
    // FFTW's planner is not thread-safe; plans are made and destroyed under one lock, the
    // transform itself runs outside it. An estimated plan costs next to nothing to make.
    static std::mutex planner;
    auto* buffer = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan plan = nullptr;
    {
        std::lock_guard<std::mutex> lock(planner);
        plan = fftwf_plan_dft_1d(static_cast<int>(n), buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    fftwf_execute(plan);
    std::lock_guard<std::mutex> lock(planner);
    fftwf_destroy_plan(plan);
}

} // namespace vtsim
