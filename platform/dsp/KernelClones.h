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

namespace vtdsp {

// Whether the sample chain's loops take their AVX-512 build: where the processor has it and
// allowWideKernels() has not turned it off. Safe from any thread.
bool wideKernels();
// Lets the chain's tests run the x86-64-v3 build on a processor that has AVX-512 (allowed = false)
// and hold both to the same bits.
void allowWideKernels(bool allowed);

} // namespace vtdsp
