// Line 1 of each chamber-line class, run on the default simulated bench as Start runs it, with
// every device wait at time scale 0: what the program itself spends (instrument calls, points
// judged, output lines, loss files). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "core/Paths.h"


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

const bool registered = [] {
    for (const LineCase& c : kLines) {
        SuiteRunSteps steps;
        // Each run is a line's first: no previous file, so no delta question.
        steps.prepareBench = [] {
            QDir(Paths::documentsFallback() + QStringLiteral("chamber")).removeRecursively();
        };
        registerSuiteRun("bench_chamber_runs", c.name, [c, steps](benchmark::State& state) {
            timeSuiteRun(state, c.kind, c.name, steps);
        });
    }
    return true;
}();

} // namespace
