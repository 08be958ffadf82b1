// Line 1 of each chamber-line class, run on the default simulated bench as Start runs it, with
// every device wait at time scale 0: what the program itself spends (instrument calls, points
// judged, output lines, loss files). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "core/Paths.h"
#include "session/CalTest.h"

#include "SimBench.h"

#include <QDir>
#include <benchmark/benchmark.h>

namespace {

struct LineCase
{
    const char* name;
    DeviceName kind;
};

const LineCase kLines[] = {
    {"TestLine_VORTA_Fwd", DeviceName::VortaForward},
    {"TestLine_VORTA_Rev", DeviceName::VortaReverse},
    {"TestLine_SP6T_20G", DeviceName::SP6TMZ700},
    {"TestLine_SP6T_20G_XKD", DeviceName::SP6TXKD900},
    {"TestLine_SP6T_44G", DeviceName::Agilent8769MMZ860},
    {"TestLine_SP6T_44G_20G", DeviceName::Agilent8769MMZ700},
};

QTemporaryDir& home()
{
    static QTemporaryDir folder;
    return folder;
}

void lineRun(benchmark::State& state, const LineCase& c)
{
    ensureSuiteRunApplication("bench_chamber_runs");
    for (auto _ : state) {
        state.PauseTiming();
        vtsim::SimBench::instance().reset();
        // Each run is a line's first: no previous file, so no delta question.
        QDir(Paths::documentsFallback() + QStringLiteral("chamber")).removeRecursively();
        SuiteRun run(c.kind);
        CalTest* test = run.test(c.name);
        state.ResumeTiming();
        const bool finished = run.run(test);
        if (!finished || !test->passed) {
            state.SkipWithError(("the run did not pass: " + test->missingText.toStdString() +
                                 run.output(test).value(0).toStdString())
                                    .c_str());
            break;
        }
        state.counters["points"] = double(test->testPoints.size());
    }
}

const bool registered = [] {
    for (const LineCase& c : kLines)
        benchmark::RegisterBenchmark(c.name, lineRun, c)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
