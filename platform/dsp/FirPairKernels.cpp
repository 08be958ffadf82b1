#include "FirPairKernels.h"

#include "KernelClones.h"

namespace vtdsp::kernels {

namespace {

constexpr int kPairRun = 32;

// One run of at most kPairRun outputs of both streams, the sums held in registers. Inlined with
// run = kPairRun it is the fast loop; a shorter last run is summed the same way.
inline __attribute__((always_inline)) void
pairRun(const float* __restrict xI, const float* __restrict gI, const float* __restrict xQ,
        const float* __restrict gQ, int count, float* __restrict yI, float* __restrict yQ, int run)
{
    float accI[kPairRun] = {};
    float accQ[kPairRun] = {};
    for (int k = 0; k < count; ++k) {
        const float tapI = gI[k];
        const float tapQ = gQ[k];
        for (int r = 0; r < run; ++r) {
            accI[r] += tapI * xI[k + r];
            accQ[r] += tapQ * xQ[k + r];
        }
    }
    for (int r = 0; r < run; ++r) {
        yI[r] = accI[r];
        yQ[r] = accQ[r];
    }
}

} // namespace

VTDSP_KERNEL void correlatePair(const float* __restrict xI, const float* __restrict gI,
                                const float* __restrict xQ, const float* __restrict gQ, int count,
                                float* __restrict yI, float* __restrict yQ, int n)
{
    int i = 0;
    for (; i + kPairRun <= n; i += kPairRun)
        pairRun(xI + i, gI, xQ + i, gQ, count, yI + i, yQ + i, kPairRun);
    if (i < n)
        pairRun(xI + i, gI, xQ + i, gQ, count, yI + i, yQ + i, n - i);
}

} // namespace vtdsp::kernels
