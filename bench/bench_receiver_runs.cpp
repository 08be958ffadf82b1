// Each receiver level-accuracy, DANL, residuals, timebase, memory, GPS, phase-noise, spurious,
// LO leakage, intercept, built-in generator and VSWR class's full run on the default simulated
// bench, as Start runs it, with every device wait at time scale 0: what the program itself spends
// (sweeps and captures rendered, spectra, points judged, output, record and file). Wall time per
// run, and the process's peak resident memory. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"


#include "BenchFile.h"
#include "SimBench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

namespace {

// One benchmark: the name it is listed under, the device kind the run is built for, and the class
// the run executes.
struct RunCase
{
    // Unique per row; the "/option" rows run the same class as the row above them, under the
    // MZ860BOptIF kind.
    const char* name;
    // Also decides whether the bench is rebuilt before the run: MZ860B and MZ860BOptIF get the
    // MZ860 rack.
    DeviceName kind;
    // Passed as text to timeSuiteRun. It need not end in the kind's name: TestDDRMemory_MZ700 runs
    // with MZ700B, while the other MZ700 rows use MZ700A.
    const char* className;
};

// Each row becomes one registered benchmark, in this order. A new class is timed by adding a row
// here.
const RunCase kRuns[] = {
    {"TestAmplitude_QDX7800", DeviceName::QDX7800, "TestAmplitude_QDX7800"},
    {"TestAmplitudeHi_MZ700", DeviceName::MZ700A, "TestAmplitudeHi_MZ700"},
    {"TestAmplitudeLo_MZ700", DeviceName::MZ700A, "TestAmplitudeLo_MZ700"},
    {"TestPreselectorAccuracy_MZ700", DeviceName::MZ700A, "TestPreselectorAccuracy_MZ700"},
    {"TestAmplitudeHi_NV290", DeviceName::NV290, "TestAmplitudeHi_NV290"},
    {"TestAmplitudeLo_NV290", DeviceName::NV290, "TestAmplitudeLo_NV290"},
    {"TestAmplitudeHi_MZ860", DeviceName::MZ860B, "TestAmplitudeHi_MZ860"},
    {"TestAmplitudeHi_MZ860/option", DeviceName::MZ860BOptIF, "TestAmplitudeHi_MZ860"},
    {"TestAmplitudeLo_MZ860", DeviceName::MZ860B, "TestAmplitudeLo_MZ860"},
    {"TestPreselectorAccuracy_MZ860", DeviceName::MZ860B, "TestPreselectorAccuracy_MZ860"},
    {"TestDANL_QDX7800", DeviceName::QDX7800, "TestDANL_QDX7800"},
    {"TestDANL_MZ700", DeviceName::MZ700A, "TestDANL_MZ700"},
    {"TestDANL_NV290", DeviceName::NV290, "TestDANL_NV290"},
    {"TestDANL_MZ860", DeviceName::MZ860B, "TestDANL_MZ860"},
    {"TestDANL_MZ860/option", DeviceName::MZ860BOptIF, "TestDANL_MZ860"},
    {"TestResiduals_QDX7800", DeviceName::QDX7800, "TestResiduals_QDX7800"},
    {"TestResiduals_MZ700", DeviceName::MZ700A, "TestResiduals_MZ700"},
    {"TestResiduals_NV290", DeviceName::NV290, "TestResiduals_NV290"},
    {"TestResiduals_MZ860", DeviceName::MZ860B, "TestResiduals_MZ860"},
    {"TestTimebase_QDX7800", DeviceName::QDX7800, "TestTimebase_QDX7800"},
    // The unscripted question takes its first button, Yes: the run includes the adjustment.
    {"TestTimebase_MZ700", DeviceName::MZ700A, "TestTimebase_MZ700"},
    {"TestTimebase_NV290", DeviceName::NV290, "TestTimebase_NV290"},
    {"TestTimebase_MZ860", DeviceName::MZ860B, "TestTimebase_MZ860"},
    {"TestDDRMemory_MZ700", DeviceName::MZ700B, "TestDDRMemory_MZ700"},
    {"TestDDRMemory_MZ860", DeviceName::MZ860B, "TestDDRMemory_MZ860"},
    {"TestGPS_QDX7800", DeviceName::QDX7800, "TestGPS_QDX7800"},
    {"TestGPS_MZ700", DeviceName::MZ700A, "TestGPS_MZ700"},
    {"TestGPS_NV290", DeviceName::NV290, "TestGPS_NV290"},
    {"TestGPS_MZ860", DeviceName::MZ860B, "TestGPS_MZ860"},
    {"TestPhaseNoise_QDX7800", DeviceName::QDX7800, "TestPhaseNoise_QDX7800"},
    {"TestPhaseNoise_MZ700", DeviceName::MZ700A, "TestPhaseNoise_MZ700"},
    {"TestPhaseNoise_NV290", DeviceName::NV290, "TestPhaseNoise_NV290"},
    {"TestPhaseNoiseLow_MZ860", DeviceName::MZ860B, "TestPhaseNoiseLow_MZ860"},
    {"TestPhaseNoiseHigh_MZ860", DeviceName::MZ860B, "TestPhaseNoiseHigh_MZ860"},
    {"TestSpurious_QDX7800", DeviceName::QDX7800, "TestSpurious_QDX7800"},
    {"TestSpurious_MZ700", DeviceName::MZ700A, "TestSpurious_MZ700"},
    {"TestSpurious_NV290", DeviceName::NV290, "TestSpurious_NV290"},
    {"TestSpurious_MZ860", DeviceName::MZ860B, "TestSpurious_MZ860"},
    {"TestSpurious_MZ860/option", DeviceName::MZ860BOptIF, "TestSpurious_MZ860"},
    {"TestLOLeakage_QDX7800", DeviceName::QDX7800, "TestLOLeakage_QDX7800"},
    {"TestLOLeakage_MZ700", DeviceName::MZ700A, "TestLOLeakage_MZ700"},
    {"TestLOLeakage_NV290", DeviceName::NV290, "TestLOLeakage_NV290"},
    {"TestLOLeakage_MZ860", DeviceName::MZ860B, "TestLOLeakage_MZ860"},
    {"TestLOLeakage_MZ860/option", DeviceName::MZ860BOptIF, "TestLOLeakage_MZ860"},
    {"TestIP2_QDX7800", DeviceName::QDX7800, "TestIP2_QDX7800"},
    {"TestIP2_MZ700", DeviceName::MZ700A, "TestIP2_MZ700"},
    {"TestIP2_NV290", DeviceName::NV290, "TestIP2_NV290"},
    {"TestIP2_MZ860", DeviceName::MZ860B, "TestIP2_MZ860"},
    {"TestIP2_MZ860/option", DeviceName::MZ860BOptIF, "TestIP2_MZ860"},
    {"TestIP3_QDX7800", DeviceName::QDX7800, "TestIP3_QDX7800"},
    {"TestIP3_MZ700", DeviceName::MZ700A, "TestIP3_MZ700"},
    {"TestIP3_NV290", DeviceName::NV290, "TestIP3_NV290"},
    {"TestIP3_MZ860", DeviceName::MZ860B, "TestIP3_MZ860"},
    {"TestIP3_MZ860/option", DeviceName::MZ860BOptIF, "TestIP3_MZ860"},
    {"TestVSGAmplitude_QDX7800", DeviceName::QDX7800, "TestVSGAmplitude_QDX7800"},
    {"TestVSGCarrierFT_QDX7800", DeviceName::QDX7800, "TestVSGCarrierFT_QDX7800"},
    {"TestVSGIQImbalance_QDX7800", DeviceName::QDX7800, "TestVSGIQImbalance_QDX7800"},
    {"TestVSWR_MZ860", DeviceName::MZ860B, "TestVSWR_MZ860"},
    {"TestVSWR_MZ860/option", DeviceName::MZ860BOptIF, "TestVSWR_MZ860"},
};

// The process's peak resident memory so far, MiB.
double peakRssMiB()
{
    // ru_maxrss is the process's high-water mark, in kilobytes on Linux, so dividing by 1024 gives
    // MiB. It never falls, so a benchmark's figure includes every earlier benchmark in the same
    // process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The MZ860 classes need the rack's MZ to be an MZ860 (type 3).
void plugInMz860()
{
    // Starting from the built-in text each time means repeated calls give the same bench rather
    // than stacking changes.
    nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    // Only the first MZ entry is changed; any other MZ units keep their type.
    doc["duts"]["MZ"][0]["type"] = 3;
    // The edited document replaces the whole simulated bench, so every other setting comes from
    // the built-in file.
    vtsim::SimBench::instance().load(doc.dump());
}

// Runs during static initialisation, before the benchmark library's main, so every case is
// registered by the time benchmarks are listed or filtered. The bool only forces the call.
const bool registered = [] {
    for (const RunCase& c : kRuns) {
        // A fresh set of steps per case, so the MZ860 preparation never carries over to a later
        // row.
        SuiteRunSteps steps;
        if (c.kind == DeviceName::MZ860B || c.kind == DeviceName::MZ860BOptIF)
            steps.prepareBench = plugInMz860;
        // c and steps are captured by value, because the loop variable and the local steps are
        // gone when the benchmark later runs.
        registerSuiteRun("bench_receiver_runs", c.name, [c, steps](benchmark::State& state) {
            timeSuiteRun(state, c.kind, c.className, steps);
            // Read after timeSuiteRun returns, so the figure includes this run's peak as well as
            // those of all benchmarks run before it.
            state.counters["peakRssMiB"] = peakRssMiB();
        });
    }
    return true;
}();

} // namespace
