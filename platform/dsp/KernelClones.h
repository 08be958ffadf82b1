// Marks the kit's inner loops: each is built for x86-64-v3 (AVX2 and FMA) and for the baseline,
// and the loader picks the one this processor runs. The generator's sample chain, which must keep
// up with the converters on one core, also has an x86-64-v4 (AVX-512) build of its loops, with
// longer runs to fill the wider registers, taken where wideKernels() says so; each of its outputs
// is summed and rounded as in the x86-64-v3 build. ThreadSanitizer programs built by GCC 12 crash
// at start in an ifunc resolver, so those builds keep the baseline only; so does a build with
// VTDSP_BASELINE_ONLY defined, which runs the portable loops on any processor.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(VTDSP_BASELINE_ONLY)
#define VTDSP_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#define VTDSP_WIDE_KERNEL __attribute__((target("arch=x86-64-v4")))
#define VTDSP_KERNEL_CLONES 1
#else
#define VTDSP_KERNEL
#define VTDSP_WIDE_KERNEL
#endif

#ifdef VTDSP_KERNEL_CLONES
#include <immintrin.h>
#endif

namespace vtdsp {

#ifdef VTDSP_KERNEL_CLONES
// The inputs that the next `taps` taps (1 to 16) of an AVX-512 filter loop meet over `vectors`
// runs of 16 outputs, from x of each part: a load per run and a last one, masked to the taps - 1
// inputs beyond them. Each input is loaded once and shifted into place in registers.
template <int vectors>
VTDSP_WIDE_KERNEL inline __attribute__((always_inline)) void
loadTapWindow(const float* xI, const float* xQ, int taps, __m512* windowI, __m512* windowQ)
{
    for (int v = 0; v < vectors; ++v) {
        windowI[v] = _mm512_loadu_ps(xI + v * 16);
        windowQ[v] = _mm512_loadu_ps(xQ + v * 16);
    }
    const auto beyond = static_cast<__mmask16>((1u << (taps - 1)) - 1);
    windowI[vectors] = _mm512_maskz_loadu_ps(beyond, xI + vectors * 16);
    windowQ[vectors] = _mm512_maskz_loadu_ps(beyond, xQ + vectors * 16);
}
#endif

// Whether the sample chain's loops take their AVX-512 build: where the processor has it and
// allowWideKernels() has not turned it off. Safe from any thread.
bool wideKernels();
// Lets the chain's tests run the x86-64-v3 build on a processor that has AVX-512 (allowed = false)
// and hold both to the same bits.
void allowWideKernels(bool allowed);

} // namespace vtdsp
