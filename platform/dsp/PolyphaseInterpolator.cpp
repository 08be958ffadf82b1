#include "PolyphaseInterpolator.h"

#include "FirKernels.h"
#include "KernelClones.h"

#include <algorithm>

#ifdef VTDSP_KERNEL_CLONES
#include <immintrin.h>
#endif

namespace vtdsp {

namespace {

// Outputs of each stream summed side by side: 32 fill the AVX2 registers, 64 the AVX-512 ones.
constexpr int kPairRun = 32;
constexpr int kWidePairRun = 64;

// One run of at most Run outputs of the I and the Q stream with the same taps, the sums held in
// registers: twice the sums in flight of one stream keep both multiply-add units busy. Inlined
// with run = Run it is the fast loop; a shorter last run is summed the same way, so no output
// depends on where a run starts or how long runs are.
template <int Run>
inline __attribute__((always_inline)) void
pairRun(const float* __restrict xI, const float* __restrict xQ, const float* __restrict g,
        int count, float* __restrict yI, float* __restrict yQ, int run)
{
    float accI[Run] = {};
    float accQ[Run] = {};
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
template <int Run>
inline __attribute__((always_inline)) void
pairRuns(const float* __restrict xI, const float* __restrict xQ, const float* __restrict g,
         int count, float* __restrict yI, float* __restrict yQ, int n)
{
    int i = 0;
    for (; i + Run <= n; i += Run)
        pairRun<Run>(xI + i, xQ + i, g, count, yI + i, yQ + i, Run);
    if (i < n)
        pairRun<Run>(xI + i, xQ + i, g, count, yI + i, yQ + i, n - i);
}

VTDSP_KERNEL void correlatePair(const float* __restrict xI, const float* __restrict xQ,
                                const float* __restrict g, int count, float* __restrict yI,
                                float* __restrict yQ, int n)
{
    pairRuns<kPairRun>(xI, xQ, g, count, yI, yQ, n);
}

#ifdef VTDSP_KERNEL_CLONES
// The AVX-512 runs: the inputs of a run are loaded once per 16 taps and shifted into place in
// registers, where a load at every tap's offset would cross a cache line nearly every time. Each
// output is the same chain of multiply-adds as in pairRun.
VTDSP_WIDE_KERNEL void correlatePairWide(const float* __restrict xI, const float* __restrict xQ,
                                         const float* __restrict g, int count, float* __restrict yI,
                                         float* __restrict yQ, int n)
{
    constexpr int kLanes = 16;
    constexpr int kVectors = kWidePairRun / kLanes;
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + kWidePairRun <= n; i += kWidePairRun) {
        __m512 accI[kVectors];
        __m512 accQ[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            accI[v] = _mm512_setzero_ps();
            accQ[v] = _mm512_setzero_ps();
        }
        for (int first = 0; first < count; first += kLanes) {
            const int taps = std::min(kLanes, count - first);
            // The inputs the next `taps` taps meet: 64 and the taps - 1 after them.
            __m512 windowI[kVectors + 1];
            __m512 windowQ[kVectors + 1];
            loadTapWindow<kVectors>(xI + i + first, xQ + i + first, taps, windowI, windowQ);
            for (int t = 0; t < taps; ++t) {
                const __m512 tap = _mm512_set1_ps(g[first + t]);
                const __m512i shift = _mm512_add_epi32(lanes, _mm512_set1_epi32(t));
                for (int v = 0; v < kVectors; ++v) {
                    accI[v] = _mm512_fmadd_ps(
                        tap, _mm512_permutex2var_ps(windowI[v], shift, windowI[v + 1]), accI[v]);
                    accQ[v] = _mm512_fmadd_ps(
                        tap, _mm512_permutex2var_ps(windowQ[v], shift, windowQ[v + 1]), accQ[v]);
                }
            }
        }
        for (int v = 0; v < kVectors; ++v) {
            _mm512_storeu_ps(yI + i + v * kLanes, accI[v]);
            _mm512_storeu_ps(yQ + i + v * kLanes, accQ[v]);
        }
    }
    if (i < n)
        pairRun<kWidePairRun>(xI + i, xQ + i, g, count, yI + i, yQ + i, n - i);
}
#else
void correlatePairWide(const float* __restrict xI, const float* __restrict xQ,
                       const float* __restrict g, int count, float* __restrict yI,
                       float* __restrict yQ, int n)
{
    pairRuns<kWidePairRun>(xI, xQ, g, count, yI, yQ, n);
}
#endif

// Inputs whose outputs are summed phase by phase and then set in place together: the phases'
// sums stay in cache for the interleave.
constexpr int kPhaseChunk = 256;

// iq[2 (k L + p)], iq[2 (k L + p) + 1] = i[p kPhaseChunk + k], q[p kPhaseChunk + k] for a factor L
// known here, which the compiler turns into vector shuffles.
template <int L>
inline __attribute__((always_inline)) void interleavePhasesOf(const float* __restrict i,
                                                              const float* __restrict q,
                                                              float* __restrict iq, int n)
{
    for (int k = 0; k < n; ++k) {
        for (int p = 0; p < L; ++p) {
            iq[2 * (k * L + p)] = i[p * kPhaseChunk + k];
            iq[2 * (k * L + p) + 1] = q[p * kPhaseChunk + k];
        }
    }
}

// The outputs of every phase for n inputs into their places: phase p's from
// i[p kPhaseChunk ...], q[p kPhaseChunk ...], output k L + p at iq[2 (k L + p)].
VTDSP_KERNEL void interleavePhases(const float* __restrict i, const float* __restrict q,
                                   float* __restrict iq, int factor, int n)
{
    switch (factor) {
    case 2:
        interleavePhasesOf<2>(i, q, iq, n);
        return;
    case 4:
        interleavePhasesOf<4>(i, q, iq, n);
        return;
    case 8:
        interleavePhasesOf<8>(i, q, iq, n);
        return;
    default:
        for (int p = 0; p < factor; ++p) {
            for (int k = 0; k < n; ++k) {
                iq[2 * (k * factor + p)] = i[p * kPhaseChunk + k];
                iq[2 * (k * factor + p) + 1] = q[p * kPhaseChunk + k];
            }
        }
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
    outI_.resize(static_cast<std::size_t>(factor_) * kPhaseChunk);
    outQ_.resize(static_cast<std::size_t>(factor_) * kPhaseChunk);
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
    const auto correlate = wideKernels() ? correlatePairWide : correlatePair;
    line_.feed(in, n, [&](const float* lineI, const float* lineQ, int c, int done) {
        float* tile = outFloats + 2 * static_cast<std::size_t>(done) * factor_;
        for (int start = 0; start < c; start += kPhaseChunk) {
            const int m = std::min(kPhaseChunk, c - start);
            for (int p = 0; p < factor_; ++p) {
                float* phaseI = outI_.data() + static_cast<std::size_t>(p) * kPhaseChunk;
                float* phaseQ = outQ_.data() + static_cast<std::size_t>(p) * kPhaseChunk;
                // Zero taps add exact zeros: leaving them out changes no sum.
                const int first = firstTap_[p] + start;
                const float* g =
                    phases_.data() + static_cast<std::size_t>(p) * phaseTaps_ + firstTap_[p];
                if (usedTaps_[p] > 0) {
                    correlate(lineI + first, lineQ + first, g, usedTaps_[p], phaseI, phaseQ, m);
                } else {
                    std::fill(phaseI, phaseI + m, 0.0f);
                    std::fill(phaseQ, phaseQ + m, 0.0f);
                }
            }
            interleavePhases(outI_.data(), outQ_.data(), tile + 2 * start * factor_, factor_, m);
        }
    });
}

} // namespace vtdsp
