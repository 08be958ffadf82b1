// Each fixture test class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: what the program itself spends (analyzer sweeps rendered, points
// judged, output, record and file). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "session/CalTest.h"

#include "SimBench.h"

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
};

void fullRun(benchmark::State& state, const RunCase& c)
{
    ensureSuiteRunApplication("bench_fixture_runs");
    for (auto _ : state) {
        state.PauseTiming();
        vtsim::SimBench::instance().reset();
        SuiteRun run(c.kind);
        CalTest* test = nullptr;
        for (CalTest* t : run.session().tests) {
            if (t->name == QLatin1String(c.title))
                test = t;
        }
        state.ResumeTiming();
        const bool finished = test != nullptr && run.run(test);
        if (!finished || !test->passed) {
            state.SkipWithError(
                ("the run did not pass: " +
                 (test != nullptr ? test->missingText + run.output(test).value(0) : QString())
                     .toStdString())
                    .c_str());
            break;
        }
        state.counters["points"] = double(test->testPoints.size());
    }
}

const bool registered = [] {
    for (const RunCase& c : kRuns)
        benchmark::RegisterBenchmark(c.name, fullRun, c)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
