// Each analyzer class's full run on the default simulated bench, as Start runs it, with every
// device wait at time scale 0: what the program itself spends (sweeps rendered, instrument
// exchanges, points judged, output). Wall time per run. Run by hand, offscreen.
#include "ScriptedPrompts.h"
#include "SuiteRun.h"

#include "app/AppResources.h"
#include "core/Paths.h"
#include "session/CalTest.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct AnalyzerRunCase
{
    const char* name;
    DeviceName kind;
    const char* className;
};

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
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_analyzer_runs";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr)
        return;
    // Settings (the instruments' due dates) stay out of the real home.
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("VT_PROGRAMDATA", (home.path() + QStringLiteral("/programdata")).toLocal8Bit());
    static QApplication app(argc, argv);
    initAppResources(); // the set-ups that Start cables
    Paths::setTestLimitsFolder(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR "/"));
    // Nobody answers a dialog here: every prompt takes its scripted default (the timebase
    // question's first button, Yes: a unit that needs no correction is written one of ~0).
    static ScriptedPrompts prompts;
    vtos::setTimeScale(0.0);
}

void fullAnalyzerRun(benchmark::State& state, const AnalyzerRunCase& c)
{
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        vtsim::SimBench::instance().reset();
        SuiteRun run(c.kind);
        CalTest* test = run.test(c.className);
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
    for (const AnalyzerRunCase& c : kAnalyzerRuns)
        benchmark::RegisterBenchmark(c.name, fullAnalyzerRun, c)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
