#include "ComplexFirParts.h"

#include "KernelClones.h"

#include <algorithm>

namespace vtdsp {

namespace {

// Outputs summed side by side: 16 fill the AVX2 registers with four sums each, 64 the AVX-512
// ones.
constexpr int kPartsRun = 16;
constexpr int kWidePartsRun = 64;

// One run of at most Run outputs: four sums per output held in registers while the taps stream
// past, each input loaded once for both filters. Inlined with run = Run it is the fast loop; a
// shorter last run is summed the same way, so no output depends on where a run starts or how long
// runs are.
template <int Run>
inline __attribute__((always_inline)) void
partsRun(const float* __restrict xI, const float* __restrict xQ, const float* __restrict realOnI,
         const float* __restrict realOnQ, const float* __restrict imaginaryOnI,
         const float* __restrict imaginaryOnQ, int count, float* __restrict iq, int run)
{
    float re1[Run] = {};
    float re2[Run] = {};
    float im1[Run] = {};
    float im2[Run] = {};
    for (int k = 0; k < count; ++k) {
        const float a = realOnI[k];
        const float b = realOnQ[k];
        const float c = imaginaryOnI[k];
        const float d = imaginaryOnQ[k];
        for (int r = 0; r < run; ++r) {
            const float i = xI[k + r];
            const float q = xQ[k + r];
            re1[r] += a * i;
            re2[r] += b * q;
            im1[r] += c * i;
            im2[r] += d * q;
        }
    }
    // Both parts whole first, then side by side: two loops the compiler makes vector adds and
    // one interleave of, where one loop becomes a lane-by-lane shuffle.
    float re[Run];
    float im[Run];
    for (int r = 0; r < run; ++r) {
        re[r] = re1[r] + re2[r];
        im[r] = im1[r] + im2[r];
    }
    for (int r = 0; r < run; ++r) {
        iq[2 * r] = re[r];
        iq[2 * r + 1] = im[r];
    }
}

template <int Run>
inline __attribute__((always_inline)) void
partsRuns(const float* __restrict xI, const float* __restrict xQ, const float* __restrict realOnI,
          const float* __restrict realOnQ, const float* __restrict imaginaryOnI,
          const float* __restrict imaginaryOnQ, int count, float* __restrict iq, int n)
{
    int i = 0;
    for (; i + Run <= n; i += Run)
        partsRun<Run>(xI + i, xQ + i, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count,
                      iq + 2 * i, Run);
    if (i < n)
        partsRun<Run>(xI + i, xQ + i, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count,
                      iq + 2 * i, n - i);
}

VTDSP_KERNEL void filterParts(const float* __restrict xI, const float* __restrict xQ,
                              const float* __restrict realOnI, const float* __restrict realOnQ,
                              const float* __restrict imaginaryOnI,
                              const float* __restrict imaginaryOnQ, int count, float* __restrict iq,
                              int n)
{
    partsRuns<kPartsRun>(xI, xQ, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count, iq, n);
}

VTDSP_WIDE_KERNEL void filterPartsWide(const float* __restrict xI, const float* __restrict xQ,
                                       const float* __restrict realOnI,
                                       const float* __restrict realOnQ,
                                       const float* __restrict imaginaryOnI,
                                       const float* __restrict imaginaryOnQ, int count,
                                       float* __restrict iq, int n)
{
    partsRuns<kWidePartsRun>(xI, xQ, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count, iq, n);
}

} // namespace

ComplexFirParts::ComplexFirParts(int count) : count_(std::max(count, 1))
{
    realOnI_.resize(count_);
    realOnQ_.resize(count_);
    imaginaryOnI_.resize(count_);
    imaginaryOnQ_.resize(count_);
    line_.reset(count_ - 1);
}

void ComplexFirParts::setTaps(const std::complex<float>* realFrom,
                              const std::complex<float>* imaginaryFrom)
{
    for (int k = 0; k < count_; ++k) {
        const std::complex<float> h1 = realFrom[count_ - 1 - k];
        const std::complex<float> h2 = imaginaryFrom[count_ - 1 - k];
        realOnI_[k] = h1.real();
        realOnQ_[k] = -h1.imag();
        imaginaryOnI_[k] = h2.imag();
        imaginaryOnQ_[k] = h2.real();
    }
    line_.clear();
}

void ComplexFirParts::filter(const std::complex<float>* in, std::complex<float>* out, int n)
{
    auto* iq = reinterpret_cast<float*>(out);
    const auto kernel = wideKernels() ? filterPartsWide : filterParts;
    line_.feed(in, n, [&](const float* i, const float* q, int count, int done) {
        kernel(i, q, realOnI_.data(), realOnQ_.data(), imaginaryOnI_.data(), imaginaryOnQ_.data(),
               count_, iq + 2 * done, count);
    });
}

} // namespace vtdsp
