/*
 * Reports whether the wide loops run: a processor check made once, joined with a flag that tests
 * can clear.
 */
#include "KernelClones.h"

#include <atomic>

namespace vtdsp {

namespace {

std::atomic<bool> wideAllowed{true};

} // namespace

bool wideKernels()
{
#ifdef VTDSP_KERNEL_CLONES
    static const bool present = __builtin_cpu_supports("x86-64-v4");
    return present && wideAllowed.load(std::memory_order_relaxed);
#else
    // Builds without clones have no wide loops to choose.
    return false;
#endif
}

void allowWideKernels(bool allowed)
{
    wideAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace vtdsp
