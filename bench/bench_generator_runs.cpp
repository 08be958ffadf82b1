// Each tracking-generator and XKD generator class's full run on the default simulated bench, as
// Start runs it, with every device wait at time scale 0: what the program itself spends
// (analyzer exchanges or full-span receiver sweeps, offsets, power-meter points, output). The
// tracking amplitude tests run in both forms: on the lab analyzer, and on an MZ700A receiver
// serving as analyzer (on a port of its own). Wall time per run. Run by hand, offscreen.
#include "SuiteRun.h"
#include "SuiteRunApplication.h"

#include "instruments/Bench.h"
#include "instruments/dut/XKDDevice.h"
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
    // The XKD generators, measured on the MZ700A serving as analyzer.
    {"TestTimebase_XKD900A", DeviceName::XKD900A, "TestTimebase_XKD900A", false},
    {"TestPhaseNoise_XKD900A", DeviceName::XKD900A, "TestPhaseNoise_XKD900A", false},
    {"TestTimebase_XKD80A", DeviceName::XKD80A, "TestTimebase_XKD80A", false},
    {"TestPhaseNoise_XKD80A", DeviceName::XKD80A, "TestPhaseNoise_XKD80A", false},
    {"TestEVM_XKD900A", DeviceName::XKD900A, "TestEVM_XKD900A", false},
    {"TestEVM_XKD80A", DeviceName::XKD80A, "TestEVM_XKD80A", false},
    {"TestACPR_XKD900A", DeviceName::XKD900A, "TestACPR_XKD900A", false},
    {"TestACPR_XKD80A", DeviceName::XKD80A, "TestACPR_XKD80A", false},
    {"TestHarmonics_XKD900A", DeviceName::XKD900A, "TestHarmonics_XKD900A", false},
    {"TestHarmonics_XKD80A", DeviceName::XKD80A, "TestHarmonics_XKD80A", false},
    {"TestCarrierFeedthrough_XKD900A", DeviceName::XKD900A, "TestCarrierFeedthrough_XKD900A",
     false},
    {"TestCarrierFeedthrough_XKD80A", DeviceName::XKD80A, "TestCarrierFeedthrough_XKD80A", false},
    {"TestImageResponseNarrow_XKD900A", DeviceName::XKD900A, "TestImageResponseNarrow_XKD900A",
     false},
    {"TestImageResponseNarrow_XKD80A", DeviceName::XKD80A, "TestImageResponseNarrow_XKD80A", false},
    {"TestImageResponseFull_XKD900A", DeviceName::XKD900A, "TestImageResponseFull_XKD900A", false},
    {"TestImageResponseFull_XKD80A", DeviceName::XKD80A, "TestImageResponseFull_XKD80A", false},
    {"TestSpurious_XKD900A", DeviceName::XKD900A, "TestSpurious_XKD900A", false},
    {"TestSpurious_XKD80A", DeviceName::XKD80A, "TestSpurious_XKD80A", false},
    {"TestAmplitude_XKD900A", DeviceName::XKD900A, "TestAmplitude_XKD900A", false},
    {"TestIFFlatness_XKD900A", DeviceName::XKD900A, "TestIFFlatness_XKD900A", false},
    {"TestAmplitude_XKD80A", DeviceName::XKD80A, "TestAmplitude_XKD80A", false},
    {"TestIFFlatness_XKD80A", DeviceName::XKD80A, "TestIFFlatness_XKD80A", false},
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

// One CW output of the XKD900A as the amplitude test plays it, 2,400 times a run: the pattern
// start (its samples and the acknowledge) and the stop.
void xkdCwOutput(benchmark::State& state)
{
    ensureSuiteRunApplication("bench_generator_runs");
    vtsim::SimBench::instance().reset();
    XKDDevice generator;
    if (!generator.open()) {
        state.SkipWithError("no XKD generator on the bench");
        return;
    }
    double frequencyHz = 50e6;
    for (auto _ : state) {
        generator.outputCw(frequencyHz, 0.0);
        generator.abort();
        frequencyHz = frequencyHz >= 20e9 ? 50e6 : frequencyHz + 50e6;
    }
    generator.close();
}

BENCHMARK(xkdCwOutput)->Unit(benchmark::kMillisecond);

const bool registered = [] {
    for (const GeneratorRunCase& c : kGeneratorRuns) {
        SuiteRunSteps steps;
        // The XKD amplitude runs play thousands of outputs: minutes, not a hang.
        steps.timeoutMs = 60 * 60000;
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
