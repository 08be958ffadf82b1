// Each XKD37A class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: what the program itself spends (analyzer sweeps and I/Q
// captures, the meter's readings, the demodulation, filtering and resonators of the distortion
// test, the pulse spectra, output). Wall time per run, on one core. Run by hand, offscreen.
#include "SuiteRunApplication.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kXkd37Runs[] = {
    "TestTimebase_XKD37A", "TestAmplitude_XKD37A",  "TestModRelAmplitude_XKD37A",
    "TestTHD_XKD37A",      "TestPulseRatio_XKD37A",
};

const bool registered = [] {
    for (const char* className : kXkd37Runs) {
        registerSuiteRun("bench_xkd37_runs", className, [className](benchmark::State& state) {
            timeSuiteRun(state, DeviceName::XKD37A, className);
        });
    }
    return true;
}();

} // namespace
