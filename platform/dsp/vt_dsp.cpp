#include "vt_dsp.h"

#include <fftw3.h>
#include <mutex>

namespace vtdsp {

void init()
{
    static std::once_flag once;
    // FFTW's planner is not thread-safe; plans are made under our own lock later on, and the
    // wisdom starts empty here.
    std::call_once(once, [] { fftw_forget_wisdom(); });
}

} // namespace vtdsp
