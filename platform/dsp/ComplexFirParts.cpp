#include "ComplexFirParts.h"

#include "KernelClones.h"

#include <algorithm>

#ifdef VTDSP_KERNEL_CLONES
#include <immintrin.h>
#endif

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

#ifdef VTDSP_KERNEL_CLONES
// The AVX-512 runs: the inputs of a run are loaded once per 16 taps and shifted into place in
// registers, where a load at every tap's offset would cross a cache line nearly every time. Each
// output is the same chain of multiply-adds as in partsRun.
VTDSP_WIDE_KERNEL void filterPartsWide(const float* __restrict xI, const float* __restrict xQ,
                                       const float* __restrict realOnI,
                                       const float* __restrict realOnQ,
                                       const float* __restrict imaginaryOnI,
                                       const float* __restrict imaginaryOnQ, int count,
                                       float* __restrict iq, int n)
{
    constexpr int kLanes = 16;
    constexpr int kVectors = kWidePartsRun / kLanes;
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // Lanes of the real and imaginary sums, side by side, for the first and the second half.
    const __m512i firstHalf =
        _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i secondHalf =
        _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    int i = 0;
    for (; i + kWidePartsRun <= n; i += kWidePartsRun) {
        __m512 re1[kVectors];
        __m512 re2[kVectors];
        __m512 im1[kVectors];
        __m512 im2[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            re1[v] = _mm512_setzero_ps();
            re2[v] = _mm512_setzero_ps();
            im1[v] = _mm512_setzero_ps();
            im2[v] = _mm512_setzero_ps();
        }
        for (int first = 0; first < count; first += kLanes) {
            const int taps = std::min(kLanes, count - first);
            // The inputs the next `taps` taps meet: 64 and the taps - 1 after them.
            __m512 windowI[kVectors + 1];
            __m512 windowQ[kVectors + 1];
            loadTapWindow<kVectors>(xI + i + first, xQ + i + first, taps, windowI, windowQ);
            for (int t = 0; t < taps; ++t) {
                const int k = first + t;
                const __m512 a = _mm512_set1_ps(realOnI[k]);
                const __m512 b = _mm512_set1_ps(realOnQ[k]);
                const __m512 c = _mm512_set1_ps(imaginaryOnI[k]);
                const __m512 d = _mm512_set1_ps(imaginaryOnQ[k]);
                const __m512i shift = _mm512_add_epi32(lanes, _mm512_set1_epi32(t));
                for (int v = 0; v < kVectors; ++v) {
                    const __m512 xi = _mm512_permutex2var_ps(windowI[v], shift, windowI[v + 1]);
                    const __m512 xq = _mm512_permutex2var_ps(windowQ[v], shift, windowQ[v + 1]);
                    re1[v] = _mm512_fmadd_ps(a, xi, re1[v]);
                    re2[v] = _mm512_fmadd_ps(b, xq, re2[v]);
                    im1[v] = _mm512_fmadd_ps(c, xi, im1[v]);
                    im2[v] = _mm512_fmadd_ps(d, xq, im2[v]);
                }
            }
        }
        for (int v = 0; v < kVectors; ++v) {
            const __m512 re = _mm512_add_ps(re1[v], re2[v]);
            const __m512 im = _mm512_add_ps(im1[v], im2[v]);
            float* to = iq + 2 * (i + v * kLanes);
            _mm512_storeu_ps(to, _mm512_permutex2var_ps(re, firstHalf, im));
            _mm512_storeu_ps(to + kLanes, _mm512_permutex2var_ps(re, secondHalf, im));
        }
    }
    if (i < n)
        partsRun<kWidePartsRun>(xI + i, xQ + i, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count,
                                iq + 2 * i, n - i);
}
#else
void filterPartsWide(const float* __restrict xI, const float* __restrict xQ,
                     const float* __restrict realOnI, const float* __restrict realOnQ,
                     const float* __restrict imaginaryOnI, const float* __restrict imaginaryOnQ,
                     int count, float* __restrict iq, int n)
{
    partsRuns<kWidePartsRun>(xI, xQ, realOnI, realOnQ, imaginaryOnI, imaginaryOnQ, count, iq, n);
}
#endif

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
