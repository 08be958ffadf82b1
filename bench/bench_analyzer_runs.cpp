// Each analyzer class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: what the program itself spends (sweeps rendered, instrument
// exchanges, points judged, output). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"



#include <benchmark/benchmark.h>

namespace {

// One benchmark per entry. The bench is reset and the session built for kind, then the session's
// test named className is run.
struct AnalyzerRunCase
{
    // The name the benchmark is registered and reported under. In every entry of the table it is
    // the same text as className.
    const char* name;
    // The device that timeSuiteRun builds its SuiteRun for, after the simulated bench is reset on
    // each iteration.
    DeviceName kind;
    // With no pickTest step, timeSuiteRun looks this up with run.test(className). If the session
    // has no such test, the benchmark stops with the error "the run did not pass" instead of
    // running.
    const char* className;
};

// 59 cases, registered in this order. KR80 classes run on the KR80A, KR80C and KR80D kinds; LT
// classes run on the LT390A, LT390B, LT12A and LT12B kinds.
const AnalyzerRunCase kAnalyzerRuns[] = {
    {"TestAmplitudeHi_KR80A", DeviceName::KR80A, "TestAmplitudeHi_KR80A"},
    {"TestAmplitudeHi_KR80C", DeviceName::KR80C, "TestAmplitudeHi_KR80C"},
    {"TestAmplitudeHi_KR80D", DeviceName::KR80D, "TestAmplitudeHi_KR80D"},
    {"TestAmplitudeLo_KR80A", DeviceName::KR80A, "TestAmplitudeLo_KR80A"},
    {"TestAmplitudeLo_KR80C", DeviceName::KR80C, "TestAmplitudeLo_KR80C"},
    {"TestAmplitudeLo_KR80D", DeviceName::KR80D, "TestAmplitudeLo_KR80D"},
    {"TestCompression_KR80A", DeviceName::KR80A, "TestCompression_KR80A"},
    {"TestCompression_KR80C", DeviceName::KR80C, "TestCompression_KR80C"},
    {"TestCompression_KR80D", DeviceName::KR80D, "TestCompression_KR80D"},
    {"TestPhaseNoise_KR80A", DeviceName::KR80A, "TestPhaseNoise_KR80A"},
    {"TestPhaseNoise_KR80C", DeviceName::KR80C, "TestPhaseNoise_KR80C"},
    {"TestPhaseNoise_KR80D", DeviceName::KR80D, "TestPhaseNoise_KR80D"},
    {"TestTimebase_KR80A", DeviceName::KR80A, "TestTimebase_KR80A"},
    {"TestTimebase_KR80C", DeviceName::KR80C, "TestTimebase_KR80C"},
    {"TestTimebase_KR80D", DeviceName::KR80D, "TestTimebase_KR80D"},
    {"TestDANL_KR80A", DeviceName::KR80A, "TestDANL_KR80A"},
    {"TestDANL_KR80C", DeviceName::KR80C, "TestDANL_KR80C"},
    {"TestDANL_KR80D", DeviceName::KR80D, "TestDANL_KR80D"},
    {"TestResiduals_KR80A", DeviceName::KR80A, "TestResiduals_KR80A"},
    {"TestResiduals_KR80C", DeviceName::KR80C, "TestResiduals_KR80C"},
    {"TestResiduals_KR80D", DeviceName::KR80D, "TestResiduals_KR80D"},
    {"TestLOLeakage_KR80A", DeviceName::KR80A, "TestLOLeakage_KR80A"},
    {"TestLOLeakage_KR80C", DeviceName::KR80C, "TestLOLeakage_KR80C"},
    {"TestLOLeakage_KR80D", DeviceName::KR80D, "TestLOLeakage_KR80D"},
    {"TestSFDR_KR80C", DeviceName::KR80C, "TestSFDR_KR80C"},
    {"TestSFDR_KR80D", DeviceName::KR80D, "TestSFDR_KR80D"},
    {"TestTOI_KR80C", DeviceName::KR80C, "TestTOI_KR80C"},
    {"TestIP2_KR80D", DeviceName::KR80D, "TestIP2_KR80D"},
    {"TestIP3_KR80D", DeviceName::KR80D, "TestIP3_KR80D"},
    {"TestAmplitudeLo_LT390A", DeviceName::LT390A, "TestAmplitudeLo_LT390A"},
    {"TestAmplitudeLo_LT390B", DeviceName::LT390B, "TestAmplitudeLo_LT390B"},
    {"TestAmplitudeLo_LT12A", DeviceName::LT12A, "TestAmplitudeLo_LT12A"},
    {"TestAmplitudeLo_LT12B", DeviceName::LT12B, "TestAmplitudeLo_LT12B"},
    {"TestAmplitudeHi_LT390A", DeviceName::LT390A, "TestAmplitudeHi_LT390A"},
    {"TestAmplitudeHi_LT390B", DeviceName::LT390B, "TestAmplitudeHi_LT390B"},
    {"TestAmplitudeBroadband_LT390A", DeviceName::LT390A, "TestAmplitudeBroadband_LT390A"},
    {"TestAmplitudeBroadband_LT390B", DeviceName::LT390B, "TestAmplitudeBroadband_LT390B"},
    {"TestAmplitudeHi_LT12A", DeviceName::LT12A, "TestAmplitudeHi_LT12A"},
    {"TestAmplitudeHi_LT12B", DeviceName::LT12B, "TestAmplitudeHi_LT12B"},
    {"TestAmplitudeVsIF_LT390A", DeviceName::LT390A, "TestAmplitudeVsIF_LT390A"},
    {"TestAmplitudeVsIF_LT390B", DeviceName::LT390B, "TestAmplitudeVsIF_LT390B"},
    {"TestCompression_LT12A", DeviceName::LT12A, "TestCompression_LT12A"},
    {"TestCompression_LT12B", DeviceName::LT12B, "TestCompression_LT12B"},
    {"TestDANL_LT390A", DeviceName::LT390A, "TestDANL_LT390A"},
    {"TestDANL_LT390B", DeviceName::LT390B, "TestDANL_LT390B"},
    {"TestDANL_LT12A", DeviceName::LT12A, "TestDANL_LT12A"},
    {"TestDANL_LT12B", DeviceName::LT12B, "TestDANL_LT12B"},
    {"TestResiduals_LT390A", DeviceName::LT390A, "TestResiduals_LT390A"},
    {"TestResiduals_LT390B", DeviceName::LT390B, "TestResiduals_LT390B"},
    {"TestResiduals_LT12A", DeviceName::LT12A, "TestResiduals_LT12A"},
    {"TestResiduals_LT12B", DeviceName::LT12B, "TestResiduals_LT12B"},
    {"TestPhaseNoise_LT390A", DeviceName::LT390A, "TestPhaseNoise_LT390A"},
    {"TestPhaseNoise_LT390B", DeviceName::LT390B, "TestPhaseNoise_LT390B"},
    {"TestPhaseNoise_LT12A", DeviceName::LT12A, "TestPhaseNoise_LT12A"},
    {"TestPhaseNoise_LT12B", DeviceName::LT12B, "TestPhaseNoise_LT12B"},
    {"TestTimebase_LT390A", DeviceName::LT390A, "TestTimebase_LT390A"},
    {"TestTimebase_LT390B", DeviceName::LT390B, "TestTimebase_LT390B"},
    {"TestTimebase_LT12A", DeviceName::LT12A, "TestTimebase_LT12A"},
    {"TestTimebase_LT12B", DeviceName::LT12B, "TestTimebase_LT12B"},
};

// The lambda runs during static initialization, before main, so the benchmark library already
// holds every case when its main starts.
const bool registered = [] {
    // Each call also sets the program name that the offscreen QApplication takes when the first
    // run creates it. Each case is set to one iteration, three repetitions and wall time in
    // milliseconds.
    for (const AnalyzerRunCase& c : kAnalyzerRuns)
        registerSuiteRun("bench_analyzer_runs", c.name, [c](benchmark::State& state) {
            // The default SuiteRunSteps apply: no extra bench preparation, no step before the run,
            // and a 120000 ms hang guard. The bench reset and the session creation happen while
            // timing is paused.
            timeSuiteRun(state, c.kind, c.className);
        });
    return true;
}();

} // namespace
