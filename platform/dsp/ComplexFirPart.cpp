#include "ComplexFirPart.h"

#include "FirKernels.h"
#include "FirPairKernels.h"

#include <algorithm>
#include <cstring>

namespace vtdsp {

ComplexFirPart::ComplexFirPart(int count, ComplexPart part)
    : count_(std::max(count, 1)), part_(part)
{
    onI_.resize(count_);
    onQ_.resize(count_);
    lineI_.resize(count_ - 1 + kernels::kTile);
    lineQ_.resize(count_ - 1 + kernels::kTile);
    product_.resize(kernels::kTile);
}

void ComplexFirPart::setTaps(const std::complex<float>* taps)
{
    for (int k = 0; k < count_; ++k) {
        const std::complex<float> h = taps[count_ - 1 - k];
        // The real part is hr xi - hi xq and the imaginary part is hi xi + hr xq, so onI_ and onQ_
        // hold (hr, -hi) or (hi, hr), last tap first.
        onI_[k] = part_ == ComplexPart::Real ? h.real() : h.imag();
        onQ_[k] = part_ == ComplexPart::Real ? -h.imag() : h.real();
    }
    std::fill(lineI_.data(), lineI_.data() + count_ - 1, 0.0f);
    std::fill(lineQ_.data(), lineQ_.data() + count_ - 1, 0.0f);
}

void ComplexFirPart::filter(const std::complex<float>* in, float* out, int n)
{
    const int history = count_ - 1;
    float* lineI = lineI_.data();
    float* lineQ = lineQ_.data();
    while (n > 0) {
        const int c = std::min(n, kernels::kTile);
        kernels::deinterleave(reinterpret_cast<const float*>(in), lineI + history, lineQ + history,
                              c);
        kernels::correlatePair(lineI, onI_.data(), lineQ, onQ_.data(), count_, out, product_.data(),
                               c);
        kernels::add(out, product_.data(), c);
        std::memmove(lineI, lineI + c, sizeof(float) * history);
        std::memmove(lineQ, lineQ + c, sizeof(float) * history);
        in += c;
        out += c;
        n -= c;
    }
}

} // namespace vtdsp
