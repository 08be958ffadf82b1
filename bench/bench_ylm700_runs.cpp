// Each YLM700 class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: both read, verify, unpack and load the 1601-point factory
// calibration; the dynamic range adds its sweep and the correction of it. The source tests:
// spurious searches a hundred full MZ860 sweeps of about 1.11 M bins each, typical harmonics
// takes 100 narrow peak sweeps and 398 level sweeps, source power reads the USB sensor 1204
// times, trace noise takes eleven 201-point sweeps, the gage takes the dialog's defaults. Wall
// time per run and the process's peak resident memory so far. Run by hand, offscreen, one
// benchmark per process for a per-class peak.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

const char* const kYlmRuns[] = {"TestUncorrectedErrorTerms_YLM700", "TestDynamicRange_YLM700",
                                "TestSpurious_YLM700",              "CollectHarmonicData_YLM700",
                                "TestTimebase_YLM700",              "TestSourcePower_YLM700",
                                "TestTraceNoise_YLM700",            "TestGageConnector_YLM700"};

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

const bool registered = [] {
    for (const char* className : kYlmRuns) {
        registerSuiteRun("bench_ylm700_runs", className, [className](benchmark::State& state) {
            timeSuiteRun(state, DeviceName::YLM700, className);
            state.counters["peak_MiB"] = peakResidentMiB();
        });
    }
    return true;
}();

} // namespace
