// Each fixture test class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: what the program itself spends (analyzer sweeps rendered, points
// judged, output, record and file). Wall time per run, and the process's peak resident memory
// after it (run one class alone, --benchmark_filter, for that class's own peak). Run by hand,
// offscreen.
#include "FreqAdjOperator.h"
#include "ScriptedPrompts.h"
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "session/CalTest.h"

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

struct RunCase
{
    const char* name;
    DeviceName kind;
    const char* title; // the test's tab
};

const RunCase kRuns[] = {
    {"TestSupplyVoltage_ZD600", DeviceName::ZD600, "Supply Voltage Accuracy"},
    {"TestTuneVoltage_ZD600", DeviceName::ZD600, "Tune Voltage Accuracy"},
    {"TestVoltageReadback_ZD600", DeviceName::ZD600, "Voltage Readback Accuracy"},
    {"TestCurrentReadback_ZD600", DeviceName::ZD600, "Current Readback Accuracy"},
    {"TestPort_ZD600/1", DeviceName::ZD600, "RF Out 1"},
    {"TestPort_TWX70/1", DeviceName::TWX70, "Port 1"},
    {"TestPort_TWX3/1", DeviceName::TWX3, "Port 1"},
    // Four fetches: VSWR, loss and both neighbours.
    {"TestPort_TWX3/5", DeviceName::TWX3, "Port 5"},
    // The heaviest: 10 M samples of noise computed, played at three carriers through xkd_api.
    {"TestAccuracy_PhaseNoiseTestSystem", DeviceName::PhaseNoiseTestSystem, "Phase Noise Accuracy"},
    {"TestSensitivity_PhaseNoiseTestSystem", DeviceName::PhaseNoiseTestSystem,
     "Phase Noise Sensitivity"},
    {"TestOutputPower_JDLT7", DeviceName::JDLT7, "Output Power"},
    {"TestPhaseNoise_JDLT7", DeviceName::JDLT7, "Phase Noise"},
    // An operator turns the screw down and up through ten steps, one per reading.
    {"TestFrequency_JDLT7", DeviceName::JDLT7, "Frequency Range"},
    {"TestSpectralPurity_JDLT7", DeviceName::JDLT7, "Spectral Purity"},
};

// The JDLT-7's adjustment dialog answered by an operator at the screw.
void turnTheScrew(SuiteRun& run)
{
    static FreqAdjOperator hand;
    hand = FreqAdjOperator{};
    hand.offsetsHz = {0, -500, -1100, -1200, -1150, 0, 1100, 1200, 1150, 0};
    auto* test = dynamic_cast<TestFrequency_JDLT7*>(run.test("TestFrequency_JDLT7"));
    auto* prompts = dynamic_cast<ScriptedPrompts*>(&PromptService::instance());
    if (test != nullptr && prompts != nullptr)
        prompts->answerDialog(hand.answer(test));
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const bool registered = [] {
    for (const RunCase& c : kRuns) {
        SuiteRunSteps steps;
        steps.pickTest = [c](SuiteRun& run) -> CalTest* {
            for (CalTest* t : run.session().tests) {
                if (t->name == QLatin1String(c.title))
                    return t;
            }
            return nullptr;
        };
        if (c.kind == DeviceName::JDLT7 && QLatin1String(c.title) == "Frequency Range")
            steps.beforeRun = turnTheScrew;
        registerSuiteRun("bench_fixture_runs", c.name, [c, steps](benchmark::State& state) {
            timeSuiteRun(state, c.kind, nullptr, steps);
            state.counters["peakMB"] = peakResidentMb();
        });
    }
    return true;
}();

} // namespace
