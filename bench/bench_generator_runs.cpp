// Each tracking-generator class's full run on the default simulated bench, as Start runs it,
// with every device wait at time scale 0: what the program itself spends (analyzer exchanges or
// full-span receiver sweeps, offsets, power-meter points, output). The amplitude tests run in
// both forms: on the lab analyzer, and on an MZ700A receiver serving as analyzer (on a port of
// its own). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"

#include "BenchFile.h"
#include "SimBench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

struct GeneratorRunCase
{
    const char* name;
    DeviceName kind;
    const char* className;
    bool onReceiver;
};

const GeneratorRunCase kGeneratorRuns[] = {
    {"TestTimebase_HW380A", DeviceName::HW380A, "TestTimebase_HW380A", false},
    {"TestTimebase_HW17A", DeviceName::HW17A, "TestTimebase_HW17A", false},
    {"TestAmplitude_HW380A/analyzer", DeviceName::HW380A, "TestAmplitude_HW380A", false},
    {"TestAmplitude_HW380A/receiver", DeviceName::HW380A, "TestAmplitude_HW380A", true},
    {"TestAmplitude_HW17A/analyzer", DeviceName::HW17A, "TestAmplitude_HW17A", false},
    {"TestAmplitude_HW17A/receiver", DeviceName::HW17A, "TestAmplitude_HW17A", true},
};

void generatorRun(benchmark::State& state, const GeneratorRunCase& c)
{
    ensureSuiteRunApplication("bench_generator_runs");
    for (auto _ : state) {
        state.PauseTiming();
        vtsim::SimBench::instance().reset();
        if (c.onReceiver) {
            nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
            for (nlohmann::json& unit : doc["duts"]["MZ"]) {
                if (unit["model"] == "MZ700A")
                    unit["port"] = "mz";
            }
            vtsim::SimBench::instance().load(doc.dump());
        }
        SuiteRun run(c.kind);
        CalTest* test = run.test(c.className);
        if (c.onReceiver) {
            run.session().bench.mzDevice.open();
            run.removeEquipment(StandardType::SpecAn);
        }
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
    for (const GeneratorRunCase& c : kGeneratorRuns)
        benchmark::RegisterBenchmark(c.name, generatorRun, c)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
