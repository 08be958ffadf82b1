/*
 * Keeps the four traces at one length, using S11 alone to decide whether to rebuild them.
 */
#include "vnacal/SParams.h"

namespace vnacal {

void SParams::resize(int n)
{
    n = clampedCount(n);
    if (S11.size() == n)
        return;
    for (Trace* trace : {&S11, &S21, &S12, &S22})
        trace->fill(std::complex<double>(), n);
}

} // namespace vnacal
