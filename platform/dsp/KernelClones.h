// Marks the kit's inner loops: each is built for x86-64-v3 (AVX2 and FMA) and for the baseline,
// and the loader picks the one this processor runs. The generator's sample chain, which must keep
// up with the converters on one core, also has an x86-64-v4 (AVX-512) build of its loops; each
// output of those is summed and rounded as in the x86-64-v3 build, and the chain's tests hold
// both to the same bits. ThreadSanitizer programs built by GCC 12 crash at start in an ifunc
// resolver, so those builds keep the baseline only; so does a build with VTDSP_BASELINE_ONLY
// defined, which runs the portable loops on any processor.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(VTDSP_BASELINE_ONLY)
#define VTDSP_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#define VTDSP_CHAIN_KERNEL                                                                         \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define VTDSP_KERNEL_CLONES 1
#else
#define VTDSP_KERNEL
#define VTDSP_CHAIN_KERNEL
#endif
