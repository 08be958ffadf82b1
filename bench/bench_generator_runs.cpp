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

// The MZ700A on a port of its own, where it measures the generator.
void standMzOnItsOwnPort()
{
    nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    for (nlohmann::json& unit : doc["duts"]["MZ"]) {
        if (unit["model"] == "MZ700A")
            unit["port"] = "mz";
    }
    vtsim::SimBench::instance().load(doc.dump());
}

const bool registered = [] {
    for (const GeneratorRunCase& c : kGeneratorRuns) {
        SuiteRunSteps steps;
        if (c.onReceiver) {
            steps.prepareBench = standMzOnItsOwnPort;
            steps.beforeRun = [](SuiteRun& run) {
                run.session().bench.mzDevice.open();
                run.removeEquipment(StandardType::SpecAn);
            };
        }
        registerSuiteRun("bench_generator_runs", c.name, [c, steps](benchmark::State& state) {
            timeSuiteRun(state, c.kind, c.className, steps);
        });
    }
    return true;
}();

} // namespace
