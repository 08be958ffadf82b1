#include "PolyphaseInterpolator.h"

#include "FirKernels.h"
#include "KernelClones.h"

#include <algorithm>

namespace vtdsp {

namespace {

constexpr int kPairRun = 32;

// One run of at most kPairRun outputs of the I and the Q stream with the same taps, the sums held
// in registers: twice the sums in flight of one stream keep both multiply-add units busy. Inlined
// with run = kPairRun it is the fast loop; a shorter last run is summed the same way, so no output
// depends on where a run starts.
inline __attribute__((always_inline)) void
pairRun(const float* __restrict xI, const float* __restrict xQ, const float* __restrict g,
        int count, float* __restrict yI, float* __restrict yQ, int run)
{
    float accI[kPairRun] = {};
    float accQ[kPairRun] = {};
    for (int k = 0; k < count; ++k) {
        const float tap = g[k];
        for (int r = 0; r < run; ++r) {
            accI[r] += tap * xI[k + r];
            accQ[r] += tap * xQ[k + r];
        }
    }
    for (int r = 0; r < run; ++r) {
        yI[r] = accI[r];
        yQ[r] = accQ[r];
    }
}

// yI[i] = sum over k < count of g[k] xI[i + k], the same for Q, for i < n.
VTDSP_CHAIN_KERNEL void correlatePair(const float* __restrict xI, const float* __restrict xQ,
                                      const float* __restrict g, int count, float* __restrict yI,
                                      float* __restrict yQ, int n)
{
    int i = 0;
    for (; i + kPairRun <= n; i += kPairRun)
        pairRun(xI + i, xQ + i, g, count, yI + i, yQ + i, kPairRun);
    if (i < n)
        pairRun(xI + i, xQ + i, g, count, yI + i, yQ + i, n - i);
}

// iq[2 k stride], iq[2 k stride + 1] = i[k], q[k]: one phase's outputs into their places.
VTDSP_CHAIN_KERNEL void interleaveStrided(const float* __restrict i, const float* __restrict q,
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
    line_.reset(phaseTaps_ - 1);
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
    auto* outFloats = reinterpret_cast<float*>(out);
    line_.feed(in, n, [&](const float* lineI, const float* lineQ, int c, int done) {
        float* tile = outFloats + 2 * static_cast<std::size_t>(done) * factor_;
        for (int p = 0; p < factor_; ++p) {
            // Zero taps add exact zeros: leaving them out changes no sum.
            const int first = firstTap_[p];
            const float* g = phases_.data() + static_cast<std::size_t>(p) * phaseTaps_ + first;
            if (usedTaps_[p] > 0) {
                correlatePair(lineI + first, lineQ + first, g, usedTaps_[p], outI_.data(),
                              outQ_.data(), c);
            } else {
                std::fill(outI_.data(), outI_.data() + c, 0.0f);
                std::fill(outQ_.data(), outQ_.data() + c, 0.0f);
            }
            interleaveStrided(outI_.data(), outQ_.data(), tile + 2 * p, factor_, c);
        }
    });
}

} // namespace vtdsp
