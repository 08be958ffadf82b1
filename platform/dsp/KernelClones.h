// Marks the kit's inner loops: each is built for x86-64-v3 (AVX2 and FMA) and for the baseline,
// and the loader picks the one this processor runs. ThreadSanitizer programs built by GCC 12
// crash at start in an ifunc resolver, so those builds keep the baseline only; so does a build
// with VTDSP_BASELINE_ONLY defined, which runs the portable loops on any processor.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(VTDSP_BASELINE_ONLY)
#define VTDSP_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#define VTDSP_KERNEL_CLONES 1
#else
#define VTDSP_KERNEL
#endif
