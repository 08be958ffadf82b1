#include "FftConvolver.h"

#include "VectorOps.h"

namespace vtdsp {

namespace {

// Four times the taps, rounded up to a power of two: three quarters of every block are new
// samples, and the transform stays small enough to sit in the cache.
int transformOrder(int count)
{
    int order = 6;
    while ((1 << order) < 4 * count)
        ++order;
    return order;
}

} // namespace

FftConvolver::FftConvolver(const std::complex<float>* taps, int count)
    : count_(count), size_(1 << transformOrder(count)),
      fft_(transformOrder(count), FftScaling::None), spectrum_(size_), work_(size_)
{
    for (int k = 0; k < count; ++k)
        spectrum_[k] = taps[k];
    fft_.forward(spectrum_.data());
    const float inverseLength = 1.0f / static_cast<float>(size_); // exact: a power of two
    for (int k = 0; k < size_; ++k)
        spectrum_[k] *= inverseLength;
}

void FftConvolver::convolve()
{
    fft_.forward(work_.data());
    multiply(work_.data(), spectrum_.data(), work_.data(), size_);
    fft_.inverse(work_.data());
}

} // namespace vtdsp
