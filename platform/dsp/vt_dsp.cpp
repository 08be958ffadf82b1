#include "vt_dsp.h"

#include <fftw3.h>
#include <mutex>

namespace vtdsp {

void init()
{
    static std::once_flag once;
    // FFTW's planners are not thread-safe by themselves; our transforms plan under their own lock
    // (Fft), and this covers any other planning in the process.
    std::call_once(once, [] {
        fftwf_make_planner_thread_safe();
        fftw_make_planner_thread_safe();
    });
}

} // namespace vtdsp
