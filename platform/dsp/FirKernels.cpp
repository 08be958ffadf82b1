#include "FirKernels.h"

#include "KernelClones.h"

#include <cstddef>

namespace vtdsp::kernels {

namespace {

constexpr int kRun = 32;

// Sums `run` (at most kRun) outputs while the taps stream past: one broadcast tap, `run`
// contiguous loads and multiply-adds per step, the sums held in registers. Inlined with
// run = kRun it is the fast loop; a shorter last run is summed the same way (never as a
// reduction over k, which the compiler would round differently), so no output depends on where
// a run starts.
inline __attribute__((always_inline)) void sumRun(const float* __restrict x,
                                                  const float* __restrict g, int count,
                                                  float* __restrict y, int run)
{
    float acc[kRun] = {};
    for (int k = 0; k < count; ++k) {
        const float gk = g[k];
        const float* xk = x + k;
        for (int r = 0; r < run; ++r)
            acc[r] += gk * xk[r];
    }
    for (int r = 0; r < run; ++r)
        y[r] = acc[r];
}

} // namespace

VTDSP_KERNEL void correlate(const float* __restrict x, const float* __restrict g, int count,
                            float* __restrict y, int n)
{
    int i = 0;
    for (; i + kRun <= n; i += kRun)
        sumRun(x + i, g, count, y + i, kRun);
    if (i < n)
        sumRun(x + i, g, count, y + i, n - i);
}

VTDSP_KERNEL void subtract(float* __restrict y, const float* __restrict t, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] -= t[i];
}

VTDSP_KERNEL void add(float* __restrict y, const float* __restrict t, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] += t[i];
}

VTDSP_KERNEL void deinterleave(const float* __restrict iq, float* __restrict i, float* __restrict q,
                               int n)
{
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        i[k] = iq[2 * k];
        q[k] = iq[2 * k + 1];
    }
}

VTDSP_KERNEL void interleave(const float* __restrict i, const float* __restrict q,
                             float* __restrict iq, int n)
{
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        iq[2 * k] = i[k];
        iq[2 * k + 1] = q[k];
    }
}

} // namespace vtdsp::kernels
