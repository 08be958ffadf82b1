#include "SuiteRunApplication.h"

#include <algorithm>

#include "ScriptedPrompts.h"
#include "SuiteRun.h"

#include "session/CalTest.h"

#include "app/AppResources.h"
#include "core/Paths.h"

#include "SimBench.h"
#include "vt_os.h"

#include <QApplication>
#include <QTemporaryDir>

void ensureSuiteRunApplication(const char* programName)
{
    static int argc = 1;
    static QByteArray name(programName);
    static char* argv[] = {name.data(), nullptr};
    if (QApplication::instance() != nullptr)
        return;
    // Settings (the instruments' due dates) and results files stay out of the real home.
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("VT_PROGRAMDATA", (home.path() + QStringLiteral("/programdata")).toLocal8Bit());
    static QApplication app(argc, argv);
    initAppResources(); // the set-ups that Start cables
    Paths::setTestLimitsFolder(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR "/"));
    // Nobody answers a dialog here: every prompt takes its scripted default.
    static ScriptedPrompts prompts;
    vtos::setTimeScale(0.0);
}

namespace {

// The program's name, for the application made at the first run (not while registering, which
// happens before main).
const char* g_programName = "suite_runs";

} // namespace

void timeSuiteRun(benchmark::State& state, DeviceName kind, const char* className,
                  const SuiteRunSteps& steps)
{
    ensureSuiteRunApplication(g_programName);
    for (auto _ : state) {
        state.PauseTiming();
        vtsim::SimBench::instance().reset();
        if (steps.prepareBench)
            steps.prepareBench();
        SuiteRun run(kind);
        CalTest* test = steps.pickTest ? steps.pickTest(run) : run.test(className);
        if (steps.beforeRun)
            steps.beforeRun(run);
        state.ResumeTiming();
        const bool finished = test != nullptr && run.run(test, steps.timeoutMs);
        if (!finished || !test->passed) {
            QString why = test != nullptr ? test->missingText : QString();
            if (test != nullptr) {
                // The first line that failed says most; else the first line.
                const QStringList lines = run.output(test);
                const auto failed = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
                    return l.contains(QLatin1String("FAIL"));
                });
                why += failed != lines.end() ? *failed : lines.value(0);
            }
            state.SkipWithError(("the run did not pass: " + why.toStdString()).c_str());
            break;
        }
        state.counters["points"] = double(test->testPoints.size());
    }
}

void registerSuiteRun(const char* programName, const char* name,
                      const std::function<void(benchmark::State&)>& body)
{
    g_programName = programName;
    benchmark::RegisterBenchmark(name, body)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
