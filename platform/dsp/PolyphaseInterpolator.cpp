#include "PolyphaseInterpolator.h"

#include "FirKernels.h"
#include "FirPairKernels.h"
#include "KernelClones.h"

#include <algorithm>
#include <cstring>

namespace vtdsp {

namespace {

// iq[2 k stride], iq[2 k stride + 1] = i[k], q[k]: one phase's outputs into their places.
VTDSP_KERNEL void interleaveStrided(const float* __restrict i, const float* __restrict q,
                                    float* __restrict iq, int stride, int n)
{
    for (int k = 0; k < n; ++k) {
        iq[2 * k * stride] = i[k];
        iq[2 * k * stride + 1] = q[k];
    }
}

} // namespace

PolyphaseInterpolator::PolyphaseInterpolator(const float* taps, int count, int factor)
    : count_(std::max(count, 0)), factor_(std::max(factor, 1)),
      phaseTaps_((count_ + factor_ - 1) / factor_)
{
    if (count_ == 0)
        return;
    // Phase p sums taps p, p + L, p + 2L, ...; the kernel correlates, so they are stored last
    // first, and the phases that run out of taps early are padded at the front with zeros.
    phases_.resize(static_cast<std::size_t>(factor_) * phaseTaps_);
    for (int p = 0; p < factor_; ++p) {
        for (int t = 0; t < phaseTaps_; ++t) {
            const int k = p + (phaseTaps_ - 1 - t) * factor_;
            phases_[static_cast<std::size_t>(p) * phaseTaps_ + t] = k < count_ ? taps[k] : 0.0f;
        }
    }
    firstTap_.resize(factor_);
    usedTaps_.resize(factor_);
    for (int p = 0; p < factor_; ++p) {
        const float* g = phases_.data() + static_cast<std::size_t>(p) * phaseTaps_;
        int first = 0;
        int last = phaseTaps_ - 1;
        while (first <= last && g[first] == 0.0f)
            ++first;
        while (last >= first && g[last] == 0.0f)
            --last;
        firstTap_[p] = first;
        usedTaps_[p] = last - first + 1;
    }
    lineI_.resize(phaseTaps_ - 1 + kernels::kTile);
    lineQ_.resize(phaseTaps_ - 1 + kernels::kTile);
    outI_.resize(kernels::kTile);
    outQ_.resize(kernels::kTile);
}

void PolyphaseInterpolator::process(const std::complex<float>* in, std::complex<float>* out, int n)
{
    if (n <= 0)
        return;
    if (count_ == 0) {
        std::fill(out, out + static_cast<std::size_t>(n) * factor_, std::complex<float>());
        return;
    }
    const int history = phaseTaps_ - 1;
    float* lineI = lineI_.data();
    float* lineQ = lineQ_.data();
    while (n > 0) {
        const int c = std::min(n, kernels::kTile);
        kernels::deinterleave(reinterpret_cast<const float*>(in), lineI + history, lineQ + history,
                              c);
        auto* outFloats = reinterpret_cast<float*>(out);
        for (int p = 0; p < factor_; ++p) {
            // Zero taps add exact zeros: leaving them out changes no sum.
            const int first = firstTap_[p];
            const float* g = phases_.data() + static_cast<std::size_t>(p) * phaseTaps_ + first;
            if (usedTaps_[p] > 0) {
                kernels::correlatePair(lineI + first, g, lineQ + first, g, usedTaps_[p],
                                       outI_.data(), outQ_.data(), c);
            } else {
                std::fill(outI_.data(), outI_.data() + c, 0.0f);
                std::fill(outQ_.data(), outQ_.data() + c, 0.0f);
            }
            interleaveStrided(outI_.data(), outQ_.data(), outFloats + 2 * p, factor_, c);
        }
        std::memmove(lineI, lineI + c, sizeof(float) * history);
        std::memmove(lineQ, lineQ + c, sizeof(float) * history);
        in += c;
        out += static_cast<std::size_t>(c) * factor_;
        n -= c;
    }
}

} // namespace vtdsp
